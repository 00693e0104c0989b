// A fresh simulated machine for each test: drive C: with the Windows folder, an empty temporary
// host folder behind every drive, and helpers to lay out a game disc.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <winsim/machine.h>

#include "machine_checks.h"
#include "platform/win32.h"

namespace fs = std::filesystem;

// The user's Start-menu Programs folder, and the key where the shell records it.
inline constexpr const char kPrograms[] = "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
inline constexpr const char kShellFolders[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class MachineTest : public ::testing::Test {
public:
    // Every folder along a path (ASCII), made with the machine's own calls.
    static void MakeFolders(const std::string& path);
    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

protected:
    void SetUp() override;
    // Every test gives back what it took from the machine, and so does the program, but for
    // what it holds until its process ends (the loaded update archive) and what the test keeps.
    void TearDown() override;
    // This object stays open when the test ends, on purpose.
    void KeepOpen(const void* handle) { kept_.push_back(handle); }
    // The program's process ended here, halfway (as when the power goes): what it holds now goes
    // with it, as Windows takes back what a process leaves.
    void ProcessEnded()
    {
        for (const winsim::OpenObject& object : winsim::OpenObjects()) KeepOpen(object.handle);
    }

    // A host folder for a drive or a disc, made below this machine's temporary folder.
    static fs::path Folder(const std::string& name) { return winsim::HostFolder(name); }
    // Writes a file; the bytes go as given (the literals of these tests are Shift-JIS already).
    static void WriteFile(const fs::path& path, const std::string& bytes) { winsim::WriteHostFile(path, bytes); }
    // A CD-ROM drive holding SETUP.INI with the given text, the game folder it lists and the
    // splash bitmaps SETUP1.BMP and SETUP2.BMP (2 x 2 pixels, 24 bits) unless the test has put
    // its own there.
    fs::path AddDisc(char letter, const std::string& setupIni);

    // Whether the build made setup.res (it needs the MinGW resource compiler); the tests that
    // open the dialog skip without it.
    static bool HasDialogTemplate();

    // Message boxes shown so far, as "caption|text" in UTF-8 (compare with u8"" literals).
    std::vector<std::string> BoxTexts() const;

private:
    std::vector<const void*> kept_;
};

// A Windows bitmap file: the file header, an information header of infoSize bytes, the colour
// table (tableBytes of a pattern), then the pixel rows (whole DWORDs each, bytes numbered from
// firstPixel) at pixelOffset, which 0 puts right after the table; the file header gives that
// offset unless offsetFieldZero (as some writers leave it). cutPixels leaves bytes off the end.
struct BitmapLayout {
    LONG width = 2, height = 2;
    WORD bits = 24;
    DWORD compression = BI_RGB;
    DWORD infoSize = 40;
    DWORD colorsUsed = 0;
    size_t tableBytes = 0;
    DWORD pixelOffset = 0;
    bool offsetFieldZero = false;
    size_t cutPixels = 0;
    unsigned char firstPixel = 1;
};
std::string BitmapFile(const BitmapLayout& layout = BitmapLayout());
// The pixel bytes BitmapFile writes for layout.
std::string BitmapPixels(const BitmapLayout& layout);

// A SETUP.INI whose mandatory keys are all present and valid, for the built-in title (the one
// the build was configured with). Each
// change is "Key=Value" (replaces the key, or is added at the end) or "Key" (removes it).
std::string SetupIni(const std::vector<std::string>& changes = {});
