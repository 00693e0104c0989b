// The dialog manager's cases of the conformance probe: which window decides the cursor over a
// control, what a dialog procedure's result means to the sender, where the keyboard focus goes
// when the control holding it is disabled or hidden, what Tab, Enter, Esc and Space do, and
// which windows wait for a repaint, and how Tab and the arrows go through a group of radio
// buttons and past a check box.
//
// A modal dialog is built from a template in memory with controls like the setup dialog's (a
// default push button first, two more push buttons, a static, an edit and a last button; for the
// radio cases the buttons, a picture static, a static, three radio buttons and a check box); its
// procedure posts itself a message from WM_INITDIALOG, runs every case in it, once the dialog
// is on the screen, and ends the dialog.
#include "platform/win32.h"

#include <string>
#include <vector>

#include "probe.h"

namespace {

const int kNext = IDOK, kCancel = IDCANCEL, kBack = 4, kInfo = 1001, kEdit = 1002, kBrowse = 1003;
const int kControls[] = {kNext, kCancel, kBack, kInfo, kEdit, kBrowse};
const int kPicture = 1004, kSelect0 = 1005, kSelect1 = 1006, kSelect2 = 1007, kCheck = 1008;
const int kRadioControls[] = {kNext, kCancel, kBack, kPicture, kInfo, kSelect0, kSelect1, kSelect2, kCheck};
const UINT kRunCases = WM_APP, kAnswerSeven = WM_APP + 1, kAnswerFive = WM_APP + 2;

// ---- the template

class TemplateWords {
public:
    void Word(WORD w) { words_.push_back(w); }
    void Dword(DWORD d)
    {
        Word(static_cast<WORD>(d & 0xFFFF));
        Word(static_cast<WORD>(d >> 16));
    }
    void Text(const wchar_t* text)
    {
        for (const wchar_t* p = text; *p; ++p) Word(static_cast<WORD>(*p));
        Word(0);
    }
    void AlignToDword()
    {
        if (words_.size() % 2) Word(0);
    }
    const WORD* Data() const { return words_.data(); }

private:
    std::vector<WORD> words_;
};

struct ItemTemplate {
    int id;
    WORD classAtom;  // 0x80 button, 0x81 edit, 0x82 static
    const wchar_t* text;
    DWORD style;
    short x, y, cx, cy;
};

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const ItemTemplate kItems[] = {
    {kNext, 0x80, L"Next", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 279, 200, 50, 14},
    {kCancel, 0x80, L"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 336, 200, 50, 14},
    {kBack, 0x80, L"Back", kChild | WS_TABSTOP | BS_PUSHBUTTON, 227, 200, 50, 14},
    {kInfo, 0x82, L"Info", kChild | WS_GROUP | SS_LEFT, 211, 20, 168, 33},
    {kEdit, 0x81, L"", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 217, 90, 156, 12},
    {kBrowse, 0x80, L"Browse", kChild | WS_TABSTOP | BS_PUSHBUTTON, 318, 106, 50, 14},
};
// The setup dialog's type page: the radio buttons one group, whose first has the tab stop, the
// check box the next group with a tab stop of its own (the push buttons and the picture belong to
// it, up to the Info line's group).
const ItemTemplate kRadioItems[] = {
    {kNext, 0x80, L"Next", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 279, 200, 50, 14},
    {kCancel, 0x80, L"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 336, 200, 50, 14},
    {kBack, 0x80, L"Back", kChild | WS_TABSTOP | BS_PUSHBUTTON, 227, 200, 50, 14},
    {kPicture, 0x82, L"Picture", kChild | SS_LEFT, 8, 8, 100, 100},
    {kInfo, 0x82, L"Info", kChild | WS_GROUP | SS_LEFT, 211, 20, 168, 33},
    {kSelect0, 0x80, L"Select0", kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 220, 78, 160, 18},
    {kSelect1, 0x80, L"Select1", kChild | BS_AUTORADIOBUTTON, 220, 103, 160, 18},
    {kSelect2, 0x80, L"Select2", kChild | BS_AUTORADIOBUTTON, 220, 128, 160, 18},
    {kCheck, 0x80, L"Check1", kChild | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 220, 150, 160, 18},
};

template <size_t kCount>
TemplateWords BuildTemplate(const ItemTemplate (&items)[kCount])
{
    TemplateWords t;
    t.Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    t.Dword(0);
    t.Word(static_cast<WORD>(kCount));
    for (short v : {20, 20, 394, 222}) t.Word(static_cast<WORD>(v));
    t.Word(0);  // no menu
    t.Word(0);  // the dialog class
    t.Text(L"probe dialog");
    for (const ItemTemplate& item : items) {
        t.AlignToDword();
        t.Dword(item.style);
        t.Dword(0);
        for (short v : {item.x, item.y, item.cx, item.cy}) t.Word(static_cast<WORD>(v));
        t.Word(static_cast<WORD>(item.id));
        t.Word(0xFFFF);
        t.Word(item.classAtom);
        t.Text(item.text);
        t.Word(0);  // no creation data
    }
    return t;
}

// ---- the dialog procedure

// What the procedure does with WM_SETCURSOR.
enum CursorAnswer {
    kLeave,           // returns FALSE
    kWaitReturnTrue,  // sets the wait cursor and returns TRUE
    kWaitWithResult,  // the same, with DWLP_MSGRESULT set to TRUE first
    kReturnTrueOnly,  // returns TRUE, nothing else
};

CursorAnswer Answer = kLeave;
std::string Seen;  // what the procedure was told since the case began
// What the procedure was told, for a case's line.
std::string Saw() { return " procedure saw" + (Seen.empty() ? std::string(" nothing") : Seen); }

void (*Cases)(HWND dialog) = nullptr;

std::string ControlName(HWND dialog, HWND window)
{
    if (window == NULL) return "none";
    if (window == dialog) return "dialog";
    for (int id : kRadioControls)
        if (GetDlgItem(dialog, id) == window) return std::to_string(id);
    for (int id : kControls)
        if (GetDlgItem(dialog, id) == window) return std::to_string(id);
    return "other";
}

INT_PTR CALLBACK ProbeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        PostMessageA(dialog, kRunCases, 0, 0);
        return TRUE;  // the focus goes to the first tab stop
    case kRunCases:
        Cases(dialog);
        EndDialog(dialog, 1);
        return TRUE;
    case kAnswerSeven: SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 7); return TRUE;
    case kAnswerFive: return 5;
    case WM_SETCURSOR:
        Seen += " setcursor:" + ControlName(dialog, reinterpret_cast<HWND>(wParam));
        switch (Answer) {
        case kLeave: return FALSE;
        case kReturnTrueOnly: return TRUE;
        case kWaitWithResult: SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE); [[fallthrough]];
        case kWaitReturnTrue: SetCursor(LoadCursorA(NULL, IDC_WAIT)); return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        Seen += " command:" + std::to_string(LOWORD(wParam));
        if (HIWORD(wParam) != 0) Seen += "/" + std::to_string(HIWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

// ---- what a case shows

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::string CursorName(HCURSOR cursor)
{
    if (cursor == NULL) return "none";
    if (cursor == LoadCursorA(NULL, IDC_ARROW)) return "arrow";
    if (cursor == LoadCursorA(NULL, IDC_IBEAM)) return "ibeam";
    if (cursor == LoadCursorA(NULL, IDC_WAIT)) return "wait";
    return "other";
}

std::string Focus(HWND dialog) { return "focus=" + ControlName(dialog, GetFocus()); }

// The push buttons drawn as the default one, and the dialog's default id.
std::string Defaults(HWND dialog)
{
    std::string text = " default-style=";
    bool any = false;
    for (int id : {kNext, kCancel, kBack, kBrowse}) {
        LONG_PTR style = GetWindowLongPtrA(GetDlgItem(dialog, id), GWL_STYLE);
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            text += (any ? "," : "") + std::to_string(id);
            any = true;
        }
    }
    if (!any) text += "none";
    LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return text + " defid=" + (HIWORD(defId) == DC_HASDEFID ? std::to_string(LOWORD(defId)) : std::string("none"));
}

std::string Selection(HWND dialog)
{
    DWORD start = 0, end = 0;
    SendDlgItemMessageA(dialog, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return " selection=" + std::to_string(start) + "-" + std::to_string(end);
}

// The dialog manager's own focus move to a control: WM_NEXTDLGCTL with the control's handle.
void NextDlgCtl(HWND dialog, int id)
{
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dialog, id)), TRUE);
}

