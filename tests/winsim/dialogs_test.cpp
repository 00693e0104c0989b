// The dialog manager on the setup program's own template: building the controls, the modal
// loop with posted messages and the scripted user, nested loops under message boxes and the
// folder browser, cursors and focus.
#include <cstring>

#include "fixture.h"

namespace {

// What a dialog procedure of these tests saw: every WM_COMMAND as "id code".
struct Seen {
    std::vector<std::string> commands;
    int initFocus = 0;      // the id of the control WM_INITDIALOG named
    LPARAM initParam = 0;
    bool visibleAtInit = true;
    // What the procedure returns from WM_INITDIALOG; it decides who has the focus when the dialog
    // appears.
    INT_PTR initResult = FALSE;
    bool busy = false;      // WM_SETCURSOR then shows the wait cursor
    bool endAtInit = false;
    int focusAtInit = 0;    // a control the procedure gives the focus to during WM_INITDIALOG
};
// The dialog procedure is a plain function without access to the fixture, so it reaches the
// running test's record through this pointer. It is set only between SetUp and TearDown, and no
// dialog may run outside that span.
Seen* seen = nullptr;

// Writes down what arrives and acts only as the Seen fields tell it, so a test sets those before
// it calls Run. TRUE means the message was dealt with; FALSE leaves it to the dialog manager.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // For WM_INITDIALOG, wParam is the handle of the control that is to get the focus; the id
        // is kept, as the handle means nothing once the dialog is gone.
        seen->initFocus = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
        seen->initParam = lParam;
        seen->visibleAtInit = IsWindowVisible(dialog) != FALSE;
        // EndDialog only marks the dialog as finished, so the lines below still run and the
        // procedure returns normally.
        if (seen->endAtInit) EndDialog(dialog, 42);
        if (seen->focusAtInit) SetFocus(GetDlgItem(dialog, seen->focusAtInit));
        return seen->initResult;
    case WM_COMMAND:
        seen->commands.push_back(std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
        // Cancel ends the dialog with -1, which is also what DialogBoxParamA returns when it can't
        // start one. A test that expects a failed start has to check something besides the result.
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) EndDialog(dialog, -1);
        return TRUE;
    case WM_SETCURSOR:
        // FALSE lets the default handling set the dialog's own cursor; TRUE after SetCursor keeps
        // it from replacing the wait cursor.
        if (!seen->busy) return FALSE;
        SetCursor(LoadCursorA(NULL, IDC_WAIT));
        return TRUE;
    default: return FALSE;
    }
}

// Every test here queues its user steps first and then calls Run, which doesn't return before the
// dialog has ended or a step has thrown. The steps may therefore refer to the test's local
// variables.
class DialogTest : public WinsimTest {
protected:
    void SetUp() override
    {
        WinsimTest::SetUp();
        // The skip leaves SetUp before the record is hooked up; the test's body is then not run,
        // but TearDown still is, which is why the base class is set up first.
        if (std::string(SETUP_RES_FILE).empty()) GTEST_SKIP() << "no setup.res: the MinGW resource compiler is missing";
        winsim::AddResourceFile(SETUP_RES_FILE);
        seen_ = Seen();
        seen = &seen_;
    }
    void TearDown() override
    {
        seen = nullptr;
        WinsimTest::TearDown();
    }

    static INT_PTR Run(LPARAM param = 0)
    {
        // The param arrives as the lParam of WM_INITDIALOG. The result is the value given to
        // EndDialog, or -1 when no dialog could be made.
        return DialogBoxParamA(NULL, MAKEINTRESOURCEA(101), NULL, RecordingProc, param);
    }
    static winsim::UserStep Check(std::function<void(HWND)> look) { return winsim::Look(std::move(look)); }

    Seen seen_;
};

