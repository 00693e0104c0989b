# Size settings of the programs that ship on the disc (win32 build): setup.exe and the
# uninstaller. Their code is plain procedures over the Win32 API: no C++ exception, no
# run-time type information, nothing from the C++ library. So it is compiled for size, without
# unwind tables (nothing unwinds through it), each function in a section of its own,
# and the link drops every section that nothing uses. The program is stripped (release builds)
# and links the compiler's run-time statically, so that it needs no DLL beside it. It starts at
# an entry point of its own (platform/program_entry.cpp) instead of MinGW's start-up code, which
# readies the C library the program does not use (some 10 KB of code, tables and imports).
#
# shipped_code(<target> [SPEED]): compile a library or program that becomes part of a shipped
# program this way (add_layer does it for every layer); SPEED keeps the build type's
# optimisation for speed instead of size (the decoder, whose speed the benchmarks measure).
# shipped_program(<target>): the same for the program itself, its link settings, and a report
# of its size and sections after each link (a figure printed by the build, not a check).
set(SHIPPED_PROGRAM_BUDGET 65536 CACHE STRING
  "Size in bytes that a shipped program should stay within (the build reports it)")

# No -fdata-sections: MinGW's GCC then gives every zero-filled variable a .data$ section of its
# own instead of .bss, and the program's fixed buffers (some 80 KB) would take room in the file.
set(SHIPPED_CODE_OPTIONS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections)

function(shipped_code target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SPEED" "" "")
  if(arg_SPEED)
    set(level "")
  else()
    set(level $<$<CONFIG:Release,MinSizeRel>:-Os>)
  endif()
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${SHIPPED_CODE_OPTIONS} ${level}>
    $<$<COMPILE_LANGUAGE:C>:-fno-asynchronous-unwind-tables -ffunction-sections>)
endfunction()

# What that start-up code would have run fails the link instead: a static constructor
# (cmake/shipped-program.ld checks that their list is empty), and a variable taken from a DLL
# without dllimport, which needs runtime pseudo-relocations (no auto-import).
function(shipped_program target)
  shipped_code(${target})
  target_link_libraries(${target} PRIVATE platform_entry)
  set(checks ${PROJECT_SOURCE_DIR}/cmake/shipped-program.ld)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections
    -nostartfiles -Wl,--entry=_ProgramEntry -Wl,--disable-auto-import ${checks})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${checks})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
            -DBUDGET=${SHIPPED_PROGRAM_BUDGET} -P ${PROJECT_SOURCE_DIR}/cmake/section-sizes.cmake
    VERBATIM)
endfunction()