// Every control shown and enabled, the edit holding "abc" with the caret after "a", the focus
// on Next by the dialog manager's own call, and the procedure leaving the cursor alone.
void Restore(HWND dialog)
{
    for (int id : kControls) {
        ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
        EnableWindow(GetDlgItem(dialog, id), TRUE);
    }
    SetDlgItemTextA(dialog, kEdit, "abc");
    NextDlgCtl(dialog, kNext);
    SendDlgItemMessageA(dialog, kEdit, EM_SETSEL, 1, 1);
    Answer = kLeave;
    Seen.clear();
}

// ---- cursors

// The mouse over a window as the system shows it: WM_SETCURSOR sent to that window (0: the
// dialog), naming it, for the client area and a mouse move.
void Hover(HWND dialog, const std::string& name, CursorAnswer answer, int id)
{
    HWND target = id ? GetDlgItem(dialog, id) : dialog;
    Answer = answer;
    Seen.clear();
    SetCursor(NULL);
    LRESULT result = SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    Line("dialog.setcursor." + name, "over " + ControlName(dialog, target) + " -> " + std::to_string(result) +
                                         Saw() + " cursor=" + CursorName(GetCursor()));
}

void CursorCases(HWND dialog)
{
    Restore(dialog);
    Hover(dialog, "leave.button", kLeave, kNext);
    Hover(dialog, "leave.edit", kLeave, kEdit);
    Hover(dialog, "leave.dialog", kLeave, 0);
    Hover(dialog, "wait.button", kWaitReturnTrue, kBack);
    Hover(dialog, "wait.edit", kWaitReturnTrue, kEdit);
    Hover(dialog, "wait.dialog", kWaitReturnTrue, 0);
    Hover(dialog, "waitresult.button", kWaitWithResult, kBack);
    Hover(dialog, "waitresult.edit", kWaitWithResult, kEdit);
    Hover(dialog, "waitresult.dialog", kWaitWithResult, 0);
    // DWLP_MSGRESULT is TRUE from the case before: does a later TRUE hand it on again?
    Hover(dialog, "trueonly.after-result", kReturnTrueOnly, kBack);
    LONG_PTR before = SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
    Hover(dialog, "trueonly.after-zero", kReturnTrueOnly, kBack);
    Line("dialog.msgresult.set", "SetWindowLongPtrA gave the earlier value " + std::to_string(before) +
                                     ", reads " + std::to_string(GetWindowLongPtrA(dialog, DWLP_MSGRESULT)));
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
    LRESULT seven = SendMessageA(dialog, kAnswerSeven, 0, 0);
    LRESULT five = SendMessageA(dialog, kAnswerFive, 0, 0);
    Line("dialog.msgresult.other", "a message answered with DWLP_MSGRESULT 7 -> " + std::to_string(seven) +
                                       ", then one the procedure returns 5 for -> " + std::to_string(five));
}

