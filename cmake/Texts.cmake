# The program's texts are Shift-JIS (code page 932). Sources are UTF-8; every target that holds
# the system's texts compiles its string literals into CP932 bytes.
function(use_system_texts target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX,C>:-finput-charset=UTF-8 -fexec-charset=CP932>)
endfunction()
