// Disc folders as a publisher lays them out, and setupcheck run on them as a publisher runs it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// What a run of setupcheck gave: its exit status, every problem line in order, all of stdout.
struct CheckRun {
    int status = -1;
    std::vector<std::string> problems;
    std::string output;
};

// Runs setupcheck with these arguments in folder; stderr goes into the output too.
CheckRun RunSetupCheck(const fs::path& folder, const std::vector<std::string>& arguments);

// UTF-8 text as Shift-JIS (code page 932), as the disc holds its texts.
std::string ShiftJis(const std::string& utf8);

// A 2 x 2 uncompressed 24-bit Windows bitmap, as the dialog shows it.
std::string SmallBitmap();

// The SETUP.INI of a clean one-disc game (UTF-8 lines): each change is "Key=Value" (replaces the
// key where it stands, or is added at the end), "Key" (removes it), "+Key=Value" or "+line"
// (added at the end as it is, a key given again or any other line).
std::vector<std::string> SetupIniLines(const std::vector<std::string>& changes = {});

// A temporary folder holding the disc folders of one test.
class DiscFolders : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the test's folder ("disc1/DATA/A.DAT"); missing folders are made.
    void Write(const std::string& path, const std::string& bytes) const;
    std::string ReadFile(const std::string& path) const;
    // disc1 laid out as the clean game: SETUP.INI from these lines (Shift-JIS, CR LF unless
    // lineEnd says otherwise), the files its items name and SETUP.EXE (of the host build's title).
    void LayOutGame(const std::vector<std::string>& iniLines, const std::string& lineEnd = "\r\n") const;
    CheckRun Check(const std::vector<std::string>& arguments) const { return RunSetupCheck(root_, arguments); }

    fs::path root_;
};
