// A fresh simulated machine for each test, and small helpers for host files.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <winsim/machine.h>

#include "machine_checks.h"

namespace fs = std::filesystem;

using winsim::ReadHostFile;
using winsim::WriteHostFile;

class WinsimTest : public ::testing::Test {
protected:
    void SetUp() override { winsim::Reset(); }
    // Every test gives back what it took from the machine.
    void TearDown() override { ExpectNothingOpenExcept({}); }

    // A host folder below the machine's temporary folder, for a drive's medium.
    static fs::path Folder(const std::string& name) { return winsim::HostFolder(name); }
    // The host file behind a Windows path, written with these bytes.
    static void Put(const std::string& windowsPath, const std::string& bytes);
};

// Error of the last call, for messages: "ok" or the number.
std::string LastErrorText();
