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

    // Nothing the stages opened is left open, and COM is as start-up left it.
    static void ExpectNothingLeftOpen(const std::string& what)
    {
        SCOPED_TRACE(what);
        ExpectNothingOpenExcept({});
        EXPECT_EQ(winsim::ComInitCount(), 1) << what << ": the main thread's COM initialisation";
    }
};
