// fontprobe.exe SETUP.EXE: which fonts the setup dialog and the message boxes get on this system,
// and what the dialog measures. It carries the manifest of the setup program built with the
// Japanese code page, so it runs with the code page that program runs with.
//
// The dialog is made from the template of SETUP.EXE (dialog 101) in this process, hidden, and
// measured as the dialog manager measures it: a dialog unit is a quarter of the average width of
// the font's Latin letters and an eighth of its height. The lines are UTF-8 on standard output:
//
//   code page 932, locale 0409
//   dialog font "ＭＳ Ｐゴシック" 11 pt: Wine took "IPAPGothic" ..., height 16, average width 9
//   dialog units 9x16, client area 887x444 (394x222 units)
//   message font "MS Shell Dlg": took "Tahoma" ... Latin letters yes, Japanese no
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void Print(const std::wstring& line)
{
    std::wstring text = line + L"\n";
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), (DWORD)bytes.size(), &written, nullptr);
}

std::wstring Number(long value) { return std::to_wstring(value); }

// The pixels that drawing text with the font selected into dc sets, in a small bitmap of its
// own; drawing goes through the system's font links, as a control's does.
std::string Drawn(HDC dc, const std::wstring& text)
{
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateBitmap(64, 64, 1, 1, nullptr);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
    PatBlt(memory, 0, 0, 64, 64, WHITENESS);
    TextOutW(memory, 2, 2, text.c_str(), (int)text.size());
    std::string bits(64 * 64 / 8, '\0');
    GetBitmapBits(bitmap, (LONG)bits.size(), &bits[0]);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return bits;
}

// Whether the character is drawn as itself, not as the box of a character no font has
// (U+FFFE is a character no font has).
bool Draws(HDC dc, const std::wstring& character)
{
    return Drawn(dc, character) != Drawn(dc, L"\xFFFE");
}

// What the font asked for became: the face the system took, its charset, height and average
// width (measured on the alphabet, as dialog units are), and whether it draws a Latin letter
// and a Japanese character.
std::wstring Describe(HDC dc, HFONT font)
{
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SIZE alphabet = {};
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
    std::wstring line = L"took \"" + std::wstring(face) + L"\" (charset " + Number(metrics.tmCharSet) +
                        L"), height " + Number(metrics.tmHeight) + L", average width " +
                        Number((alphabet.cx / 26 + 1) / 2) + L"; draws Latin letters: " +
                        (Draws(dc, L"K") ? L"yes" : L"no") + L", Japanese: " + (Draws(dc, L"次") ? L"yes" : L"no");
    SelectObject(dc, old);
    return line;
}

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

bool ProbeDialog(HDC dc, const wchar_t* program)
{
    HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC resource = module ? FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(5)) : nullptr;
    if (!resource) {
        Print(L"no dialog 101 in " + std::wstring(program));
        return false;
    }
    auto dialogTemplate = static_cast<DLGTEMPLATE*>(LockResource(LoadResource(module, resource)));
    // Made hidden: the template's WS_VISIBLE is taken off a copy.
    DWORD size = SizeofResource(module, resource);
    std::string copy(reinterpret_cast<const char*>(dialogTemplate), size);
    reinterpret_cast<DLGTEMPLATE*>(&copy[0])->style &= ~WS_VISIBLE;
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(&copy[0]),
                                            nullptr, Quiet, 0);
    if (!dialog) {
        Print(L"cannot make the dialog (error " + Number(GetLastError()) + L")");
        return false;
    }
    auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    LOGFONTW asked = {};
    GetObjectW(font, sizeof asked, &asked);
    Print(L"dialog font \"" + std::wstring(asked.lfFaceName) + L"\" height " + Number(asked.lfHeight) + L": " +
          Describe(dc, font));
    RECT units = {0, 0, 4, 8}, client = {};
    MapDialogRect(dialog, &units);
    GetClientRect(dialog, &client);
    Print(L"dialog units " + Number(units.right) + L"x" + Number(units.bottom) + L", client area " +
          Number(client.right) + L"x" + Number(client.bottom) + L" (" + Number(dialogTemplate->cx) + L"x" +
          Number(dialogTemplate->cy) + L" units)");
    DestroyWindow(dialog);
    FreeLibrary(module);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        Print(L"usage: fontprobe.exe SETUP.EXE");
        return 2;
    }
    Print(L"code page " + Number(GetACP()) + L", locale " + [] {
        wchar_t id[8];
        swprintf(id, 8, L"%04x", GetUserDefaultLCID());
        return std::wstring(id);
    }());
    HDC dc = GetDC(nullptr);
    bool made = ProbeDialog(dc, argv[1]);
    // Captions and message boxes take the system's fonts.
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    for (auto [name, wanted] : {std::pair{L"message", &metrics.lfMessageFont}, {L"caption", &metrics.lfCaptionFont}}) {
        HFONT font = CreateFontIndirectW(wanted);
        Print(std::wstring(name) + L" font \"" + wanted->lfFaceName + L"\" charset " + Number(wanted->lfCharSet) +
              L": " + Describe(dc, font));
        DeleteObject(font);
    }
    ReleaseDC(nullptr, dc);
    return made ? 0 : 1;
}
