// Processes and threads: CreateProcessA records what would start and runs the program a test
// registered for it; priorities of this process and of the started ones; ExitWindowsEx and
// ExitProcess.
#include <cstring>

#include "paths.h"

using namespace winsim::detail;

namespace {

// The pseudo-handles Windows gives for "this process" and "this thread".
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
// Both are recognised by value before the handle table is searched, so they need no entry there.
// The priority calls and ResumeThread do this.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// Exactly one class must be given; 0 or a combination of two is refused.
bool ValidPriorityClass(DWORD value)
{
    return value == IDLE_PRIORITY_CLASS || value == BELOW_NORMAL_PRIORITY_CLASS || value == NORMAL_PRIORITY_CLASS ||
           value == ABOVE_NORMAL_PRIORITY_CLASS || value == HIGH_PRIORITY_CLASS || value == REALTIME_PRIORITY_CLASS;
}

// The accepted values are -2 to 2 and the two outliers, -15 for idle and 15 for time critical; 3,
// for example, is refused.
bool ValidThreadPriority(int value)
{
    return value == THREAD_PRIORITY_IDLE || value == THREAD_PRIORITY_TIME_CRITICAL ||
           (value >= THREAD_PRIORITY_LOWEST && value <= THREAD_PRIORITY_HIGHEST);
}

DWORD PriorityFromFlags(DWORD flags)
{
    // With several class bits set, the first in this list wins: idle with high gives idle. NORMAL
    // is left out because it is the fallback, so normal with high gives high.
    for (DWORD value : {IDLE_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                        HIGH_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS})
        if (flags & value) return value;
    return NORMAL_PRIORITY_CLASS;
}

// The program a command line starts: its first token, quoted or up to the first blank.
std::string FirstToken(const std::string& commandLine)
{
    size_t start = commandLine.find_first_not_of(" \t");
    // An empty or blank command line names no program.
    if (start == std::string::npos) return std::string();
    if (commandLine[start] == '"') {
        // Within quotes blanks belong to the path, and a missing closing quote takes everything to
        // the end. Without quotes, "C:\My App\a.exe" would be cut to "C:\My".
        size_t close = commandLine.find('"', start + 1);
        return commandLine.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    }
    size_t end = commandLine.find_first_of(" \t", start);
    return commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A program's path as Windows would resolve it (current folder, "..", either separator, any
// case), so that a registered program is found however the command line spells it.
std::string Canonical(const std::string& path)
{
    Location where = Resolve(path.c_str());
    // The program need not exist on the drives: a path that is merely not found still has its
    // drive and parts. In the cases excluded here Resolve stopped before the parts were complete,
    // so the raw text is compared instead.
    bool resolved = where.drive >= 0 && where.error != ERROR_INVALID_NAME && where.error != ERROR_BAD_PATHNAME &&
                    where.error != ERROR_FILENAME_EXCED_RANGE;
    return Fold(resolved ? where.windowsPath() : path);
}

void RunProgram(size_t record)
{
    Machine& m = M();
    // A copy, because the program may itself start processes; the list then grows and may move its
    // records, which would leave a reference dangling.
    winsim::ProcessRecord process = m.processes[record];
    // An application name takes precedence over the command line, which is then not parsed at all.
    std::string exe = process.applicationName.empty() ? FirstToken(process.commandLine) : process.applicationName;
    for (const auto& [path, program] : m.programs)
        if (Canonical(path) == Canonical(exe)) {
            // The callable is copied as well, since the program may register further programs
            // while it runs. For the same reason the loop must not go on after the call: return at
            // once.
            auto run = program;
            run(process);
            return;
        }
}

}  // namespace

std::string winsim::detail::ProcessObject::Describe() const
{
    // The handle object holds an index into the process list, which stays right when the list
    // grows.
    return "process handle " + M().processes[record].commandLine;
}

std::string winsim::detail::ThreadObject::Describe() const
{
    return "thread handle " + M().processes[record].commandLine;
}

// Whether the program exists is not checked: one that nobody registered still gives a record, two
// handles and TRUE. A registered one runs to its end inside this call unless it is created
// suspended.
BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                           BOOL, DWORD creationFlags, LPVOID, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                           LPPROCESS_INFORMATION processInformation)
{
    if (auto error = Faulted("CreateProcessA")) return Fail(*error, FALSE);
    // Either name is enough on its own, but both structures are required, since one is read and
    // the other filled in below.
    if ((applicationName == nullptr && commandLine == nullptr) || startupInfo == nullptr || processInformation == nullptr)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    Machine& m = M();
    winsim::ProcessRecord record;
    record.applicationName = applicationName ? applicationName : "";
    record.commandLine = commandLine ? commandLine : "";
    record.currentDirectory = currentDirectory ? currentDirectory : "";
    record.creationFlags = creationFlags;
    // wShowWindow means something only when its flag is set; otherwise the record shows the
    // default.
    record.showWindow = (startupInfo->dwFlags & STARTF_USESHOWWINDOW) ? startupInfo->wShowWindow : SW_SHOWDEFAULT;
    record.startedSuspended = (creationFlags & CREATE_SUSPENDED) != 0;
    record.resumed = false;
    record.priorityClass = static_cast<int>(PriorityFromFlags(creationFlags));
    record.threadPriority = THREAD_PRIORITY_NORMAL;
    // Taken before the record is added, so it is the position the record will have. The handles,
    // the ids and RunProgram all find the record through it.
    size_t index = m.processes.size();
    m.processes.push_back(record);

    // The two objects share one record, so the priority class set through one handle and the
    // thread priority set through the other end up together.
    auto process = std::make_unique<ProcessObject>();
    process->record = index;
    auto thread = std::make_unique<ThreadObject>();
    thread->record = index;
    // The handles and ids are filled in before the program runs, so its callback already finds
    // them in place.
    processInformation->hProcess = AddHandle(std::move(process));
    processInformation->hThread = AddHandle(std::move(thread));
    // The ids follow from the position: the first process gets 1000 and 2000, the fourth 1012 and
    // 2012.
    processInformation->dwProcessId = static_cast<DWORD>(1000 + 4 * index);
    processInformation->dwThreadId = static_cast<DWORD>(2000 + 4 * index);
    // A suspended process does nothing until its thread is resumed.
    if (!record.startedSuspended) RunProgram(index);
    return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE thread)
{
    // The calling thread is running, so its suspend count is 0.
    if (thread == kCurrentThread) return 0;
    ThreadObject* object = Object<ThreadObject>(thread);
    if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, static_cast<DWORD>(-1));
    winsim::ProcessRecord& record = M().processes[object->record];
    // Only the first resume of a suspended process starts the program; later ones return 0 and run
    // nothing.
    if (!record.startedSuspended || record.resumed) return 0;
    // Set before the program runs: if it resumes the same thread, it must not be started again,
    // and the copy it receives shows it as resumed. The reference must not be used after
    // RunProgram, because the list may have moved.
    record.resumed = true;
    RunProgram(object->record);
    return 1;  // the suspend count before the call
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority)
{
    if (auto error = Faulted("SetThreadPriority")) return Fail(*error, FALSE);
    // The value is checked before the handle, so a bad priority on a bad handle reports
    // ERROR_INVALID_PARAMETER.
    if (!ValidThreadPriority(priority)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (thread == kCurrentThread) {
        // This process has no record in the list; its own priorities are kept directly in the
        // machine.
        M().threadPriority = priority;
        return TRUE;
    }
    ThreadObject* object = Object<ThreadObject>(thread);
    if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    M().processes[object->record].threadPriority = priority;
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread)
{
    if (thread == kCurrentThread) return M().threadPriority;
    ThreadObject* object = Object<ThreadObject>(thread);
    // A valid priority may be 0 or negative, so failure needs this special value outside the
    // accepted range.
    if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, THREAD_PRIORITY_ERROR_RETURN);
    return M().processes[object->record].threadPriority;
}

