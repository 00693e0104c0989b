#include <string>

#include "app/finish.h"
#include "common/state.h"
#include "machine_fixture.h"

namespace {

class FinishTest : public MachineTest {};

TEST_F(FinishTest, SelfRemovalScriptDeletesExactlyTheProgram)
{
    // '%' would make the command interpreter expand a variable: it reaches del doubled.
    winsim::SetModuleFileName("C:\\TEMP\\100%Setup\\SETUP.EXE");
    SelfRemoval = 1;
    EXPECT_EQ(CommonExit(0), 0);
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf("C:\\WINDOWS\\DELSUP.BAT")),
              ":Loop\r\n"
              "del \"C:\\TEMP\\100%%Setup\\SETUP.EXE\"\r\n"
              "if exist \"C:\\TEMP\\100%%Setup\\SETUP.EXE\" goto Loop\r\n"
              "del \"C:\\WINDOWS\\DELSUP.PIF\"\r\n"
              "del \"C:\\WINDOWS\\DELSUP.BAT\"\r\n");

    ASSERT_EQ(winsim::Processes().size(), 1u);
    const winsim::ProcessRecord& script = winsim::Processes()[0];
    EXPECT_EQ(script.commandLine, "\"C:\\WINDOWS\\DELSUP.BAT\"");
    EXPECT_EQ(script.creationFlags, static_cast<DWORD>(CREATE_SUSPENDED | IDLE_PRIORITY_CLASS));
    EXPECT_EQ(script.currentDirectory, "\\");
    EXPECT_EQ(script.showWindow, SW_HIDE);
    EXPECT_EQ(script.threadPriority, THREAD_PRIORITY_IDLE);
    EXPECT_TRUE(script.resumed);
    EXPECT_EQ(winsim::CurrentThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(winsim::CurrentPriorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
}

TEST_F(FinishTest, NoScriptWhenTheProgramPathCannotBeHadWhole)
{
    winsim::SetModuleFileName("C:\\" + std::string(270, 'm') + ".EXE");
    SelfRemoval = 1;
    CommonExit(0);
    EXPECT_TRUE(winsim::Processes().empty());
    EXPECT_FALSE(fs::exists(winsim::HostPathOf("C:\\WINDOWS\\DELSUP.BAT")));
}

TEST_F(FinishTest, RestartQuestionOnlyAfterASuccessfulRunThatAskedForIt)
{
    const struct {
        int exitCode, directXResult, answer;
        bool asked, restarted;
    } cases[] = {
        {1, 1, IDYES, true, true}, {1, 1, IDNO, true, false}, {0, 1, IDYES, false, false},
        {1, 0, IDYES, false, false}, {1, 2, IDYES, false, false},
    };
    for (const auto& c : cases) {
        SetUp();
        DirectXResult = c.directXResult;
        winsim::AnswerMessageBoxes({c.answer});
        EXPECT_EQ(CommonExit(c.exitCode), c.exitCode);
        EXPECT_EQ(BoxTexts().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(BoxTexts()[0], u8"SETUP|Windows を再起動しますか？");
            EXPECT_EQ(winsim::MessageBoxes()[0].style, static_cast<UINT>(MB_YESNO));
        }
        ASSERT_EQ(winsim::ExitWindowsCalls().size(), c.restarted ? 1u : 0u);
        if (c.restarted) {
            EXPECT_EQ(winsim::ExitWindowsCalls()[0].flags, static_cast<UINT>(EWX_REBOOT));
        }
    }
}

}  // namespace