// ---- focus

// What the focus and key cases do before they look: the focus given by SetFocus or by the
// dialog manager, a button disabled first.
void FocusEdit(HWND dialog) { SetFocus(Item(dialog, kEdit)); }
void FocusBack(HWND dialog) { SetFocus(Item(dialog, kBack)); }
void NextDlgCtlBack(HWND dialog) { NextDlgCtl(dialog, kBack); }
// Back has taken the default look from Next; then the edit gets the focus by SetFocus.
void NextDlgCtlBackThenFocusEdit(HWND dialog)
{
    NextDlgCtlBack(dialog);
    FocusEdit(dialog);
}
template <int kDisabled>
void DisableThenFocusEdit(HWND dialog)
{
    EnableWindow(Item(dialog, kDisabled), FALSE);
    FocusEdit(dialog);
}

void FocusCase(HWND dialog, const std::string& name, void (*act)(HWND dialog))
{
    Restore(dialog);
    act(dialog);
    Line("dialog.focus." + name, Focus(dialog) + Defaults(dialog) + Saw());
}

void FocusCases(HWND dialog)
{
    FocusCase(dialog, "initial", [](HWND) {});
    FocusCase(dialog, "disable-focused-back", [](HWND d) {
        SetFocus(Item(d, kBack));
        EnableWindow(Item(d, kBack), FALSE);
    });
    FocusCase(dialog, "disable-focused-next", [](HWND d) { EnableWindow(Item(d, kNext), FALSE); });
    FocusCase(dialog, "hide-focused-edit", [](HWND d) {
        FocusEdit(d);
        ShowWindow(Item(d, kEdit), SW_HIDE);
    });
    FocusCase(dialog, "hide-focused-edit-next-off", [](HWND d) {
        DisableThenFocusEdit<kNext>(d);
        ShowWindow(Item(d, kEdit), SW_HIDE);
    });
    FocusCase(dialog, "hide-focused-browse", [](HWND d) {
        SetFocus(Item(d, kBrowse));
        ShowWindow(Item(d, kBrowse), SW_HIDE);
    });
    FocusCase(dialog, "setfocus-back", FocusBack);
    FocusCase(dialog, "nextdlgctl-back", NextDlgCtlBack);
    FocusCase(dialog, "bmclick-back", [](HWND d) { SendMessageA(Item(d, kBack), BM_CLICK, 0, 0); });
    FocusCase(dialog, "nextdlgctl-back-then-setfocus-edit", NextDlgCtlBackThenFocusEdit);
    Restore(dialog);
    FocusEdit(dialog);
    Line("dialog.focus.setfocus-edit", Focus(dialog) + Selection(dialog) + " procedure saw" + Seen);
    Restore(dialog);
    NextDlgCtl(dialog, kEdit);
    Line("dialog.focus.nextdlgctl-edit", Focus(dialog) + Selection(dialog) + Defaults(dialog));
}

