# add_setup_program(<target> <package folder> <archive>) (win32 build): a setup.exe made of the
# program's layers, the dialog template and manifest of res/setup.rc, the version information
# naming the built-in title (res/version.rc.in), and resource UPDATE/102 holding the update
# package packed from <package folder> into <archive> (cmake/UpdatePackage.cmake). The shipped program is one; the tests build another with a
# package of their own.
function(add_setup_program target folder archive)
  add_update_package(${target}_package ${folder} ${archive})
  get_filename_component(dir ${archive} DIRECTORY)
  set(UPDATE_ARCHIVE ${archive})
  set(UPDATE_FOLDER ${folder})
  configure_file(${PROJECT_SOURCE_DIR}/res/update.rc.in ${dir}/update.rc @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/res/version.rc.in ${dir}/version.rc @ONLY)

  # The entry point lies in the executable itself: MinGW's start-up code asks for WinMain only
  # after the program's libraries have been searched.
  add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/app/main.cpp
    ${PROJECT_SOURCE_DIR}/res/setup.rc ${dir}/update.rc ${dir}/version.rc)
  target_link_libraries(${target} PRIVATE setup_app
    ole32 oleaut32 uuid wbemuuid shell32 winmm gdi32 user32 advapi32 kernel32)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/res)
  use_system_texts(${target})
  # windres reads the manifest and the archive while compiling; CMake's scanner sees neither.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/res/setup.rc TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/res/setup.manifest)
  set_source_files_properties(${dir}/update.rc TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS ${archive})
  add_dependencies(${target} ${target}_package)
endfunction()