TEST_F(DialogTest, TheTemplateBecomesTheDialogAndItsControlsInTabOrder)
{
    struct Expected {
        int id;
        const char* className;
        const char* text;
        DWORD style;
        short x, y, cx, cy;
    };
    // The rows stand in the order of the template, which is the tab order, and are compared by
    // position. A control added to or moved in the template needs the same change here.
    const Expected expected[] = {
        {IDOK, "BUTTON", u8"次へ", 0x50010001, 279, 200, 50, 14},
        {IDCANCEL, "BUTTON", u8"中止", 0x50010000, 336, 200, 50, 14},
        {4, "BUTTON", u8"戻る", 0x50010000, 227, 200, 50, 14},
        {1004, "STATIC", "SETUP.BMP", 0x5000000E, 8, 8, 13, 13},
        {1001, "STATIC", "Info", 0x50020000, 211, 20, 168, 33},
        {1009, "STATIC", "Info2", 0x40020000, 211, 53, 168, 33},
        {1002, "EDIT", "", 0x40810080, 217, 90, 156, 12},
        {1003, "BUTTON", u8"参照", 0x40010000, 318, 106, 50, 14},
        {1005, "BUTTON", "Select0", 0x40032009, 220, 78, 160, 18},
        {1006, "BUTTON", "Select1", 0x40002009, 220, 103, 160, 18},
        {1007, "BUTTON", "Select2", 0x40002009, 220, 128, 160, 18},
        {1008, "BUTTON", "Check1", 0x40032003, 220, 114, 160, 18},
    };
    winsim::ScriptUser({Check([&](HWND dialog) {
                            EXPECT_TRUE(IsWindowVisible(dialog)) << "shown once the loop runs";
                            std::vector<winsim::ControlState> controls = winsim::Controls(dialog);
                            // Guards the index into the expected rows. A failure leaves only this
                            // step, so the click that follows still closes the dialog.
                            ASSERT_EQ(controls.size(), std::size(expected));
                            for (size_t i = 0; i < controls.size(); ++i) {
                                const winsim::ControlState& c = controls[i];
                                const Expected& e = expected[i];
                                EXPECT_EQ(c.id, e.id) << "control " << i;
                                EXPECT_EQ(c.className, e.className) << e.id;
                                EXPECT_EQ(winsim::ToUtf8(c.text), e.text) << e.id;
                                EXPECT_EQ(c.style, e.style) << e.id;
                                // Visibility follows from the style's WS_VISIBLE bit, 0x10000000:
                                // 0x50010001 has it, so the first button shows, while 0x40020000
                                // lacks it and Info2 stays hidden.
                                EXPECT_EQ(c.visible, (e.style & WS_VISIBLE) != 0) << e.id;
                                EXPECT_TRUE(c.enabled) << e.id;
                                EXPECT_EQ(c.check, BST_UNCHECKED) << e.id;
                                EXPECT_EQ(c.focused, e.id == IDOK) << e.id << ": the first tab stop has the focus";
                                EXPECT_EQ(std::vector<short>({c.x, c.y, c.cx, c.cy}),
                                          std::vector<short>({e.x, e.y, e.cx, e.cy})) << e.id;
                            }
                        }),
                        winsim::Click(IDCANCEL)});
    EXPECT_EQ(Run(7), -1);
    EXPECT_EQ(seen_.initParam, 7);
    EXPECT_FALSE(seen_.visibleAtInit) << "WM_INITDIALOG comes before the dialog is shown";
    // The record is still there after the dialog is gone, so its caption, font and window handle
    // can be checked here; the assertion keeps the index below valid.
    ASSERT_EQ(winsim::Dialogs().size(), 1u);
    const winsim::DialogRecord& record = winsim::Dialogs()[0];
    EXPECT_EQ(seen_.initFocus, IDOK) << "WM_INITDIALOG names the first tab stop";
    EXPECT_EQ(record.caption, "SETUP");
    EXPECT_EQ(winsim::ToUtf8(record.typeface), u8"ＭＳ Ｐゴシック");
    EXPECT_EQ(record.pointSize, 11);
    EXPECT_TRUE(record.ended);
    EXPECT_FALSE(IsWindow(record.window)) << "the dialog is destroyed when its loop ends";
    // Nothing left over means that both steps really ran.
    EXPECT_EQ(winsim::UserStepsLeft(), 0u);
}

