// Where the win32 build's output lies. The host tests read it but do not build it: the path
// comes from the environment (WIN32_BUILD_DIR) or from the CMake cache of the host build.
#pragma once
#include <cstdlib>
#include <filesystem>

inline std::filesystem::path Win32BuildDir()
{
    if (const char* env = std::getenv("WIN32_BUILD_DIR"); env != nullptr && *env != '\0') return env;
    return WIN32_BUILD_DIR_DEFAULT;
}
