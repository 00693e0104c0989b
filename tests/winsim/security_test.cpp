// The shutdown privilege: ExitWindowsEx restarts only once the process token has it enabled.
#include "fixture.h"

namespace {

// Checks that a simulated restart is refused until the shutdown privilege is enabled in the
// process token. EnableShutdown opens the token, looks the privilege up, asks for it and hands
// back the last error, which the tests compare. One test goes from a refusal to a restart that
// works. The other takes the privilege away first and sees the same steps leave it off.
class SecurityTest : public WinsimTest {
protected:
    // Enables SE_SHUTDOWN_NAME as a program does; the last error after AdjustTokenPrivileges.
    static DWORD EnableShutdown()
    {
        HANDLE token = nullptr;
        EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
        TOKEN_PRIVILEGES privileges;
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        EXPECT_TRUE(LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
        // AdjustTokenPrivileges returns TRUE even when it assigned nothing, so the last error
        // alone tells the outcome. The odd value set here shows that the call itself writes
        // ERROR_SUCCESS.
        SetLastError(12345);
        EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, NULL, NULL)) << "succeeds even when not held";
        // Read before CloseHandle, which could change the last error.
        DWORD error = GetLastError();
        CloseHandle(token);
        return error;
    }
};

TEST_F(SecurityTest, RestartNeedsTheShutdownPrivilegeEnabled)
{
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0)) << "logging off needs no privilege";

    EXPECT_EQ(EnableShutdown(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(winsim::ShutdownPrivilegeEnabled());
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(winsim::OpenHandles(), 0) << "the token handle was closed";

    // Refused calls are recorded too: index 0 is the refusal, 1 the logoff, 2 the restart that
    // worked.
    ASSERT_EQ(winsim::ExitWindowsCalls().size(), 3u);
    EXPECT_FALSE(winsim::ExitWindowsCalls()[0].succeeded);
    EXPECT_TRUE(winsim::ExitWindowsCalls()[2].succeeded);
    EXPECT_EQ(winsim::ExitWindowsCalls()[2].flags, static_cast<UINT>(EWX_REBOOT));
}

TEST_F(SecurityTest, APrivilegeTheTokenLacksStaysOff)
{
    winsim::SetShutdownPrivilegeHeld(false);
    EXPECT_EQ(EnableShutdown(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
    EXPECT_FALSE(winsim::ShutdownPrivilegeEnabled());
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));

    LUID luid;
    EXPECT_FALSE(LookupPrivilegeValueA(NULL, "SeNoSuchPrivilege", &luid));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges = {1, {{{19, 0}, SE_PRIVILEGE_ENABLED}}};
    EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, NULL, NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "a token opened without the right to adjust";
    CloseHandle(token);
}

}  // namespace