TEST_F(DialogTest, TheUsersHandsAndWhatTheControlsTellTheDialog)
{
    // In code page 932 the three characters take two bytes each: 3 + 3 * 2 = 9. A limit of 5
    // leaves room for the three bytes of the drive and one character.
    const char* const kLong = "C:\\あいう";  // 9 bytes; a limit of 5 keeps "C:\\あ"
    winsim::ScriptUser({
        winsim::Click(1003),  // hidden: nothing
        Check([](HWND dialog) {
            // The template hides these controls, and a hidden one takes no click, as the first
            // step shows; they must be visible before the steps below can work on them.
            for (int id : {1002, 1003, 1005, 1006, 1007, 1008}) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
            EnableWindow(GetDlgItem(dialog, 4), FALSE);
        }),
        winsim::Click(4),     // disabled: nothing
        winsim::Click(1008), winsim::Click(1008), winsim::Click(1008),
        winsim::Click(1006), winsim::Click(1005),
        winsim::Type(1002, "D:\\Games"),
        Check([&](HWND dialog) {
            // Each click turns the box over: on, off, on. Of the two radio buttons the one clicked
            // last, 1005, wins and clears 1006.
            EXPECT_EQ(winsim::Control(dialog, 1008).check, BST_CHECKED) << "ticked three times";
            EXPECT_EQ(winsim::Control(dialog, 1005).check, BST_CHECKED);
            EXPECT_EQ(winsim::Control(dialog, 1006).check, BST_UNCHECKED) << "the group's other radio button";
            EXPECT_EQ(winsim::Control(dialog, 1002).text, "D:\\Games");
            EXPECT_TRUE(winsim::Control(dialog, 1002).focused);
            // Set only after the first typing, so that "D:\Games", 8 bytes long, went in whole and
            // just the next typing meets the limit.
            SendDlgItemMessageA(dialog, 1002, EM_LIMITTEXT, 5, 0);
        }),
        winsim::Type(1002, kLong),
        Check([&](HWND dialog) {
            EXPECT_EQ(winsim::Control(dialog, 1002).text, "C:\\\x82\xA0") << "cut at the limit, never inside a character";
            SetDlgItemTextA(dialog, 1002, kLong);  // the program's text is not limited
            char text[260];
            EXPECT_EQ(GetDlgItemTextA(dialog, 1002, text, sizeof text), 9u);
            EXPECT_STREQ(text, kLong);
            // A buffer of 5 holds 4 bytes and the terminating zero. After the 3 bytes of the drive
            // a two-byte character no longer fits, so 3 is returned, not 4.
            EXPECT_EQ(GetDlgItemTextA(dialog, 1002, text, 5), 3u) << "a full character or none";
            SendDlgItemMessageA(dialog, 1002, EM_SETSEL, 0, 0x7FFF);
            EXPECT_EQ(winsim::Control(dialog, 1002).selectionEnd, 9u) << "a selection ends at the text's end";
            SetDlgItemTextA(dialog, 1001, "info");  // a static tells nobody
            // Checks 1007 and clears the others from 1005 to 1007, among them 1005, which was
            // clicked above. Neither this nor CheckDlgButton sends the dialog a WM_COMMAND.
            CheckRadioButton(dialog, 1005, 1007, 1007);
            CheckDlgButton(dialog, 1008, static_cast<UINT>(-1));
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1008), static_cast<UINT>(BST_CHECKED)) << "any number checks a box";
            EXPECT_EQ(winsim::Control(dialog, 1005).check, BST_UNCHECKED);
            EXPECT_EQ(winsim::Control(dialog, 1007).check, BST_CHECKED);
            // The edit has had the focus since it was typed into, so hiding it also brings the
            // EN_KILLFOCUS at the end of the expected list.
            ShowWindow(GetDlgItem(dialog, 1002), SW_HIDE);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK)) << "a hidden control gives the focus to its dialog, "
                                                                "which hands it to its first tab stop";
        }),
        winsim::Click(IDCANCEL),
    });
    Run();
    // Three clicks on the check box and two on the radio buttons come first. The edit then reports
    // the focus once and three changes: two typings and SetDlgItemTextA. Hiding it gives 512, and
    // Cancel closes the list. The clicks on the hidden and the disabled button leave no entry.
    const std::vector<std::string> commands = {"1008 0",   "1008 0",   "1008 0",   "1006 0",   "1005 0",  "1002 256",
                                               "1002 768", "1002 768", "1002 768", "1002 512", "2 0"};
    EXPECT_EQ(seen_.commands, commands) << "BN_CLICKED 0, EN_CHANGE 768 for typing and for the program's text, "
                                           "EN_SETFOCUS 256 and EN_KILLFOCUS 512 as the edit gains and loses the focus";
}

