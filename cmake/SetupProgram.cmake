# add_setup_program(<target> <package folder> <archive> [JAPANESE_CODE_PAGE]) (win32 build): a
# setup.exe made of the program's layers, the dialog template of res/setup.rc, the manifest
# res/setup.manifest, the version information naming the built-in title (res/version.rc.in),
# and resource UPDATE/102 holding the update package packed from
# <package folder> into <archive> (cmake/UpdatePackage.cmake). The shipped program is one; the
# tests build others with packages of their own.
#
# JAPANESE_CODE_PAGE: the manifest also asks Windows to run the program with the Japanese ANSI
# code page (932) whatever the system's language (activeCodePage ja-JP), so that its Shift-JIS
# texts and file names come out right on a system set to another language. Windows 11 and
# Windows Server 2022 (build 20348) on honour a locale name there, and so does Wine; Windows 10
# before them documents only UTF-8 for the element.
function(add_setup_program target folder archive)
  cmake_parse_arguments(PARSE_ARGV 3 arg "JAPANESE_CODE_PAGE" "" "")
  add_update_package(${target}_package ${folder} ${archive})
  get_filename_component(dir ${archive} DIRECTORY)
  set(UPDATE_ARCHIVE ${archive})
  set(UPDATE_FOLDER ${folder})
  program_manifest(SETUP_MANIFEST ${PROJECT_SOURCE_DIR}/res/setup.manifest ${dir} "${arg_JAPANESE_CODE_PAGE}")
  configure_file(${PROJECT_SOURCE_DIR}/res/program.rc.in ${dir}/program.rc @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/res/version.rc.in ${dir}/version.rc @ONLY)

  # WinMain lies in the executable itself, as the entry point that calls it does
  # (platform/program_entry.cpp, added by shipped_program).
  add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/app/main.cpp
    ${PROJECT_SOURCE_DIR}/res/setup.rc ${dir}/program.rc ${dir}/version.rc)
  target_link_libraries(${target} PRIVATE setup_app
    ole32 oleaut32 shell32 winmm gdi32 user32 advapi32 kernel32)
  shipped_program(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/res)
  use_system_texts(${target})
  # windres reads the manifest and the archive while compiling; CMake's scanner sees neither.
  set_source_files_properties(${dir}/program.rc TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS "${SETUP_MANIFEST};${archive}")
  add_dependencies(${target} ${target}_package)
endfunction()

# program_manifest(<variable> <manifest> <folder> <japanese>): sets <variable> to the manifest a
# shipped program compiles in: <manifest> itself, or when <japanese> is true a copy of it of the
# same name in <folder> that asks for the Japanese code page too (written when configuring).
function(program_manifest variable from folder japanese)
  if(NOT japanese)
    set(${variable} ${from} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(name ${from} NAME)
  set(to ${folder}/${name})
  file(READ ${from} xml)
  set(settings [=[  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">ja-JP</activeCodePage>
    </windowsSettings>
  </application>
</assembly>]=])
  string(FIND "${xml}" "</assembly>" end)
  if(end LESS 0)
    message(FATAL_ERROR "${from} has no </assembly> to add the code page before")
  endif()
  string(REPLACE "</assembly>" "${settings}" xml "${xml}")
  file(CONFIGURE OUTPUT ${to} CONTENT "${xml}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${from})
  set(${variable} ${to} PARENT_SCOPE)
endfunction()
