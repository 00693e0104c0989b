// The entry point of the shipped programs (setup.exe, the uninstaller), in place of MinGW's
// start-up code. That code prepares what a C program may use before main: static constructors,
// the C library's heap, stdio, atexit, argv, thread-local storage, signal handling. These
// programs are plain procedures over the Win32 API and use none of it (no object with a
// constructor or destructor at file scope, no C++ library), so Windows can start WinMain
// directly. Should that change, the link says so (cmake/ShippedProgram.cmake): it fails on a
// static constructor and on a DLL's variable that would need patching at start-up.
#include "platform/win32.h"

// The command line after the program's name, as WinMain receives it: the name is the first
// word, and a blank inside double quotes belongs to it ("C:\Program Files\x\setup.exe" /a);
// the blanks after it go too. (Neither '"' nor a blank is ever the trail byte of a Shift-JIS
// character, so a byte-wise walk is right.)
static LPSTR ArgumentsOf(LPSTR commandLine)
{
    bool quoted = false;
    while (*commandLine != '\0' && (quoted || (*commandLine != ' ' && *commandLine != '\t'))) {
        if (*commandLine == '"') quoted = !quoted;
        ++commandLine;
    }
    while (*commandLine == ' ' || *commandLine == '\t') ++commandLine;
    return commandLine;
}

// How the program's first window is to be shown, as the program's starter asked.
static int ShowCommand()
{
    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// Windows passes it nothing the program reads; it never returns, since ExitProcess ends the
// process with WinMain's result as the exit code. Windows enters it with the stack aligned to 4
// bytes only; the compiler's code may assume 16 (for SSE, should a build ask for it), so the
// entry aligns it.
extern "C" __attribute__((force_align_arg_pointer)) void ProgramEntry()
{
    ExitProcess(WinMain(GetModuleHandleA(NULL), NULL, ArgumentsOf(GetCommandLineA()), ShowCommand()));
}
