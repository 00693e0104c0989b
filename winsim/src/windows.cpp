// Windows and message boxes: top-level windows that a test registers (or the program makes),
// found by class (name or atom) and title; message boxes recorded and answered by the scripted user.
#include <cstring>
#include <stdexcept>

#include "machine_state.h"

using namespace winsim::detail;

namespace winsim::detail {

Window* WindowOf(HWND window)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(window);
    if (value < kFirstWindow || (value - kFirstWindow) % 4 != 0) return nullptr;
    size_t index = (value - kFirstWindow) / 4;
    if (index >= M().windows.size() || !M().windows[index].alive) return nullptr;
    return &M().windows[index];
}

HWND WindowHandle(size_t index) { return reinterpret_cast<HWND>(kFirstWindow + 4 * index); }

HWND AddWindow(Window window)
{
    M().windows.push_back(std::move(window));
    return WindowHandle(M().windows.size() - 1);
}

}  // namespace winsim::detail

namespace {

// The atom of a class name: "#n" names are their own atom (the dialog class "#32770" is 0x8002
// as FindWindowA takes it); other names get atoms from 0xC000 in the order they were first seen.
WORD AtomOf(const std::string& className)
{
    if (className == "#32770") return 0x8002;
    if (className.size() > 1 && className[0] == '#') return static_cast<WORD>(std::stoul(className.substr(1)));
    static std::vector<std::string> names;
    for (size_t i = 0; i < names.size(); ++i)
        if (SameName(names[i], className)) return static_cast<WORD>(0xC000 + i);
    names.push_back(className);
    return static_cast<WORD>(0xC000 + names.size() - 1);
}

bool ClassMatches(LPCSTR wanted, const std::string& className)
{
    if (wanted == nullptr) return true;
    if (IS_INTRESOURCE(wanted)) return AtomOf(className) == static_cast<WORD>(reinterpret_cast<uintptr_t>(wanted));
    return SameName(wanted, className);
}

// The buttons of a box, in the order the box shows them.
std::vector<int> Buttons(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

}  // namespace

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (auto error = Faulted("MessageBoxA")) return Fail(*error, 0);
    Machine& m = M();
    std::vector<int> buttons = Buttons(type);
    winsim::MessageBoxRecord box{owner, caption ? caption : "Error", text ? text : "", type, 0};
    size_t index = m.boxes.size();
    m.boxes.push_back(box);
    int answer = 0;
    // The box's loop (which paints the windows that wait) runs whoever answers it.
    if (auto step = RunNestedLoop(winsim::UserStep::kAnswer)) {
        answer = step->answer;
    } else if (M().ui.answerRule) {
        auto rule = M().ui.answerRule;  // the rule may end itself, or the machine
        answer = rule(box);
    } else {
        // Answering with a default would let a test pass on a box it never expected, or loop
        // for ever on a prompt that asks again (the insert-disc box does).
        throw winsim::UnscriptedMessageBox("winsim: a message box the test did not answer: caption \"" +
                                           winsim::ToUtf8(box.caption) + "\", text \"" +
                                           winsim::ToUtf8(box.text) + "\"");
    }
    bool valid = answer == 0;
    for (int button : buttons) valid = valid || answer == button;
    if (!valid)
        throw std::invalid_argument("winsim: answer " + std::to_string(answer) + " is no button of the box \"" +
                                    winsim::ToUtf8(box.text) + "\"");
    // A step of the script may have reset the machine; the record is then gone with it.
    if (index < M().boxes.size()) M().boxes[index].answer = answer;
    return answer;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    Machine& m = M();
    for (size_t i = 0; i < m.windows.size(); ++i) {
        const Window& window = m.windows[i];
        // Only top-level windows: a dialog's controls are not found this way.
        if (!window.alive || window.parent != nullptr || !ClassMatches(className, window.className)) continue;
        if (windowName != nullptr && !SameName(windowName, window.title)) continue;
        return WindowHandle(i);
    }
    return nullptr;
}

BOOL WINAPI ShowWindow(HWND handle, int command)
{
    Window* window = WindowOf(handle);
    if (window == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    window->lastShow = command;
    window->visible = command != SW_HIDE;
    HWND parent = window->parent;
    if (window->visible && !wasVisible) Invalidate(handle);
    if (!window->visible && wasVisible && parent != nullptr) Invalidate(parent);  // its area is the dialog's again
    // A hidden control gives the keyboard focus back to its dialog, which hands it on.
    if (!window->visible && M().ui.focus == handle) {
        if (parent != nullptr) MoveFocus(parent);
        else M().ui.focus = nullptr;
    }
    return wasVisible;
}

BOOL WINAPI SetForegroundWindow(HWND handle)
{
    if (WindowOf(handle) == nullptr) return FALSE;
    M().foreground = handle;
    return TRUE;
}

HWND WINAPI GetForegroundWindow() { return WindowOf(M().foreground) ? M().foreground : nullptr; }

BOOL WINAPI IsWindow(HWND handle) { return WindowOf(handle) ? TRUE : FALSE; }

BOOL WINAPI DestroyWindow(HWND handle)
{
    Window* window = WindowOf(handle);
    if (window == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    window->alive = false;
    window->visible = false;
    if (M().foreground == handle) M().foreground = nullptr;
    if (M().ui.focus == handle) M().ui.focus = nullptr;
    return TRUE;
}

namespace winsim {

const std::vector<MessageBoxRecord>& MessageBoxes() { return M().boxes; }

HWND AddTopLevelWindow(const std::string& className, const std::string& title)
{
    Window window;
    window.className = className;
    window.title = title;
    window.visible = true;
    return AddWindow(window);
}

WindowState WindowInfo(HWND handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    size_t index = (value - kFirstWindow) / 4;
    if (value < kFirstWindow || index >= M().windows.size()) throw std::invalid_argument("winsim: no such window");
    const Window& window = M().windows[index];
    return WindowState{window.className, window.title, window.lastShow, window.visible && window.alive};
}

HWND ForegroundWindow() { return GetForegroundWindow(); }

}  // namespace winsim