// ---- keys

// A key pressed and released, as the modal loop hands it to IsDialogMessageA: to the window
// with the focus, or, with none, to the active window as a system key.
void Press(HWND dialog, WPARAM key)
{
    HWND focus = GetFocus();
    MSG msg = {};
    msg.hwnd = focus ? focus : dialog;
    msg.wParam = key;
    msg.message = focus ? WM_KEYDOWN : WM_SYSKEYDOWN;
    msg.lParam = 1;
    IsDialogMessageA(dialog, &msg);
    msg.message = focus ? WM_KEYUP : WM_SYSKEYUP;
    msg.lParam = static_cast<LPARAM>(0xC0000001u);
    IsDialogMessageA(dialog, &msg);
}

const char* KeyName(WPARAM key)
{
    switch (key) {
    case VK_TAB: return "tab";
    case VK_RETURN: return "enter";
    case VK_ESCAPE: return "escape";
    case VK_SPACE: return "space";
    case VK_UP: return "up";
    case VK_DOWN: return "down";
    case VK_LEFT: return "left";
    case VK_RIGHT: return "right";
    default: return "?";
    }
}

void KeyCase(HWND dialog, const std::string& name, void (*setUp)(HWND dialog), std::vector<WPARAM> keys)
{
    Restore(dialog);
    if (setUp) setUp(dialog);
    std::string before = ControlName(dialog, GetFocus()), pressed;
    Seen.clear();
    for (WPARAM key : keys) {
        Press(dialog, key);
        pressed += std::string(pressed.empty() ? "" : ",") + KeyName(key);
    }
    Line("dialog.key." + name, pressed + " from " + before + " -> " + Focus(dialog) + Saw() + Defaults(dialog));
}

