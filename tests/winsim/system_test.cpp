// COM apartments, fault injection, Reset, message boxes, windows, processes, time and heap.
#include <cstring>

#include "fixture.h"

namespace {

// Checks the simulated machine around its files and registry: COM start-up, injected faults,
// scripted message boxes, windows, child processes, the clock, memory, resources and libraries.
// The usual pattern is to prepare state through winsim, call the Win32 functions as a program
// would, and read the records back through winsim. Faults and script steps have to be queued
// before the call they are meant for. The last test takes many kinds of resource at once and
// compares the list of open objects before and after they are given back.
class SystemTest : public WinsimTest {};

// {9A5EA990-3034-4D6F-9128-01F3C61022BC}
const CLSID kClass = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
const IID kInterface = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A COM object that lives on the test's stack: Release lowers the count and deletes nothing. The
// count starts at 1 for the test's own hold.
struct Counted : IUnknown {
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = this;
        // A pointer handed out carries its own reference, so one creation through the factory
        // takes the count from 1 to 2.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

// Runs two rounds of initialisation, one begun single-threaded and one multithreaded. A repeat in
// the same mode gives S_FALSE and still counts. The other mode is refused and does not count, so
// after STA, STA, MTA the first uninit leaves 1 and the second 0.
TEST_F(SystemTest, ComApartmentModes)
{
    struct Step {
        const char* what;
        HRESULT expected;  // for CoUninitialize: the count of initialisations left
    };
    // The mode can change only once the count is back at zero: MTA is refused as the third step
    // but gives S_OK as the sixth.
    const Step steps[] = {
        {"STA", S_OK}, {"STA", S_FALSE}, {"MTA", RPC_E_CHANGED_MODE}, {"uninit", 1}, {"uninit", 0},
        {"MTA", S_OK}, {"STA", RPC_E_CHANGED_MODE}, {"MTA", S_FALSE}, {"uninit", 1}, {"uninit", 0},
        {"uninit", 0},  // one too many changes nothing
    };
    for (const Step& s : steps) {
        if (strcmp(s.what, "uninit") == 0) {
            CoUninitialize();
            EXPECT_EQ(winsim::ComInitCount(), s.expected);
        } else {
            DWORD mode = strcmp(s.what, "STA") == 0 ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
            EXPECT_EQ(CoInitializeEx(NULL, mode), s.expected) << s.what;
        }
    }
    EXPECT_EQ(CoInitialize(NULL), S_OK);  // CoInitialize is the single-threaded form
    // S_FALSE shows that CoInitialize picked the same mode, and that the extra OLE1DDE flag does
    // not make it a different one.
    EXPECT_EQ(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
}

TEST_F(SystemTest, CoCreateInstanceUsesTheRegisteredFactory)
{
    // Starts as a junk value that is not null, so the null check below proves that the failed call
    // cleared the pointer.
    IUnknown* object = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(CoCreateInstance(kClass, NULL, CLSCTX_INPROC_SERVER, kInterface, reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(CoInitialize(NULL), S_OK);
    EXPECT_EQ(CoCreateInstance(kClass, NULL, CLSCTX_INPROC_SERVER, kInterface, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    Counted instance;
    // The factory holds instance by reference, so instance must be alive whenever this class is
    // created.
    winsim::RegisterComClass(kClass, [&](REFIID iid, void** out) { return instance.QueryInterface(iid, out); });
    ASSERT_EQ(CoCreateInstance(kClass, NULL, CLSCTX_INPROC_SERVER, kInterface, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(object, &instance);
    EXPECT_EQ(instance.references, 2u);
}

TEST_F(SystemTest, FaultsHitTheNthCallsFromNow)
{
    Put("C:\\x.txt", "x");
    GetFileAttributesA("C:\\x.txt");  // calls before FailCall do not count
    // Arguments after the name: the first call to fail, the error, and how many calls fail. Of the
    // five calls below, the second and third fail. The call made earlier is outside this countdown
    // but still in CallCount, hence 1 + 5 = 6.
    winsim::FailCall("GetFileAttributesA", 2, ERROR_ACCESS_DENIED, 2);
    std::vector<DWORD> errors;
    for (int i = 0; i < 5; ++i) {
        // Cleared each time so that a successful call shows as 0 and not as the error of the call
        // before it.
        SetLastError(0);
        GetFileAttributesA("C:\\x.txt");
        errors.push_back(GetLastError());
    }
    EXPECT_EQ(errors, (std::vector<DWORD>{0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 0, 0}));
    EXPECT_EQ(winsim::CallCount("GetFileAttributesA"), 6);

    // Registry calls return the error; HRESULT calls return it as the result.
    winsim::FailCall("RegCreateKeyExA", 1, ERROR_ACCESS_DENIED);
    HKEY key;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_ACCESS_DENIED);
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\X"));
    // The fault is set on CoInitializeEx but met through CoInitialize, so both calls share one
    // fault point under the Ex name.
    winsim::FailCall("CoInitializeEx", 1, static_cast<DWORD>(E_OUTOFMEMORY), -1);  // from now on
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CoInitialize(NULL), E_OUTOFMEMORY);

    winsim::FailCall("CreateProcessA", 1, ERROR_FILE_NOT_FOUND);
    STARTUPINFOA startup = {};
    PROCESS_INFORMATION process;
    // CreateProcessA takes a writable command line, so this is an array and not a pointer to a
    // literal.
    char command[] = "GAME.EXE";
    EXPECT_FALSE(CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A start that fails by an injected fault leaves no process record.
    EXPECT_TRUE(winsim::Processes().empty());
}

TEST_F(SystemTest, FaultRowsCountTheirCallsEachAndTheFirstThatFailsDecides)
{
    Put("C:\\x.txt", "x");
    // Calls 2 and 3 fail with one error; from call 3 on, another row fails them all.
    winsim::FailCall(winsim::Fault("GetFileAttributesA", ERROR_ACCESS_DENIED).After(1).Times(2));
    // Call 1 passes both rows and call 2 is failed by the first. On call 3 both rows apply and the
    // earlier one wins with ERROR_ACCESS_DENIED. From call 4 the first row is used up and this one
    // decides. It counted call 2 although the other row had failed it; otherwise call 4 would be
    // its first to fail only by chance of the overlap.
    winsim::FailCall(winsim::Fault("GetFileAttributesA", ERROR_SHARING_VIOLATION).After(2).FromThenOn());
    std::vector<DWORD> errors;
    for (int i = 0; i < 5; ++i) {
        SetLastError(0);
        GetFileAttributesA("C:\\x.txt");
        errors.push_back(GetLastError());
    }
    EXPECT_EQ(errors, (std::vector<DWORD>{0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                                          ERROR_SHARING_VIOLATION}));
    // A row that fails nothing is not kept.
    winsim::FailCall(winsim::Fault("GetTempPathA", ERROR_ACCESS_DENIED).Times(0));
    char path[MAX_PATH];
    // GetTempPathA returns 0 on failure, so any other length shows that the row had no effect.
    EXPECT_NE(GetTempPathA(sizeof path, path), 0u);
}

// Leaves a trace in one part of the machine after another, then checks that a single Reset brings
// back the starting state of each.
TEST_F(SystemTest, ResetGivesAFreshMachine)
{
    int hooks = 0;
    winsim::OnReset([&] { ++hooks; });
    // Kept as a copy, because HostRoot names another folder after Reset and the old one must be
    // checked for removal.
    fs::path oldRoot = winsim::HostRoot();
    Put("C:\\left.txt", "x");
    HANDLE file = CreateFileA("C:\\left.txt", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\X", "v", "x");
    winsim::AddDrive('Q', DRIVE_CDROM, Folder("disc"));
    // Two answers for one box, so that a step is still waiting when Reset runs.
    winsim::ScriptUser({winsim::Answer(IDOK), winsim::Answer(IDOK)});
    MessageBoxA(NULL, "text", "caption", MB_OK);
    winsim::FailCall("GetFileAttributesA", 1, ERROR_ACCESS_DENIED, -1);
    CoInitialize(NULL);
    winsim::SetTick(5000);
    winsim::SetModuleFileName("D:\\OTHER.EXE");

    winsim::Reset();
    winsim::OnReset(nullptr);  // keeps the hook list valid once `hooks` is gone
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(fs::exists(oldRoot));
    EXPECT_NE(winsim::HostRoot(), oldRoot);
    EXPECT_EQ(winsim::OpenHandles(), 0);
    // This call fails with or without the old fault. The error code tells a file that is gone from
    // the injected ERROR_ACCESS_DENIED.
    EXPECT_EQ(GetFileAttributesA("C:\\left.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));  // no fault left
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\TEMP"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\X"));
    EXPECT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    // The answer left in the script does not survive.
    EXPECT_EQ(winsim::UserStepsLeft(), 0u);
    EXPECT_THROW(MessageBoxA(NULL, "text", "caption", MB_OK), winsim::UnscriptedMessageBox);
    // S_OK and not S_FALSE: the initialisation made before Reset no longer counts.
    EXPECT_EQ(CoInitialize(NULL), S_OK);
    EXPECT_EQ(GetTickCount(), 0u);
    char name[MAX_PATH];
    GetModuleFileNameA(NULL, name, sizeof name);
    EXPECT_STREQ(name, "C:\\SETUP.EXE");
    ULARGE_INTEGER free, total;
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &free, &total, NULL));
    // A fresh drive C has 10 GiB free of 100 GiB; a shift by 30 bits multiplies by 1,073,741,824.
    EXPECT_EQ(free.QuadPart, 10ull << 30);
    EXPECT_EQ(total.QuadPart, 100ull << 30);
}

TEST_F(SystemTest, MessageBoxesAreRecordedAndAnswered)
{
    // A box nobody answers fails the test at once, naming the box; it is recorded all the same.
    try {
        MessageBoxA(NULL, "ディスクを入れて下さい", "SETUP", MB_RETRYCANCEL);
        // Reached only if the box returned an answer instead of throwing.
        ADD_FAILURE() << "expected UnscriptedMessageBox for a box the test did not answer";
    } catch (const winsim::UnscriptedMessageBox& e) {
        EXPECT_NE(std::string(e.what()).find(u8"caption \"SETUP\", text \"ディスクを入れて下さい\""), std::string::npos)
            << "expected the caption and text in: " << e.what();
    }
    EXPECT_EQ(winsim::MessageBoxes().size(), 1u) << "expected the unanswered box recorded";

    // Clears the box recorded above, so that the counts below start from zero.
    winsim::Reset();
    // Without a dialog, the steps before an answer still run while the box is open.
    size_t boxesSeen = 0;
    // Each box takes steps from the front until an Answer closes it. The first two boxes use one
    // step each; the third runs the Look and then takes the last IDNO.
    winsim::ScriptUser({winsim::Answer(IDNO), winsim::Answer(IDCANCEL),
                        winsim::Look([&](HWND dialog) {
                            EXPECT_EQ(dialog, nullptr);
                            // Counting from inside the step shows that a box is recorded before it
                            // is answered: the third is already in the list, so the size is 3.
                            boxesSeen = winsim::MessageBoxes().size();
                        }),
                        winsim::Answer(IDNO)});
    HWND owner = winsim::AddTopLevelWindow("Owner", "");
    EXPECT_EQ(MessageBoxA(owner, "ディスクを入れて下さい", "セットアップ", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(NULL, "second", NULL, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(NULL, "third", "c", MB_YESNO), IDNO);
    EXPECT_EQ(boxesSeen, 3u) << "the look ran with the third box open";
    const std::vector<winsim::MessageBoxRecord>& boxes = winsim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, owner);
    // The record holds the caption as the program passed it, so it is converted before it is
    // compared with a UTF-8 literal.
    EXPECT_EQ(winsim::ToUtf8(boxes[0].caption), u8"セットアップ");
    EXPECT_EQ(winsim::ToUtf8(boxes[0].text), u8"ディスクを入れて下さい");
    EXPECT_EQ(boxes[1].caption, "Error");  // no caption: Windows shows "Error"
    EXPECT_EQ(boxes[1].answer, IDCANCEL);
    // An answer that is no button of the box is a mistake of the test, and so is a click while
    // no dialog is open.
    winsim::ScriptUser({winsim::Answer(IDYES)});
    EXPECT_THROW(MessageBoxA(NULL, "t", "c", MB_OK), std::invalid_argument);
    winsim::ScriptUser({winsim::Click(IDOK), winsim::Answer(IDOK)});
    EXPECT_THROW(MessageBoxA(NULL, "t", "c", MB_OK), winsim::ScriptError);
}

TEST_F(SystemTest, ARuleAnswersTheBoxesTheScriptNamesNoAnswerFor)
{
    std::vector<std::string> ruled;
    // The rule goes by the set of buttons alone: the mask drops icon and default-button bits from
    // the style. It notes each text it is asked about, so ruled shows which boxes reached it.
    auto rule = [&](const winsim::MessageBoxRecord& box) {
        ruled.push_back(box.text);
        return (box.style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    };
    // An Answer step before the rule, the rule from its place in the script on, an Answer step
    // before it again, and no rule once it is ended.
    winsim::ScriptUser({winsim::Answer(IDNO), winsim::AnswerEveryBox(rule)});
    EXPECT_EQ(MessageBoxA(NULL, "first", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(NULL, "second", "c", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(NULL, "third", "c", MB_OKCANCEL), IDOK);
    // A step added while the rule is in force still goes first: the fourth box gets IDCANCEL where
    // the rule would have said IDOK, and its text is absent from ruled.
    winsim::ScriptUser({winsim::Answer(IDCANCEL)});
    EXPECT_EQ(MessageBoxA(NULL, "fourth", "c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(ruled, (std::vector<std::string>{"second", "third"}));
    // A null rule ends the one in force, so the fifth box finds neither a rule nor an answer and
    // throws.
    winsim::ScriptUser({winsim::AnswerEveryBox(nullptr)});
    EXPECT_THROW(MessageBoxA(NULL, "fifth", "c", MB_OK), winsim::UnscriptedMessageBox);
    EXPECT_EQ(winsim::UserStepsLeft(), 0u);
    // Dropping the script ends a rule at once, with the steps left.
    winsim::ScriptUser({winsim::AnswerEveryBox(rule)});
    EXPECT_EQ(MessageBoxA(NULL, "sixth", "c", MB_OK), IDOK);
    // Left unused on purpose, so that DropUserScript has both a waiting step and a rule to clear.
    winsim::ScriptUser({winsim::Answer(IDOK)});
    winsim::DropUserScript();
    EXPECT_EQ(winsim::UserStepsLeft(), 0u);
    EXPECT_THROW(MessageBoxA(NULL, "seventh", "c", MB_OK), winsim::UnscriptedMessageBox);
}

TEST_F(SystemTest, WindowsAreFoundByClassOrAtomAndTitle)
{
    HWND dialog = winsim::AddTopLevelWindow("#32770", "ほしかげ 修正セットアップ");
    HWND game = winsim::AddTopLevelWindow("HOSHI_CLASS", "ほしかげ");
    // 0x8002 is 32770, so this atom and the name "#32770" mean the same class, the one Windows
    // uses for dialogs.
    EXPECT_EQ(FindWindowA(MAKEINTATOM(0x8002), "ほしかげ 修正セットアップ"), dialog);
    EXPECT_EQ(FindWindowA("#32770", NULL), dialog);
    EXPECT_EQ(FindWindowA("hoshi_class", "ほしかげ"), game);
    EXPECT_EQ(FindWindowA(NULL, "ほしかげ"), game);
    EXPECT_EQ(FindWindowA("HOSHI_CLASS", "ほか"), nullptr);
    // Class and title must match on the same window. Both exist here, but on different ones.
    EXPECT_EQ(FindWindowA(MAKEINTATOM(0x8002), "ほしかげ"), nullptr);

    EXPECT_TRUE(IsWindow(game));
    // ShowWindow returns whether the window was visible before, not whether the call worked.
    EXPECT_EQ(ShowWindow(game, SW_HIDE), TRUE);  // it was visible
    EXPECT_FALSE(winsim::WindowInfo(game).visible);
    EXPECT_EQ(winsim::WindowInfo(game).lastShowCommand, SW_HIDE);
    EXPECT_TRUE(SetForegroundWindow(game));
    EXPECT_EQ(winsim::ForegroundWindow(), game);
    EXPECT_TRUE(DestroyWindow(game));
    EXPECT_FALSE(IsWindow(game));
    // Destroying the foreground window also clears the foreground, so no handle to a dead window
    // is handed out.
    EXPECT_EQ(winsim::ForegroundWindow(), nullptr);
    EXPECT_EQ(FindWindowA("HOSHI_CLASS", NULL), nullptr);
    EXPECT_FALSE(ShowWindow(game, SW_SHOW));
}

TEST_F(SystemTest, ProcessesAreRecordedAndStartTheirPrograms)
{
    std::vector<std::string> started;
    winsim::OnProgramStart("C:\\WINDOWS\\DELSUP.BAT", [&](const winsim::ProcessRecord& p) { started.push_back(p.commandLine); });
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process;
    // Lower case, forward slashes and "system32/.." still resolve to C:\WINDOWS\DELSUP.BAT, so the
    // handler registered above is found. The quotes end the program's name, and /x is an argument.
    char command[] = "\"c:/windows/system32/../delsup.bat\" /x";  // the same file, spelt otherwise
    ASSERT_TRUE(CreateProcessA(NULL, command, NULL, NULL, FALSE, CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, NULL, "\\",
                               &startup, &process));
    EXPECT_TRUE(started.empty());  // suspended: nothing runs yet
    EXPECT_TRUE(SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE));
    // This line and the next change the running program, not the child. The checks below read the
    // two apart: the child stays at idle, the program is time critical and high.
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS));
    // ResumeThread returns the suspend count from before the call, 1 after CREATE_SUSPENDED. The
    // handler has run by the time it returns, so started can be checked at once.
    EXPECT_EQ(ResumeThread(process.hThread), 1u);
    EXPECT_EQ(started, std::vector<std::string>{command});
    EXPECT_TRUE(CloseHandle(process.hThread));
    EXPECT_TRUE(CloseHandle(process.hProcess));

    // The record outlives the handles, both closed by now.
    const winsim::ProcessRecord& record = winsim::Processes().at(0);
    EXPECT_EQ(record.commandLine, command);
    EXPECT_EQ(record.currentDirectory, "\\");
    EXPECT_EQ(record.showWindow, SW_HIDE);
    EXPECT_TRUE(record.startedSuspended);
    EXPECT_TRUE(record.resumed);
    EXPECT_EQ(record.priorityClass, IDLE_PRIORITY_CLASS);
    EXPECT_EQ(record.threadPriority, THREAD_PRIORITY_IDLE);
    EXPECT_EQ(winsim::CurrentThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(winsim::CurrentPriorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    EXPECT_EQ(winsim::OpenHandles(), 0);

    // Without STARTF_USESHOWWINDOW the wShowWindow field is ignored: it still holds SW_HIDE, yet
    // SW_SHOWDEFAULT is recorded. Creation flags of 0 likewise give the normal priority class.
    startup.dwFlags = 0;
    char game[] = "C:\\GAME.EXE";
    ASSERT_TRUE(CreateProcessA(NULL, game, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process));
    EXPECT_EQ(winsim::Processes().at(1).showWindow, SW_SHOWDEFAULT);
    EXPECT_EQ(winsim::Processes().at(1).priorityClass, NORMAL_PRIORITY_CLASS);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0)) << "the shutdown privilege is not enabled";
    ASSERT_EQ(winsim::ExitWindowsCalls().size(), 1u);
    EXPECT_EQ(winsim::ExitWindowsCalls()[0].flags, static_cast<UINT>(EWX_REBOOT));
    try {
        // A real ExitProcess does not return. Here it throws ProcessExit with the code, which
        // unwinds the caller and lets the test carry on.
        ExitProcess(3);
        FAIL() << "ExitProcess returned";
    } catch (const winsim::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 3);
    }
}

TEST_F(SystemTest, ClockAndTimes)
{
    winsim::SetTick(1000);
    // Sleep moves the simulated tick on by its argument: 1000 + 250 = 1250, seen by both tick
    // functions.
    Sleep(250);
    EXPECT_EQ(timeGetTime(), 1250u);
    EXPECT_EQ(GetTickCount(), 1250u);

    // The fields run year, month, day of week, day, hour, minute, second, millisecond. 20:30 on 31
    // December plus nine hours is 05:30 on 1 January 2010.
    SYSTEMTIME utc = {2009, 12, 0, 31, 20, 30, 15, 500};
    winsim::SetSystemTime(utc);
    SYSTEMTIME local;
    GetLocalTime(&local);  // Japan: nine hours ahead, into the next year
    EXPECT_EQ(local.wYear, 2010);
    EXPECT_EQ(local.wMonth, 1);
    EXPECT_EQ(local.wDay, 1);
    EXPECT_EQ(local.wHour, 5);
    EXPECT_EQ(local.wDayOfWeek, 5);  // a Friday
    EXPECT_EQ(local.wMilliseconds, 500);

    FILETIME time, back;
    // A FILETIME counts from 1 January 1601, so this date gives zero. Or-ing the two halves checks
    // both at once.
    SYSTEMTIME epoch = {1601, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &time));
    EXPECT_EQ(time.dwLowDateTime | time.dwHighDateTime, 0u);
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
    FileTimeToLocalFileTime(&time, &back);
    SYSTEMTIME again;
    ASSERT_TRUE(FileTimeToSystemTime(&back, &again));
    EXPECT_EQ(again.wHour, 5);
    // 2009 is not a leap year, so 29 February has to be refused.
    SYSTEMTIME bad = {2009, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &time));

    // Files written under the set clock carry its time.
    HANDLE file = CreateFileA("C:\\stamp.txt", GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    CloseHandle(file);
    WIN32_FIND_DATAA entry;
    FindClose(FindFirstFileA("C:\\stamp.txt", &entry));
    ASSERT_TRUE(FileTimeToSystemTime(&entry.ftLastWriteTime, &again));
    // Find data carries UTC: the year is still 2009, although local time is already in 2010.
    EXPECT_EQ(again.wYear, 2009);
    EXPECT_EQ(again.wMinute, 30);
}

TEST_F(SystemTest, HeapResourcesAndObjects)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(GlobalSize(block), 16u);
    // GlobalUnlock returns FALSE when the last lock is gone, which is the normal end. NO_ERROR
    // tells this from a failure.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    // GlobalFree returns null on success and the handle itself on failure, so freeing the same
    // block again gives block back.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);

    winsim::AddResource("UPDATE", 102, {1, 2, 3});
    // The type "#10" is the number 10 written as a string, which is RT_RCDATA, so the lookup by
    // that constant below finds this entry.
    winsim::AddResource("#10", 5, {9});
    HRSRC update = FindResourceA(NULL, MAKEINTRESOURCEA(102), "update");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(SizeofResource(NULL, update), 3u);
    auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(NULL, update)));
    EXPECT_EQ(data[2], 3);
    EXPECT_NE(FindResourceA(NULL, MAKEINTRESOURCEA(5), RT_RCDATA), nullptr);
    // The two misses differ in their error: here the type exists but has no 103, while "OTHER" is
    // no type at all.
    EXPECT_EQ(FindResourceA(NULL, MAKEINTRESOURCEA(103), "UPDATE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(NULL, MAKEINTRESOURCEA(102), "OTHER"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));

    HBITMAP bitmap = reinterpret_cast<HBITMAP>(0x1234);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(winsim::DeletedObjects(), std::vector<HGDIOBJ>{bitmap});

    OutputDebugStringA("narrow\n");
    // Both forms end up in one list, in call order and as UTF-8. The %x stays as it is, since the
    // text is not a format.
    OutputDebugStringW(L"ワイド 0x%x\n");
    EXPECT_EQ(winsim::DebugOutput(), (std::vector<std::string>{"narrow\n", u8"ワイド 0x%x\n"}));
}

// Mixes both arguments into the result, so the caller can tell that each arrived: the root
// "Q:\directx" has 10 characters, and with flags 0x10000 the sum is 0x10000 + 10.
int WINAPI FakeDirectXSetup(HWND, LPSTR root, DWORD flags) { return static_cast<int>(strlen(root) + flags); }

TEST_F(SystemTest, LibrariesAreLoadedByNameAndLookedUp)
{
    EXPECT_EQ(LoadLibraryA("dsetup.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    winsim::AddLibrary("DSETUP.DLL", {{"DirectXSetupA", reinterpret_cast<void*>(&FakeDirectXSetup)}});
    // A folder, lower case and a missing extension still lead to the library added as DSETUP.DLL.
    HMODULE library = LoadLibraryA("C:\\WINDOWS\\system32\\dsetup");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(winsim::LibraryReferences("dsetup.dll"), 1);
    using Setup = int(WINAPI*)(HWND, LPSTR, DWORD);
    auto setup = reinterpret_cast<Setup>(reinterpret_cast<void*>(GetProcAddress(library, "DirectXSetupA")));
    ASSERT_NE(setup, nullptr);
    char root[] = "Q:\\directx";
    EXPECT_EQ(setup(NULL, root, 0x10000), 0x10000 + 10);
    EXPECT_EQ(GetProcAddress(library, "directxsetupa"), nullptr);  // export names keep their case
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(winsim::LibraryReferences("dsetup.dll"), 0);
    // The one reference is already gone, so a second release fails.
    EXPECT_FALSE(FreeLibrary(library));

    // kernel32's free-space calls, looked up by name, and the cluster form.
    winsim::SetFreeSpace('C', 8192, 1ull << 50);
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    auto freeSpace = reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")));
    ASSERT_NE(freeSpace, nullptr);
    ULARGE_INTEGER available;
    ASSERT_TRUE(freeSpace("C:\\", &available, NULL, NULL));
    EXPECT_EQ(available.QuadPart, 8192u);
    FreeLibrary(kernel);
    DWORD sectors, bytes, freeClusters, totalClusters;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &totalClusters));
    // With clusters of 4096 bytes, 8192 free bytes are 2 clusters. The total of 2^50 bytes makes
    // 2^38 clusters, so the count is held at the largest 32-bit value; cut to 32 bits it would
    // read 0.
    EXPECT_EQ(sectors * bytes, 4096u);
    EXPECT_EQ(freeClusters, 2u);
    EXPECT_EQ(totalClusters, 0xFFFFFFFFu);  // more clusters than 32 bits count
}

}  // namespace

namespace {

TEST_F(SystemTest, EverythingTakenAndNotGivenBackIsListedAsOpen)
{
    Put("C:\\OPEN.TXT", "x");
    winsim::AddLibrary("dsetup.dll", {});
    // Initialising COM is not listed as an open object: there is no CoUninitialize below, and the
    // list still ends empty.
    ASSERT_EQ(CoInitialize(NULL), S_OK);
    HANDLE file = CreateFileA("C:\\OPEN.TXT", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("C:\\*.TXT", &found);
    STARTUPINFOA startup = {};
    PROCESS_INFORMATION process;
    char command[] = "GAME.EXE /x";
    // One start yields two handles, for the process and its thread. Each is listed and has to be
    // closed separately.
    ASSERT_TRUE(CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process));
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Sanposoft", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    IUnknown* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&link)),
              S_OK);
    BSTR text = SysAllocString(L"ほし");
    HDC screen = GetDC(NULL);
    // 2 by 2 pixels, 1 plane, 24 bits a pixel: the numbers in the text "DIB section 2 x 2 x 24".
    BITMAPINFOHEADER header = {sizeof header, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, NULL, NULL, 0);
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    void* idList = allocator->Alloc(12);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 40);
    void* task = CoTaskMemAlloc(7);
    HMODULE library = LoadLibraryA("DSETUP");

    std::vector<std::string> texts;
    std::vector<const void*> handles;
    for (const winsim::OpenObject& object : winsim::OpenObjects()) {
        texts.push_back(object.text);
        handles.push_back(object.handle);
    }
    // The order is not simply that of taking: the bitmap stands before the screen context obtained
    // ahead of it. The registry key and the library are listed in upper case, whatever the
    // spelling used to open them.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "file handle C:\\OPEN.TXT", "search handle C:\\*.TXT", "process handle GAME.EXE /x",
                         "thread handle GAME.EXE /x", "process token handle",
                         "registry key HKEY_CURRENT_USER\\SOFTWARE\\SANPOSOFT", "COM object ShellLink",
                         u8"COM string \"ほし\"", "DIB section 2 x 2 x 24", "device context of the screen",
                         "shell id list of 12 bytes", "reference to the shell's allocator", "global block of 40 bytes",
                         "task allocator block of 7 bytes", "reference to library DSETUP.DLL"}));
    // Runs parallel to the texts, so each entry must also carry the very handle or pointer the
    // program received.
    EXPECT_EQ(handles, (std::vector<const void*>{file, search, process.hProcess, process.hThread, token, key, link, text,
                                                 bitmap, screen, idList, allocator, block, task, library}));

    // Given back, nothing is left.
    CloseHandle(file);
    // Each kind goes back through its own call: a search handle takes FindClose, not CloseHandle,
    // and a context from GetDC takes ReleaseDC.
    FindClose(search);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(token);
    RegCloseKey(key);
    link->Release();
    SysFreeString(text);
    DeleteObject(bitmap);
    ReleaseDC(NULL, screen);
    // The id list is freed through the allocator, so this must come before the allocator's own
    // reference is released.
    allocator->Free(idList);
    allocator->Release();
    GlobalFree(block);
    CoTaskMemFree(task);
    FreeLibrary(library);
    EXPECT_TRUE(winsim::OpenObjects().empty());
}

}  // namespace
