# How tests are registered. Every test has a time-out, so a hang fails that test instead of
# stopping the run; ctest's --timeout (scripts/run-tests.sh, the test presets) is only the net
# under these.
find_package(GTest REQUIRED)
include(GoogleTest)

# The cases of a GoogleTest program, each a ctest test with the label host. The rows of a table
# are named by the test (RowName); NO_PRETTY_VALUES keeps gtest's dump of the row's bytes out of
# the ctest name.
function(add_host_tests target)
  gtest_discover_tests(${target} NO_PRETTY_VALUES PROPERTIES LABELS host TIMEOUT 120 DISCOVERY_TIMEOUT 60)
endfunction()
