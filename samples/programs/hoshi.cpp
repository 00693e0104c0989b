// HOSHI.EXE, the sample game: one top-level window of the game's class, titled with the game's
// title, which the setup program looks for to bring a running game to the front. It appends its
// command line to STARTED.TXT beside itself once the window is on screen.
#include <windows.h>

#include "builtin_title.h"
#include "mark.h"

namespace {

void Paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT area;
    GetClientRect(window, &area);
    // A night sky fading downwards, in bands.
    for (int band = 0; band < 16; ++band) {
        RECT r = area;
        r.top = area.bottom * band / 16;
        r.bottom = area.bottom * (band + 1) / 16;
        HBRUSH brush = CreateSolidBrush(RGB(16 + band * 5, 24 + band * 2, 72 + band * 4));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    HFONT font = CreateFontA(-40, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "ＭＳ Ｐゴシック");
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 230, 150));
    DrawTextA(dc, BUILTIN_TITLE_TEXT, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previous);
    DeleteObject(font);
    EndPaint(window, &ps);
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = GameWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.lpszClassName = SAMPLE_GAME_CLASS;
    if (!RegisterClassA(&wc)) return 1;
    HWND window = CreateWindowExA(0, SAMPLE_GAME_CLASS, BUILTIN_TITLE_TEXT, WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, NULL, NULL, instance, NULL);
    if (window == NULL) return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    LeaveMark("STARTED.TXT");

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