BOOL WINAPI SetPriorityClass(HANDLE process, DWORD priorityClass)
{
    if (auto error = Faulted("SetPriorityClass")) return Fail(*error, FALSE);
    if (!ValidPriorityClass(priorityClass)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (process == kCurrentProcess) {
        M().priorityClass = priorityClass;
        return TRUE;
    }
    ProcessObject* object = Object<ProcessObject>(process);
    if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // Changes what the record says from now on; a program that has already run keeps the copy it
    // was given.
    M().processes[object->record].priorityClass = static_cast<int>(priorityClass);
    return TRUE;
}

DWORD WINAPI GetPriorityClass(HANDLE process)
{
    if (process == kCurrentProcess) return M().priorityClass;
    ProcessObject* object = Object<ProcessObject>(process);
    // 0 is no priority class, so it marks the failure clearly.
    if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, 0u);
    return static_cast<DWORD>(M().processes[object->record].priorityClass);
}

HANDLE WINAPI GetCurrentThread() { return kCurrentThread; }
HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }

// Started programs end at once, with exit code 0.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD)
{
    // There is nothing to wait for, so the timeout is ignored: programs run inside CreateProcessA
    // or ResumeThread.
    if (Object<ProcessObject>(object) || Object<ThreadObject>(object)) return WAIT_OBJECT_0;
    return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    // The handle must be a process handle; a thread handle is refused. The exit code may be left
    // out by passing null.
    if (Object<ProcessObject>(process) == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (exitCode) *exitCode = 0;
    return TRUE;
}

BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason)
{
    // A call failed by injection leaves no record, unlike one refused for want of the privilege.
    if (auto error = Faulted("ExitWindowsEx")) return Fail(*error, FALSE);
    // Restarting or shutting down wants the caller's shutdown privilege enabled; logging off not.
    bool allowed = (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) == 0 || M().ui.shutdownEnabled;
    // Refused calls are recorded too, with allowed set to false, so a test can see the attempt.
    M().exitWindows.push_back(winsim::ExitWindowsRecord{flags, reason, allowed});
    return allowed ? TRUE : Fail(ERROR_PRIVILEGE_NOT_HELD, FALSE);
}

// Ends the program by an exception, so the call does not return and destructors on the way up
// still run. A handler that catches everything would stop it short of the code that expects it.
void WINAPI ExitProcess(UINT exitCode) { throw winsim::ProcessExit{static_cast<int>(exitCode)}; }

namespace winsim {

// Refers to the live list; starting another process may move its records, so copy a record that
// has to be kept.
const std::vector<ProcessRecord>& Processes() { return M().processes; }
int CurrentThreadPriority() { return M().threadPriority; }
DWORD CurrentPriorityClass() { return M().priorityClass; }

void OnProgramStart(const std::string& windowsExePath, std::function<void(const ProcessRecord&)> program)
{
    // The path is stored as given and resolved at each start, so a relative one follows the
    // current folder of that moment. RunProgram takes the first match: a second registration for
    // the same path is not reached.
    M().programs.emplace_back(windowsExePath, std::move(program));
}

const std::vector<ExitWindowsRecord>& ExitWindowsCalls() { return M().exitWindows; }
const std::vector<std::string>& DebugOutput() { return M().debugOutput; }

}  // namespace winsim