void KeyCases(HWND dialog)
{
    KeyCase(dialog, "tab", nullptr, {VK_TAB});
    KeyCase(dialog, "tab-tab", nullptr, {VK_TAB, VK_TAB});
    KeyCase(dialog, "tab-skips-disabled", [](HWND d) { EnableWindow(Item(d, kCancel), FALSE); }, {VK_TAB});
    KeyCase(dialog, "tab-skips-hidden", [](HWND d) { ShowWindow(Item(d, kCancel), SW_HIDE); }, {VK_TAB});
    KeyCase(dialog, "tab-wraps", [](HWND d) { SetFocus(Item(d, kBrowse)); }, {VK_TAB});
    KeyCase(dialog, "enter-on-next", nullptr, {VK_RETURN});
    KeyCase(dialog, "enter-on-back-setfocus", FocusBack, {VK_RETURN});
    KeyCase(dialog, "enter-on-back-nextdlgctl", NextDlgCtlBack, {VK_RETURN});
    KeyCase(dialog, "tab-tab-enter", nullptr, {VK_TAB, VK_TAB, VK_RETURN});
    KeyCase(dialog, "enter-in-edit", FocusEdit, {VK_RETURN});
    KeyCase(dialog, "enter-in-edit-next-off", DisableThenFocusEdit<kNext>, {VK_RETURN});
    KeyCase(dialog, "escape-in-edit", FocusEdit, {VK_ESCAPE});
    KeyCase(dialog, "escape-cancel-off", DisableThenFocusEdit<kCancel>, {VK_ESCAPE});
    KeyCase(dialog, "space-on-back-setfocus", FocusBack, {VK_SPACE});
    KeyCase(dialog, "space-on-next", nullptr, {VK_SPACE});
    KeyCase(dialog, "tab-from-edit", FocusEdit, {VK_TAB});
    KeyCase(dialog, "enter-in-edit-after-back-took-the-default", NextDlgCtlBackThenFocusEdit, {VK_RETURN});
    KeyCase(dialog, "down-in-edit", FocusEdit, {VK_DOWN});
    KeyCase(dialog, "right-from-next", nullptr, {VK_RIGHT});
    KeyCase(dialog, "up-from-next", nullptr, {VK_UP});
    KeyCase(dialog, "tab-to-edit", FocusBack, {VK_TAB});
    Line("dialog.key.tab-to-edit.selection", Selection(dialog));
    for (WPARAM key : {VK_TAB, VK_RETURN, VK_SPACE, VK_ESCAPE})
        KeyCase(dialog, std::string("no-focus.") + KeyName(key), [](HWND) { SetFocus(NULL); }, {key});
}

// ---- painting

// The windows whose update region is not empty: they wait for a repaint.
std::string Waiting(HWND dialog)
{
    std::string text = "waiting:";
    if (GetUpdateRect(dialog, NULL, FALSE)) text += " dialog";
    for (int id : kControls)
        if (GetUpdateRect(Item(dialog, id), NULL, FALSE)) text += " " + std::to_string(id);
    return text == "waiting:" ? "waiting: none" : text;
}

void RedrawAll(HWND dialog) { RedrawWindow(dialog, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN); }

void PaintCase(HWND dialog, const std::string& name, void (*act)(HWND dialog))
{
    act(dialog);
    Line("dialog.paint." + name, Waiting(dialog));
}