TEST_F(DialogTest, PostedMessagesComeBeforeTheUsersNextStep)
{
    winsim::ScriptUser({Check([](HWND dialog) {
                            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
                            // IDCANCEL alone is a whole wParam: its high word is 0, which is
                            // BN_CLICKED, so the procedure takes it for a click on Cancel.
                            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                        }),
                        Check([](HWND) { ADD_FAILURE() << "the posted Cancel ended the dialog first"; })});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(seen_.commands, (std::vector<std::string>{"1003 0", "2 0"}));
    // The second step was never taken, as the loop ended while handling the posted messages.
    EXPECT_EQ(winsim::UserStepsLeft(), 1u);
}

TEST_F(DialogTest, AScriptThatEndsOrMissesItsWindowFailsWithWhatTheDialogShows)
{
    // No script is given at all, so the loop runs out of steps at once. The exception is caught by
    // hand because its text is checked, not only its type.
    try {
        Run();
        FAIL() << "the loop waited for a user who had nothing more to do";
    } catch (const winsim::ScriptError& error) {
        std::string text = error.what();
        EXPECT_NE(text.find("has ended while the dialog is open"), std::string::npos) << text;
        // The message lists a control by its id, class and text, here that of the visible IDOK
        // button.
        EXPECT_NE(text.find(u8"1 BUTTON \"次へ\""), std::string::npos) << text;
        EXPECT_EQ(text.find("Select0"), std::string::npos) << "hidden controls are not listed: " << text;
    }

}

struct MisplacedStepRow {
    const char* name;
    winsim::UserStep step;
};

// GoogleTest finds this by the type's namespace and prints a failing row by its name instead of
// its raw bytes.
void PrintTo(const MisplacedStepRow& row, std::ostream* out) { *out << row.name; }

// Each step answers a window that nobody opened: the dialog is up, but no message box and no
// folder browser.
const MisplacedStepRow kMisplacedSteps[] = {
    {"AnswerWithNoBoxOpen", winsim::Answer(IDOK)},
    {"PickWithNoFolderBrowserOpen", winsim::PickFolder("C:\\WINDOWS")},
};

// Inherits the fixture's SetUp, so these rows too are skipped when there is no resource file.
class MisplacedStepTest : public DialogTest, public ::testing::WithParamInterface<MisplacedStepRow> {};

TEST_P(MisplacedStepTest, FailsTheScript)
{
    winsim::ScriptUser({GetParam().step});
    // The exception passes out through DialogBoxParamA to the caller of Run, so a misplaced step
    // can't go unnoticed.
    EXPECT_THROW(Run(), winsim::ScriptError);
}

INSTANTIATE_TEST_SUITE_P(Steps, MisplacedStepTest, ::testing::ValuesIn(kMisplacedSteps), RowName());

