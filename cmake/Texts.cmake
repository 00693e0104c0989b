# The program's texts are Shift-JIS (code page 932). Sources are UTF-8; every target that holds
# the system's texts compiles its string literals into CP932 bytes.
function(use_system_texts target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX,C>:-finput-charset=UTF-8 -fexec-charset=CP932>)
endfunction()

# The tool a build step runs, into tool, and what the step depends on for it, into depends: in
# the win32 build the host-tools build's (HOST_TOOL_<NAME>), in a host build the target itself.
function(build_tool name tool depends)
  string(TOUPPER ${name} upper)
  if(WIN32)
    set(${tool} ${HOST_TOOL_${upper}} PARENT_SCOPE)
    set(${depends} ${HOST_TOOL_${upper}} host_tools PARENT_SCOPE)
  else()
    set(${tool} $<TARGET_FILE:${name}> PARENT_SCOPE)
    set(${depends} ${name} PARENT_SCOPE)
  endif()
endfunction()

# add_shift_jis_text(<from> <to>): a build step that writes the text <from> (UTF-8, as git keeps
# texts, or Shift-JIS already, as a publisher may save one) at <to> as the program reads it,
# Shift-JIS with CR LF line ends (tools/sjistext). A text in any other encoding fails the build
# with its line and column. In the win32 build the tool is the host-tools build's.
function(add_shift_jis_text from to)
  get_filename_component(dir ${to} DIRECTORY)
  get_filename_component(name ${from} NAME)
  build_tool(sjistext tool tool_depends)
  add_custom_command(OUTPUT ${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${tool} ${from} ${to}
    DEPENDS ${from} ${tool_depends}
    COMMENT "Writing ${name} in Shift-JIS with CR LF"
    VERBATIM)
endfunction()
