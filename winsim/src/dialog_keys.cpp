// The dialog manager's keyboard: IsDialogMessageA (Tab, Enter, Esc and the arrows, and the keys
// a control takes itself, such as Space on a button), its own focus moves (Tab, the arrows,
// WM_NEXTDLGCTL), and the scripted user's keys. Every rule here was checked against Wine by the
// conformance probe.
#include <stdexcept>

#include "machine_state.h"

using namespace winsim::detail;

namespace {

bool IsPushButton(const Window& window)
{
    return IsClass(window, "Button") && (ButtonType(window) == BS_PUSHBUTTON || ButtonType(window) == BS_DEFPUSHBUTTON);
}

void SetButtonType(Window& button, DWORD type) { button.style = (button.style & ~DWORD(BS_TYPEMASK)) | type; }

void Command(HWND dialog, int id)
{
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ChildById(dialog, id)));
}

// Enter: a push button with the focus that is drawn as the default one is pressed; otherwise the
// dialog's default button, unless it is disabled. A button given the focus by SetFocus alone is
// not drawn as the default one, so Enter there presses the default button instead.
void PressDefault(HWND dialog)
{
    HWND focus = M().ui.focus;
    const Window* focused = WindowOf(focus);
    if (focused != nullptr && focused->parent == dialog && IsClass(*focused, "Button") &&
        ButtonType(*focused) == BS_DEFPUSHBUTTON) {
        Command(dialog, focused->id);
        return;
    }
    int id = WindowOf(dialog)->defaultId ? WindowOf(dialog)->defaultId : IDOK;
    HWND button = ChildById(dialog, id);
    if (button != nullptr && !WindowOf(button)->enabled) return;
    Command(dialog, id);
}

bool IsRadioButton(const Window& window)
{
    return IsClass(window, "Button") && (ButtonType(window) == BS_RADIOBUTTON || ButtonType(window) == BS_AUTORADIOBUTTON);
}

// An arrow's move: to a radio button the focus alone, and an automatic one not checked yet is
// pressed (checked, with BN_CLICKED); to any other control as the dialog manager's own move.
void ArrowTo(HWND dialog, HWND target)
{
    Window* control = WindowOf(target);
    if (!IsRadioButton(*control)) {
        DialogFocus(dialog, target);
        return;
    }
    MoveFocus(target);
    if (ButtonType(*control) == BS_AUTORADIOBUTTON && control->check != BST_CHECKED) PressButton(target);
}

std::string KeyName(int virtualKey)
{
    switch (virtualKey) {
    case VK_TAB: return "tab";
    case VK_RETURN: return "enter";
    case VK_ESCAPE: return "escape";
    case VK_SPACE: return "space";
    case VK_LEFT: return "left";
    case VK_UP: return "up";
    case VK_RIGHT: return "right";
    case VK_DOWN: return "down";
    default: return std::to_string(virtualKey);
    }
}

}  // namespace

namespace winsim::detail {

HWND NextTabStop(HWND dialog, HWND from)
{
    std::vector<HWND> children = ChildrenOf(dialog);
    size_t count = children.size(), at = count;  // count: before the first
    for (size_t i = 0; i < count; ++i)
        if (children[i] == from) at = i;
    for (size_t step = 1; step <= count; ++step) {
        HWND child = children[at == count ? step - 1 : (at + step) % count];
        const Window* control = WindowOf(child);
        if ((control->style & WS_TABSTOP) && control->visible && control->enabled) return child;
    }
    return nullptr;
}

HWND NextGroupItem(HWND dialog, HWND from, bool back)
{
    std::vector<HWND> children = ChildrenOf(dialog);
    size_t count = children.size(), at = count;
    for (size_t i = 0; i < count; ++i)
        if (children[i] == from) at = i;
    if (at == count) return nullptr;
    auto grouped = [&](size_t i) { return (WindowOf(children[i % count])->style & WS_GROUP) != 0; };
    size_t first = at;
    for (size_t step = 0; step < count && !grouped(first); ++step) first = (first + count - 1) % count;
    size_t size = 1;
    while (size < count && !grouped(first + size)) ++size;
    size_t index = (at + count - first) % count;
    for (size_t step = 1; step < size; ++step) {
        HWND child = children[(first + (back ? index + size - step : index + step) % size) % count];
        const Window* control = WindowOf(child);
        if (control->visible && control->enabled) return child;
    }
    return from;
}

void DialogFocus(HWND dialog, HWND control)
{
    MoveFocus(control);
    Window* target = WindowOf(control);
    if (target == nullptr) return;
    if (IsClass(*target, "Edit")) SendMessageA(control, EM_SETSEL, 0, -1);
    // The default look goes to a push button given the focus, else back to the default button.
    HWND drawnDefault = IsPushButton(*target) ? control : ChildById(dialog, WindowOf(dialog)->defaultId);
    for (HWND child : ChildrenOf(dialog)) {
        Window* button = WindowOf(child);
        if (IsPushButton(*button)) SetButtonType(*button, child == drawnDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
}

}  // namespace winsim::detail

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG message)
{
    const Window* window = WindowOf(dialog);
    if (window == nullptr || message == nullptr) return FALSE;
    if (!InDialog(dialog, message->hwnd)) return FALSE;
    if (message->message == WM_KEYDOWN) {
        switch (message->wParam) {
        case VK_TAB:
            if (HWND next = NextTabStop(dialog, M().ui.focus)) DialogFocus(dialog, next);
            return TRUE;
        case VK_RETURN: PressDefault(dialog); return TRUE;
        case VK_ESCAPE:
            // Esc is Cancel's command, whether or not the button is enabled.
            Command(dialog, IDCANCEL);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            // An edit takes the arrows itself, for its caret; elsewhere they go through the group.
            const Window* focused = WindowOf(M().ui.focus);
            if (focused == nullptr || focused->parent != dialog || IsClass(*focused, "Edit")) break;
            bool back = message->wParam == VK_LEFT || message->wParam == VK_UP;
            if (HWND next = NextGroupItem(dialog, M().ui.focus, back)) ArrowTo(dialog, next);
            return TRUE;
        }
        default: break;
        }
    }
    Deliver(message->hwnd, message->message, message->wParam, message->lParam);
    return TRUE;
}

namespace winsim {

bool Key(HWND dialog, int virtualKey)
{
    if (detail::WindowOf(dialog) == nullptr) throw std::invalid_argument("winsim: no open dialog to press a key on");
    // The key goes to the window with the focus; with none it goes to the active window as a
    // system key, which the dialog manager passes over.
    HWND focus = GetFocus();
    bool inside = detail::InDialog(dialog, focus);
    if (inside && virtualKey == VK_SPACE && detail::IsClass(*detail::WindowOf(focus), "Edit"))
        throw std::invalid_argument("winsim: a space typed into an edit: use Type");
    MSG message = {};
    message.hwnd = inside ? focus : dialog;
    message.wParam = static_cast<WPARAM>(virtualKey);
    message.message = inside ? WM_KEYDOWN : WM_SYSKEYDOWN;
    message.lParam = 1;
    IsDialogMessageA(dialog, &message);
    message.message = inside ? WM_KEYUP : WM_SYSKEYUP;
    message.lParam = static_cast<LPARAM>(0xC0000001u);
    IsDialogMessageA(dialog, &message);
    return inside;
}

UserStep Key(int virtualKey)
{
    UserStep step;
    step.kind = UserStep::kDialog;
    step.description = "key " + KeyName(virtualKey);
    step.act = [virtualKey](HWND dialog) { Key(dialog, virtualKey); };
    return step;
}

}  // namespace winsim