TEST_F(DialogTest, EndDialogDuringInitEndsWithoutTheUserAndAMissingTemplateGivesMinusOne)
{
    // No steps are scripted: had the loop asked for one, Run would have thrown a ScriptError
    // instead of returning 42.
    seen_.endAtInit = true;
    EXPECT_EQ(Run(), 42);
    EXPECT_FALSE(IsWindow(winsim::Dialogs().at(0).window));

    // No template 555 is in the resources, so the start fails and the last error tells why. The -1
    // alone could also come from a Cancel.
    EXPECT_EQ(DialogBoxParamA(NULL, MAKEINTRESOURCEA(555), NULL, RecordingProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    winsim::FailCall("DialogBoxParamA", 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(Run(), -1);
    // Of the three starts only the first, which gave 42, left a record.
    EXPECT_EQ(winsim::Dialogs().size(), 1u) << "a failed start makes no dialog";
}

// Nonzero gives the focus to the control WM_INITDIALOG named; 0 leaves it where the procedure
// put it, and the dialog gives it to that control when nobody did.
struct InitFocusRow {
    const char* name;
    INT_PTR result;
    // focusAtInit is the control the procedure focuses itself, 0 for none; focused is the control
    // that must have the focus once the loop runs.
    int focusAtInit, focused;
};

void PrintTo(const InitFocusRow& row, std::ostream* out) { *out << row.name; }

// The last two rows differ only in the result: the procedure focuses control 4 in both, TRUE then
// moves the focus to IDOK and FALSE leaves it on 4.
const InitFocusRow kInitFocus[] = {
    {"TrueAndNobodysFocus", TRUE, 0, IDOK},
    {"FalseAndNobodysFocus", FALSE, 0, IDOK},
    {"TrueOverTheProceduresFocus", TRUE, 4, IDOK},
    {"FalseKeepsTheProceduresFocus", FALSE, 4, 4},
};

class InitFocusTest : public DialogTest, public ::testing::WithParamInterface<InitFocusRow> {};

TEST_P(InitFocusTest, DependsOnWhatTheProcedureReturned)
{
    const InitFocusRow& c = GetParam();
    // Both values must be in place before Run, as WM_INITDIALOG is handled before the first user
    // step.
    seen_.initResult = c.result;
    seen_.focusAtInit = c.focusAtInit;
    winsim::ScriptUser({Check([&](HWND dialog) {
                            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.focused));
                            // The focus goes to no window at all here, unlike when a control is
                            // hidden. The click on Cancel below works all the same.
                            EnableWindow(GetFocus(), FALSE);
                            EXPECT_EQ(GetFocus(), nullptr) << "a disabled control loses the focus";
                        }),
                        winsim::Click(IDCANCEL)});
    Run();
}

INSTANTIATE_TEST_SUITE_P(Results, InitFocusTest, ::testing::ValuesIn(kInitFocus), RowName());

TEST_F(DialogTest, StepsBeforeAnAnswerActOnTheDialogWhileTheBoxIsOpen)
{
    // True just while MessageBoxA is on the stack, so the later steps can tell which loop runs
    // them.
    bool inBox = false;
    winsim::ScriptUser({
        Check([&](HWND dialog) {
            // Posted, not sent, so it waits in the queue until the box's own loop fetches it and
            // hands it to the dialog.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
            inBox = true;
            // This step doesn't return until the answer below is reached; the steps in between are
            // run by the box's loop, nested in this one.
            EXPECT_EQ(MessageBoxA(dialog, "question", "caption", MB_YESNO), IDNO);
            inBox = false;
        }),
        Check([&](HWND) { EXPECT_TRUE(inBox) << "this step runs with the box open"; }),
        winsim::Click(1008),  // hidden: the box's loop still runs it, to no effect
        Check([&](HWND dialog) {
            seen_.busy = true;
            // MouseOver brings WM_SETCURSOR to the dialog's procedure even under the open box.
            // With busy set the procedure shows the wait cursor; without it the default handling
            // puts the arrow back.
            EXPECT_EQ(winsim::MouseOver(dialog), LoadCursorA(NULL, IDC_WAIT));
            seen_.busy = false;
            EXPECT_EQ(winsim::MouseOver(dialog), LoadCursorA(NULL, IDC_ARROW)) << "the dialog's default cursor";
        }),
        winsim::Answer(IDNO),
        Check([&](HWND) { EXPECT_FALSE(inBox); }),
        winsim::Click(IDCANCEL),
    });
    Run();
    EXPECT_EQ(seen_.commands, (std::vector<std::string>{"1001 0", "2 0"})) << "the posted message came in the box's loop";
    ASSERT_EQ(winsim::MessageBoxes().size(), 1u);
    EXPECT_EQ(winsim::MessageBoxes()[0].answer, IDNO);

}

TEST_F(DialogTest, ARuleAnswersABoxWithoutTakingTheDialogsSteps)
{
    // The rule stands outside the sequence of steps: the box gets its IDOK from it at once, and
    // the click behind the check is kept for the dialog.
    winsim::ScriptUser({winsim::AnswerEveryBox([](const winsim::MessageBoxRecord&) { return IDOK; }),
                        Check([](HWND dialog) { EXPECT_EQ(MessageBoxA(dialog, "q", "c", MB_OKCANCEL), IDOK); }),
                        winsim::Click(IDCANCEL)});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(seen_.commands, std::vector<std::string>{"2 0"}) << "the click came after the box, in the dialog's loop";
}

TEST_F(DialogTest, WithoutAnAnswerAheadTheScriptLeavesTheBoxAlone)
{
    // Its steps stay for the dialog, and the box, answered by nobody, fails the test.
    winsim::ScriptUser({Check([](HWND dialog) {
                            // With no answer ahead, MessageBoxA throws instead of using up the
                            // click on Cancel. The exception is caught within the step, so the
                            // dialog's loop goes on and that click then ends it.
                            EXPECT_THROW(MessageBoxA(dialog, "q", "c", MB_OKCANCEL), winsim::UnscriptedMessageBox);
                        }),
                        winsim::Click(IDCANCEL)});
    Run();
    EXPECT_EQ(seen_.commands, std::vector<std::string>{"2 0"});
}

TEST_F(DialogTest, TheScreenShowsWhatWasDrawnWhenTheThreadLastLookedAtItsQueue)
{
    // Looks at the queue without taking anything out. That look is what brings finished drawing to
    // the screen, so each change below is checked before and after it.
    auto peek = [] {
        MSG message;
        PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE | PM_QS_PAINT);
    };
    winsim::ScriptUser({
        Check([&](HWND dialog) {
            EXPECT_EQ(winsim::OnScreen(dialog, 1001).text, "Info") << "painted when the loop first ran";
            SetDlgItemTextA(dialog, 1001, "busy");
            // No update area is pending, so the new text is already drawn; the next line shows
            // that drawn and on the screen are two things.
            EXPECT_FALSE(GetUpdateRect(GetDlgItem(dialog, 1001), NULL, FALSE)) << "a static draws itself at once";
            EXPECT_EQ(winsim::OnScreen(dialog, 1001).text, "Info") << "but the screen has not been told";
            peek();
            EXPECT_EQ(winsim::OnScreen(dialog, 1001).text, "busy");
            ShowWindow(GetDlgItem(dialog, 1002), SW_SHOW);
            peek();
            EXPECT_FALSE(winsim::OnScreen(dialog, 1002).shown) << "a control shown waits for WM_PAINT";
            // Paints the dialog and its children now, without waiting for the loop. The peek after
            // it is still needed before the screen shows the edit.
            RedrawWindow(dialog, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
            peek();
            EXPECT_TRUE(winsim::OnScreen(dialog, 1002).shown);
            ShowWindow(GetDlgItem(dialog, 1002), SW_HIDE);
            peek();
            // Hiding doesn't wipe the picture: the edit stays on the screen until its dialog
            // paints over the place, which the loop does before it runs the next step.
            EXPECT_TRUE(winsim::OnScreen(dialog, 1002).shown) << "until the dialog repaints where it was";
        }),
        Check([](HWND dialog) { EXPECT_FALSE(winsim::OnScreen(dialog, 1002).shown) << "the loop painted the dialog"; }),
        winsim::Click(IDCANCEL),
    });
    Run();
}

// The folder browser as the program opens it, over the dialog; the picked folder's path or
// "cancelled" goes to paths.
class FolderBrowserTest : public DialogTest {
protected:
    // Makes a step that opens the browser and blocks in it until the script picks or cancels, so a
    // PickFolder or CancelBrowser has to follow it in the script.
    winsim::UserStep Browse()
    {
        return winsim::Look([this](HWND dialog) {
            char display[MAX_PATH], path[MAX_PATH];
            BROWSEINFOA info;
            // Zeroing leaves the root and the callback null, which the test sees as rootGiven and
            // callbackGiven being false.
            memset(&info, 0, sizeof info);
            info.hwndOwner = dialog;
            info.pszDisplayName = display;
            info.lpszTitle = "title";
            info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
            PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
            // A cancelled browser returns no id list, so there is nothing to turn into a path and
            // nothing to free.
            if (list == nullptr) {
                paths.push_back("cancelled");
                return;
            }
            EXPECT_TRUE(SHGetPathFromIDListA(list, path));
            paths.push_back(std::string(path) + "|" + display);
            // Exactly one list is alive here: the one just returned.
            EXPECT_EQ(winsim::LiveShellIdLists(), 1);
            IMalloc* allocator = nullptr;
            ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
            // The caller owns the id list and must free it with the shell's allocator, then
            // release the allocator itself. Leaving out either call would make one of the counts
            // checked after Run nonzero.
            allocator->Free(list);
            allocator->Release();
        });
    }
    std::vector<std::string> paths;
};

TEST_F(FolderBrowserTest, TakesThePickOrTheCancelFromTheScript)
{
    winsim::AddDrive('D', DRIVE_FIXED, Folder("d"));
    Put("D:\\Games\\keep.txt", "x");
    // Each Browse is followed by the step that ends it, and the last click closes the dialog once
    // both browsers are gone.
    winsim::ScriptUser({Browse(), winsim::PickFolder("d:\\games\\"), Browse(), winsim::CancelBrowser(),
                        winsim::Click(IDCANCEL)});
    Run();
    // The picked "d:\games\" comes back with a capital drive letter and no backslash at the end,
    // while the folder keeps the spelling of the pick, not that of "Games" on the drive. The
    // display name is the last part alone.
    EXPECT_EQ(paths, (std::vector<std::string>{"D:\\games|games", "cancelled"}));
    EXPECT_EQ(winsim::LiveShellIdLists(), 0);
    EXPECT_EQ(winsim::ShellAllocatorReferences(), 0);
    ASSERT_EQ(winsim::FolderBrowsers().size(), 2u);
    const winsim::FolderBrowserRecord& first = winsim::FolderBrowsers()[0];
    EXPECT_EQ(first.owner, winsim::Dialogs().at(0).window);
    EXPECT_EQ(first.title, "title");
    // The two flags set in Browse, 1 and 2, together.
    EXPECT_EQ(first.flags, 3u);
    EXPECT_FALSE(first.rootGiven);
    EXPECT_FALSE(first.callbackGiven);
    EXPECT_EQ(winsim::FolderBrowsers()[1].picked, "");
}

TEST_F(FolderBrowserTest, AFolderThatIsNotThereCannotBePicked)
{
    winsim::ScriptUser({Browse(), winsim::PickFolder("C:\\nowhere")});
    // The pick itself is refused with a different exception from the one for a misplaced step,
    // since a browser is open and only the folder is wrong.
    EXPECT_THROW(Run(), std::invalid_argument);
}

TEST_F(FolderBrowserTest, ABrowserTheScriptDoesNotAnswerFails)
{
    winsim::ScriptUser({Browse(), winsim::Click(IDCANCEL)});
    // A click is no answer to a browser, and nothing within the step catches the exception, so it
    // ends Run.
    EXPECT_THROW(Run(), winsim::ScriptError);
}

}  // namespace
