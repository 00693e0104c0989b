// A fresh simulated machine for each test, and small helpers for host files.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <winsim/machine.h>

namespace fs = std::filesystem;

class WinsimTest : public ::testing::Test {
protected:
    void SetUp() override { winsim::Reset(); }

    // A host folder below the machine's temporary folder, for a drive's medium.
    static fs::path Folder(const std::string& name);
    static void WriteHostFile(const fs::path& path, const std::string& bytes);
    static std::string ReadHostFile(const fs::path& path);
    // The host file behind a Windows path, written with these bytes.
    static void Put(const std::string& windowsPath, const std::string& bytes);
};

// Error of the last call, for messages: "ok" or the number.
std::string LastErrorText();
