# The program's layers: each folder is a static library that links only to the layers below it
#   common < config < archive < install < ui < app
# (the uninstaller's layer, uninst, stands on install beside ui) and sees only their headers.
# Sources include headers by folder ("config/ini.h"), so the source tree's root is on no
# layer's include path. Instead each layer gets a folder of its own
# under the build tree holding one link, named like the folder, to the folder itself; a layer's
# include path is its own such folder and those of the layers it links. An include that points
# upward therefore finds no file and the build stops there.

# add_layer(<folder> [LINKS <layer>...] [ALSO <folder>...]): the layer's library is
# setup_<folder>. ALSO puts further source folders in the layer's view (the platform header, the
# resource ids); LINKS names the layers right below it.
# The source tree's root, taken where this file is included: the fuzz project (tests/fuzz) builds
# layers too, from a project folder of its own.
get_filename_component(LAYERS_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(add_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;ALSO")
  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${view})
  foreach(f ${folder} ${arg_ALSO})
    file(CREATE_LINK ${LAYERS_SOURCE_DIR}/${f} ${view}/${f} SYMBOLIC)
  endforeach()
  add_library(setup_${folder} STATIC)
  target_include_directories(setup_${folder} PUBLIC ${view})
  foreach(below ${arg_LINKS})
    target_link_libraries(setup_${folder} PUBLIC setup_${below})
  endforeach()
  use_system_texts(setup_${folder})
  # In the win32 build every layer is code of the shipped programs (cmake/ShippedProgram.cmake).
  if(WIN32)
    shipped_code(setup_${folder})
  endif()
endfunction()
