// The process token and the one privilege the program asks for: SE_SHUTDOWN_NAME, which
// ExitWindowsEx wants enabled before it restarts or shuts down Windows NT.
#include <cstring>

#include "machine_state.h"

using namespace winsim::detail;

namespace {

struct TokenObject : KernelObject {
    DWORD access = 0;
    std::string Describe() const override { return "process token handle"; }
};

struct Privilege {
    const char* name;
    DWORD luid;
};
const Privilege kPrivileges[] = {
    {"SeBackupPrivilege", 17}, {"SeRestorePrivilege", 18}, {"SeShutdownPrivilege", 19}, {"SeDebugPrivilege", 20},
};
const DWORD kShutdownLuid = 19;

}  // namespace

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token)
{
    if (token) *token = nullptr;
    if (auto error = Faulted("OpenProcessToken")) return Fail(*error, FALSE);
    if (token == nullptr || process != GetCurrentProcess()) return Fail(ERROR_INVALID_HANDLE, FALSE);
    auto object = std::make_unique<TokenObject>();
    object->access = desiredAccess;
    *token = AddHandle(std::move(object));
    return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid)
{
    if (auto error = Faulted("LookupPrivilegeValueA")) return Fail(*error, FALSE);
    if (systemName != nullptr && *systemName != '\0') return Fail(ERROR_INVALID_PARAMETER, FALSE);  // no network
    if (name == nullptr || luid == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    for (const Privilege& privilege : kPrivileges)
        if (SameName(name, privilege.name)) {
            luid->LowPart = privilege.luid;
            luid->HighPart = 0;
            return TRUE;
        }
    return Fail(ERROR_NO_SUCH_PRIVILEGE, FALSE);
}

// Succeeds also when a privilege the token lacks was asked for: the last error then says
// ERROR_NOT_ALL_ASSIGNED, and only it tells that the privilege is still off.
BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                                  PTOKEN_PRIVILEGES previousState, PDWORD returnLength)
{
    if (auto error = Faulted("AdjustTokenPrivileges")) return Fail(*error, FALSE);
    TokenObject* object = Object<TokenObject>(token);
    if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(object->access & TOKEN_ADJUST_PRIVILEGES)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (!disableAll && newState == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    UserInterface& ui = M().ui;
    bool enabled = ui.shutdownEnabled, allAssigned = true;
    if (disableAll) {
        enabled = false;
    } else {
        for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = newState->Privileges[i];
            if (entry.Luid.LowPart != kShutdownLuid || entry.Luid.HighPart != 0) continue;
            if (ui.shutdownHeld) enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
            else allAssigned = false;
        }
    }
    if (previousState != nullptr) {
        // The previous state of what changes: the shutdown privilege or nothing. Nothing is
        // changed when it does not fit.
        bool changed = enabled != ui.shutdownEnabled;
        DWORD needed = changed ? sizeof(TOKEN_PRIVILEGES) : sizeof(DWORD);
        if (returnLength) *returnLength = needed;
        if (bufferLength < needed) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
        previousState->PrivilegeCount = changed ? 1 : 0;
        if (changed) {
            previousState->Privileges[0].Luid = LUID{kShutdownLuid, 0};
            previousState->Privileges[0].Attributes = ui.shutdownEnabled ? SE_PRIVILEGE_ENABLED : 0;
        }
    }
    ui.shutdownEnabled = enabled;
    M().lastError = allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED;
    return TRUE;
}

namespace winsim {

void SetShutdownPrivilegeHeld(bool held)
{
    M().ui.shutdownHeld = held;
    if (!held) M().ui.shutdownEnabled = false;
}

bool ShutdownPrivilegeEnabled() { return M().ui.shutdownEnabled; }

}  // namespace winsim
