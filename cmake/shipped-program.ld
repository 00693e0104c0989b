/* Read by the link of each shipped program beside the default script (cmake/ShippedProgram.cmake).
   Such a program starts at its own entry point, without the start-up code that would run static
   constructors; so the list of them, between the linker's two markers, must be empty. */
ASSERT(__CTOR_LIST__ + 8 == __DTOR_LIST__, "a static constructor in a shipped program: nothing would run it (platform/program_entry.cpp)")
