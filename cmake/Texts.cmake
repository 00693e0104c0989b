# The program's texts are Shift-JIS (code page 932). Sources are UTF-8; every target that holds
# the system's texts compiles its string literals into CP932 bytes.
function(use_system_texts target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX,C>:-finput-charset=UTF-8 -fexec-charset=CP932>)
endfunction()

# add_shift_jis_text(<from> <to>): a build step that converts the UTF-8 text <from> (LF line
# ends, as git keeps it) into the Shift-JIS text with CR LF line ends at <to> (cmake/to-sjis.sh).
function(add_shift_jis_text from to)
  get_filename_component(dir ${to} DIRECTORY)
  get_filename_component(name ${from} NAME)
  add_custom_command(OUTPUT ${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/to-sjis.sh ${from} ${to}
    DEPENDS ${from} ${PROJECT_SOURCE_DIR}/cmake/to-sjis.sh
    COMMENT "Converting ${name} to Shift-JIS with CR LF"
    VERBATIM)
endfunction()
