# The programs that the win32 build runs on the build machine: fa2 packs the update package into
# setup.exe, mkbmp draws the sample disc's pictures, setupcheck checks the laid-out sample disc,
# sjistext writes the texts of the disc and the package in Shift-JIS.
# They come from a host build of this source tree that the win32 build makes itself, in
# ${CMAKE_BINARY_DIR}/host-tools, as a step of its own build (target host_tools): every win32
# build first brings these programs up to date, so a changed packer repacks the update package,
# and no tool older than its sources, nor one from another build, ever packs or draws anything.
# The host-tools build gets the win32 build's game title, so a tool that runs the program on
# winsim checks the disc against the title setup.exe holds.
#
# A tool joins by its name in HOST_TOOLS (a target of the host build). Its path is then
# HOST_TOOL_<NAME> (upper case); a custom command runs it with COMMAND ${HOST_TOOL_<NAME>} and
# names it in DEPENDS together with host_tools:
#   add_custom_command(OUTPUT ... COMMAND ${HOST_TOOL_MKBMP} ... DEPENDS ${HOST_TOOL_MKBMP} host_tools)
include(ExternalProject)

set(HOST_TOOLS fa2 mkbmp setupcheck sjistext)

set(HOST_TOOLS_BUILD_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(host_programs)
foreach(tool ${HOST_TOOLS})
  string(TOUPPER ${tool} name)
  set(HOST_TOOL_${name} ${HOST_TOOLS_BUILD_DIR}/bin/${tool})
  list(APPEND host_programs ${HOST_TOOL_${name}})
endforeach()

# With make, the host-tools build is a make of the win32 build's own and shares its jobs.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(build_tools $(MAKE) ${HOST_TOOLS})
else()
  set(build_tools ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${HOST_TOOLS})
endif()
# The host build is configured without the toolchain file: the build machine's own compiler.
# HOST_TOOLS_NAMED is not read there: it is in the cache arguments so that a tool added to the
# list configures the host-tools build again, since make knows only the targets it was
# configured with and would stop at the new one.
string(REPLACE ";" "," tools_named "${HOST_TOOLS}")
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${HOST_TOOLS_BUILD_DIR}
  CMAKE_CACHE_ARGS -DCMAKE_BUILD_TYPE:STRING=Release -DGAME_TITLE:STRING=${GAME_TITLE}
                   -DHOST_TOOLS_NAMED:STRING=${tools_named}
  BUILD_COMMAND ${build_tools}
  # Always asked, so that a changed source of a tool is built; when nothing changed, the tools
  # keep their time and nothing that they made is made again.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${host_programs}
  INSTALL_COMMAND "")
