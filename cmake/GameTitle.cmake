# GAME_TITLE, checked when configuring: setup.exe holds it in code page 932 in 31 bytes at most
# (BuiltinTitle), so every character must have a code there and the whole fit. A title that does
# not is refused here, with why, rather than by the compiler much later.
#
# The sample's build (the win32 preset, SAMPLE_DISC on) takes only the sample's title and update
# package: its discs and Wine cases are written for them. A game of one's own is built by
# scripts/make-discs.sh, in a build folder of its own.
function(check_game_title title)
  set(utf8 ${CMAKE_BINARY_DIR}/generated/title.utf8)
  file(WRITE ${utf8} "${title}")
  execute_process(COMMAND iconv -f UTF-8 -t CP932 ${utf8} OUTPUT_VARIABLE sjis RESULT_VARIABLE failed
                  ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "GAME_TITLE \"${title}\" holds a character that code page 932 (Shift-JIS), the "
                        "program's, has no code for: setup.exe could not show or compare it")
  endif()
  string(LENGTH "${sjis}" bytes)
  if(bytes EQUAL 0 OR bytes GREATER 31)
    message(FATAL_ERROR "GAME_TITLE \"${title}\" is ${bytes} bytes in code page 932 (Shift-JIS); setup.exe "
                        "holds a title of 1 to 31 bytes (a character of Japanese takes 2)")
  endif()
endfunction()

check_game_title("${GAME_TITLE}")

if(WIN32 AND SAMPLE_DISC)
  get_filename_component(package "${UPDATE_PACKAGE_DIR}" REALPATH)
  get_filename_component(sample_package "${PROJECT_SOURCE_DIR}/res/update" REALPATH)
  if(NOT GAME_TITLE STREQUAL SAMPLE_GAME_TITLE OR NOT package STREQUAL sample_package)
    message(FATAL_ERROR "This build (${CMAKE_BINARY_DIR}) is the sample's: its discs and Wine cases are "
                        "written for the title \"${SAMPLE_GAME_TITLE}\" and the package of res/update, not for "
                        "GAME_TITLE=\"${GAME_TITLE}\" and UPDATE_PACKAGE_DIR=${UPDATE_PACKAGE_DIR}. A game of your "
                        "own is built in a folder of its own: scripts/make-discs.sh (README, for publishers). "
                        "`cmake --preset win32` sets the sample's again.")
  endif()
endif()