void PaintCases(HWND dialog)
{
    Restore(dialog);
    PaintCase(dialog, "redrawn", RedrawAll);
    PaintCase(dialog, "settext-info", [](HWND d) { SetDlgItemTextA(d, kInfo, "changed"); });
    PaintCase(dialog, "then-redraw-without-children", [](HWND d) { RedrawWindow(d, NULL, NULL, RDW_UPDATENOW); });
    PaintCase(dialog, "then-redraw-with-children", RedrawAll);
    PaintCase(dialog, "settext-same-info", [](HWND d) { SetDlgItemTextA(d, kInfo, "changed"); });
    RedrawAll(dialog);
    PaintCase(dialog, "hide-edit", [](HWND d) { ShowWindow(Item(d, kEdit), SW_HIDE); });
    RedrawAll(dialog);
    PaintCase(dialog, "show-edit", [](HWND d) { ShowWindow(Item(d, kEdit), SW_SHOW); });
    RedrawAll(dialog);
    PaintCase(dialog, "show-edit-then-redraw-without-children", [](HWND d) {
        ShowWindow(Item(d, kEdit), SW_HIDE);
        RedrawAll(d);
        ShowWindow(Item(d, kEdit), SW_SHOW);
        RedrawWindow(d, NULL, NULL, RDW_UPDATENOW);
    });
    RedrawAll(dialog);
    PaintCase(dialog, "settext-edit", [](HWND d) { SetDlgItemTextA(d, kEdit, "typed"); });
    RedrawAll(dialog);
    PaintCase(dialog, "disable-back", [](HWND d) { EnableWindow(Item(d, kBack), FALSE); });
    RedrawAll(dialog);
    PaintCase(dialog, "settext-button", [](HWND d) { SetDlgItemTextA(d, kNext, "Done"); });
    RedrawAll(dialog);
}

// ---- radio buttons and the check box

// The radio buttons checked and those with the tab stop, the check box's state.
std::string Radios(HWND dialog)
{
    std::string checked, stops;
    for (int id : {kSelect0, kSelect1, kSelect2}) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) checked += (checked.empty() ? "" : ",") + std::to_string(id);
        if (GetWindowLongPtrA(Item(dialog, id), GWL_STYLE) & WS_TABSTOP) stops += (stops.empty() ? "" : ",") + std::to_string(id);
    }
    return " checked=" + (checked.empty() ? std::string("none") : checked) +
           " tabstops=" + (stops.empty() ? std::string("none") : stops) +
           " box=" + std::to_string(IsDlgButtonChecked(dialog, kCheck));
}

// Every control shown and enabled, the second radio button checked as the program checks its
// type's (CheckRadioButton), the box unticked, the focus on Next.
void RestoreRadios(HWND dialog)
{
    for (int id : kRadioControls) {
        ShowWindow(Item(dialog, id), SW_SHOW);
        EnableWindow(Item(dialog, id), TRUE);
    }
    CheckRadioButton(dialog, kSelect0, kSelect2, kSelect1);
    CheckDlgButton(dialog, kCheck, BST_UNCHECKED);
    NextDlgCtl(dialog, kNext);
    Seen.clear();
}

// The checked radio button (and another one checked first, with setUp) focused by SetFocus, as
// Tab leaves it.
template <int kChecked>
void FocusRadio(HWND dialog)
{
    CheckRadioButton(dialog, kSelect0, kSelect2, kChecked);
    SetFocus(Item(dialog, kChecked));
}

void RadioCase(HWND dialog, const std::string& name, void (*setUp)(HWND dialog), std::vector<WPARAM> keys)
{
    RestoreRadios(dialog);
    if (setUp) setUp(dialog);
    std::string before = ControlName(dialog, GetFocus()), path;
    Seen.clear();
    for (WPARAM key : keys) {
        Press(dialog, key);
        path += std::string(path.empty() ? "" : " ") + KeyName(key) + ":" + ControlName(dialog, GetFocus());
    }
    Line("dialog.radio." + name, "from " + before + " " + (path.empty() ? "no key" : path) + Radios(dialog) +
                                     Saw() + Defaults(dialog));
}

