// A machine on which the installation has copied the game: SetupConfig, the destination and
// InstallType as the run leaves them, the user's Programs folder recorded by the shell, and COM
// initialised single-threaded as start-up leaves the main thread.
#pragma once
#include <cstring>
#include <string>

#include "common/state.h"
#include "config/setup_config.h"
#include "machine_fixture.h"

class StageTest : public MachineTest {
public:
    static constexpr const char* kInstallDir = "C:\\Program Files\\Sanposoft\\Hoshi";
    static constexpr const char* kPrograms = "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
    static constexpr const char* kShellFolders = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

    void SetUp() override
    {
        MachineTest::SetUp();
        Set(SetupConfig.CompanyName, "Sanposoft");
        Set(SetupConfig.GameDir, "Hoshi");
        Set(SetupConfig.GameTitle, "ほしかげさんぽみち！");
        Set(SetupConfig.GameExe, "HOSHI.EXE");
        Set(SetupConfig.UninstExe, "UNINST.EXE");
        Set(DestinationBase, "C:\\Program Files");
        Set(WindowCaption, "ほしかげさんぽみち！ 修正セットアップ");
        winsim::SetRegistryString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
        MakeFolders(kPrograms);
        MakeFolders(kInstallDir);
        ASSERT_EQ(CoInitialize(NULL), S_OK);
    }

    static void Set(char* field, const std::string& text) { strcpy(field, text.c_str()); }
    // Every folder along a path (ASCII), made with the machine's own calls.
    static void MakeFolders(const std::string& path)
    {
        for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
            CreateDirectoryA(path.substr(0, at).c_str(), NULL);
        CreateDirectoryA(path.c_str(), NULL);
    }
    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Nothing the stages opened is left open, and COM is as start-up left it.
    static void ExpectNothingLeftOpen(const std::string& what)
    {
        SCOPED_TRACE(what);
        ExpectNothingOpenExcept({});
        EXPECT_EQ(winsim::ComInitCount(), 1) << what << ": the main thread's COM initialisation";
    }
};
