// A fresh simulated machine for each test: drive C: with the Windows folder, an empty temporary
// host folder behind every drive, and helpers to lay out a game disc.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <winsim/machine.h>

#include "platform/win32.h"

namespace fs = std::filesystem;

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A host folder for a drive or a disc, made below this machine's temporary folder.
    static fs::path Folder(const std::string& name) { return winsim::HostFolder(name); }
    // Writes a file; the bytes go as given (the literals of these tests are Shift-JIS already).
    static void WriteFile(const fs::path& path, const std::string& bytes) { winsim::WriteHostFile(path, bytes); }
    // A CD-ROM drive holding SETUP.INI with the given text and the game folder it lists.
    fs::path AddDisc(char letter, const std::string& setupIni);

    // Whether the build made setup.res (it needs the MinGW resource compiler); the tests that
    // open the dialog skip without it.
    static bool HasDialogTemplate();

    // Message boxes shown so far, as "caption|text" in UTF-8 (compare with u8"" literals).
    std::vector<std::string> BoxTexts() const;
};

// A SETUP.INI whose mandatory keys are all present and valid, for the built-in title. Each
// change is "Key=Value" (replaces the key, or is added at the end) or "Key" (removes it).
std::string SetupIni(const std::vector<std::string>& changes = {});
