// Painting: which windows wait for a repaint (their update region), what each one drew last, and
// what the screen shows of it.
//
// As under Wine (the conformance probe checks the calls): a static or a button that changes its
// text or its enabled state while shown draws itself at once, an edit waits for WM_PAINT, a
// control that is shown waits, and one that is hidden leaves its dialog waiting (the dialog's
// repaint covers it). WM_PAINT comes when a message loop finds nothing else to do, or from
// RedrawWindow with RDW_UPDATENOW. What a window drew reaches the screen only when its thread
// looks at its message queue: under Wine a dialog whose thread is busy in a long copy shows
// the page it had before, whatever it drew meanwhile (tests/e2e case install-large-copy).
#include "machine_state.h"

using namespace winsim::detail;

namespace {

void Draw(HWND handle)
{
    Window* window = WindowOf(handle);
    window->invalid = false;
    window->drawn = Look{true, window->title, window->enabled};
    // A dialog's background covers the controls it has hidden.
    if (window->parent == nullptr)
        for (HWND child : ChildrenOf(handle))
            if (!WindowOf(child)->visible) WindowOf(child)->drawn.shown = false;
}

bool Waits(HWND handle) { return WindowOf(handle)->invalid && IsWindowVisible(handle); }

}  // namespace

namespace winsim::detail {

void Invalidate(HWND handle)
{
    if (Window* window = WindowOf(handle); window != nullptr && IsWindowVisible(handle)) window->invalid = true;
}

void ControlChanged(HWND handle)
{
    Window* window = WindowOf(handle);
    if (window == nullptr || !IsWindowVisible(handle)) return;
    if (IsClass(*window, "Edit")) window->invalid = true;
    else Draw(handle);
}

void PaintWaitingWindows()
{
    // A dialog comes before its controls in the table: it paints first, its controls over it.
    for (size_t i = 0; i < M().windows.size(); ++i) {
        HWND handle = WindowHandle(i);
        if (WindowOf(handle) != nullptr && Waits(handle)) Draw(handle);
    }
    PutOnScreen();
}

void PutOnScreen()
{
    for (Window& window : M().windows)
        if (window.alive) window.onScreen = window.drawn;
}

}  // namespace winsim::detail

BOOL WINAPI RedrawWindow(HWND handle, const RECT*, HRGN, UINT flags)
{
    if (WindowOf(handle) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    std::vector<HWND> windows = {handle};
    if (flags & RDW_ALLCHILDREN)
        for (HWND child : ChildrenOf(handle)) windows.push_back(child);
    if (flags & RDW_INVALIDATE)
        for (HWND window : windows) Invalidate(window);
    if (flags & RDW_UPDATENOW)
        for (HWND window : windows)
            if (Waits(window)) Draw(window);
    return TRUE;
}

// The rectangle is the whole window, in dialog units, when it waits.
BOOL WINAPI GetUpdateRect(HWND handle, LPRECT rect, BOOL)
{
    const Window* window = WindowOf(handle);
    if (window == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    bool waits = Waits(handle);
    if (rect != nullptr) *rect = waits ? RECT{0, 0, window->cx, window->cy} : RECT{0, 0, 0, 0};
    return waits ? TRUE : FALSE;
}

namespace winsim {

ScreenState OnScreen(HWND dialog, int controlId)
{
    const detail::Window* window = detail::WindowOf(dialog);
    if (window == nullptr) throw std::invalid_argument("winsim: no such dialog");
    HWND control = detail::ChildById(dialog, controlId);
    if (control == nullptr) throw std::invalid_argument("winsim: the dialog has no control " + std::to_string(controlId));
    const detail::Look& look = detail::WindowOf(control)->onScreen;
    bool dialogShown = window->onScreen.shown;
    return ScreenState{dialogShown && look.shown, look.text, look.enabled};
}

}  // namespace winsim
