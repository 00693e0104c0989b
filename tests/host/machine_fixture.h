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
    void TearDown() override;

    // A host folder for a drive or a disc, made below this test's temporary folder.
    fs::path Folder(const std::string& name);
    // Writes a file (bytes as given: the literals of these tests are Shift-JIS already).
    static void WriteFile(const fs::path& path, const std::string& bytes);
    // A CD-ROM drive holding a folder with the given SETUP.INI lines.
    fs::path AddDisc(char letter, const std::string& setupIni);

    // Message boxes shown so far, as "caption|text" for easy comparison.
    std::vector<std::string> BoxTexts() const;

    fs::path root_;
};

// A SETUP.INI whose mandatory keys are all present and valid, for the built-in title.
std::string ValidSetupIni(const std::string& extraLines = "");
