/*
 * Maps Windows paths to host files and writes test bytes there.
 */
#include "fixture.h"

void WinsimTest::Put(const std::string& windowsPath, const std::string& bytes)
{
    WriteHostFile(winsim::HostPathOf(windowsPath), bytes);
}

std::string LastErrorText() { return std::to_string(GetLastError()); }