void RadioCases(HWND dialog)
{
    RadioCase(dialog, "checkradiobutton", nullptr, {});
    RadioCase(dialog, "tab-round", nullptr, {VK_TAB, VK_TAB, VK_TAB, VK_TAB});
    RadioCase(dialog, "down-from-checked", FocusRadio<kSelect1>, {VK_DOWN});
    RadioCase(dialog, "down-wraps", FocusRadio<kSelect2>, {VK_DOWN});
    RadioCase(dialog, "up-wraps", FocusRadio<kSelect0>, {VK_UP});
    RadioCase(dialog, "right-and-left", FocusRadio<kSelect1>, {VK_RIGHT, VK_LEFT});
    RadioCase(dialog, "down-skips-hidden", [](HWND d) {
        ShowWindow(Item(d, kSelect2), SW_HIDE);
        FocusRadio<kSelect1>(d);
    }, {VK_DOWN, VK_DOWN});
    RadioCase(dialog, "down-then-tab", FocusRadio<kSelect1>, {VK_DOWN, VK_TAB, VK_TAB});
    RadioCase(dialog, "enter-on-radio", FocusRadio<kSelect1>, {VK_RETURN});
    RadioCase(dialog, "space-on-radio", FocusRadio<kSelect1>, {VK_SPACE});
    RadioCase(dialog, "down-from-check", [](HWND d) { SetFocus(Item(d, kCheck)); }, {VK_DOWN});
    RadioCase(dialog, "up-from-check", [](HWND d) { SetFocus(Item(d, kCheck)); }, {VK_UP});
    RadioCase(dialog, "space-on-check", [](HWND d) { SetFocus(Item(d, kCheck)); }, {VK_SPACE, VK_SPACE, VK_SPACE});
    RadioCase(dialog, "down-from-next", nullptr, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
    RadioCase(dialog, "down-skips-disabled", [](HWND d) { EnableWindow(Item(d, kBack), FALSE); }, {VK_DOWN, VK_DOWN});
    // The welcome page: no radio button shown, the box the only control but the buttons.
    RadioCase(dialog, "tab-without-radios", [](HWND d) {
        for (int id : {kSelect0, kSelect1, kSelect2}) ShowWindow(Item(d, id), SW_HIDE);
        EnableWindow(Item(d, kBack), FALSE);
    }, {VK_TAB, VK_TAB, VK_TAB});
    // The destination page: no radio button, no box.
    RadioCase(dialog, "tab-without-radios-and-box", [](HWND d) {
        for (int id : {kSelect0, kSelect1, kSelect2, kCheck}) ShowWindow(Item(d, id), SW_HIDE);
    }, {VK_TAB, VK_TAB, VK_TAB});
}

template <size_t kCount>
void RunDialog(const ItemTemplate (&items)[kCount], void (*cases)(HWND dialog))
{
    const TemplateWords words = BuildTemplate(items);
    Cases = cases;
    INT_PTR result = DialogBoxIndirectParamA(NULL, reinterpret_cast<LPCDLGTEMPLATEA>(words.Data()),
                                             NULL, ProbeDialogProc, 0);
    if (result != 1) Line("dialog.failed", "DialogBoxIndirectParamA -> " + std::to_string(result));
}

}  // namespace

void ProbeDialogs()
{
    // A fresh dialog for each group, so that one group's leftovers do not reach the next.
    RunDialog(kItems, CursorCases);
    RunDialog(kItems, FocusCases);
    RunDialog(kItems, KeyCases);
    RunDialog(kItems, PaintCases);
    RunDialog(kRadioItems, RadioCases);
}
