// Texts in the ANSI code page 932 (Shift-JIS): character stepping, the lstr* calls, wsprintfA,
// and the conversions the tests use to compare in UTF-8.
#include <iconv.h>

#include <cstring>
#include <stdexcept>

#include "machine_state.h"

using namespace winsim::detail;

LPSTR WINAPI CharNextA(LPCSTR current)
{
    if (current == nullptr || *current == '\0') return const_cast<LPSTR>(current);
    // A lead byte before the terminator is a character of its own: never step over the NUL.
    if (IsLead(static_cast<unsigned char>(current[0])) && current[1] != '\0') return const_cast<LPSTR>(current + 2);
    return const_cast<LPSTR>(current + 1);
}

LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current)
{
    if (start == nullptr || current <= start) return const_cast<LPSTR>(start);
    LPCSTR p = start;
    for (;;) {
        LPCSTR next = CharNextA(p);
        if (next >= current || next == p) return const_cast<LPSTR>(p);
        p = next;
    }
}

BOOL WINAPI IsDBCSLeadByte(BYTE testChar) { return IsLead(testChar) ? TRUE : FALSE; }

int WINAPI lstrlenA(LPCSTR text) { return text ? static_cast<int>(strlen(text)) : 0; }

namespace {

// One character of code page 932 text: a byte, or a lead byte and its trail as lead << 8 | trail.
unsigned NextChar(const char*& p)
{
    unsigned c = static_cast<unsigned char>(*p++);
    if (IsLead(static_cast<unsigned char>(c)) && *p != '\0') c = (c << 8) | static_cast<unsigned char>(*p++);
    return c;
}

// Sort weight of a character: blanks and punctuation before digits before letters (case folded)
// before everything else, as the word sort of the user locale orders them; double-byte
// characters after all single-byte ones, their letters folded like the single-byte ones.
unsigned Weight(unsigned c)
{
    if (c >= 'a' && c <= 'z') return 0x100 + (c - 'a');
    if (c >= 'A' && c <= 'Z') return 0x100 + (c - 'A');
    if (c >= '0' && c <= '9') return 0x80 + (c - '0');
    if (c < 0x80) return c;  // control characters, blanks, punctuation: in code order
    if (c < 0x100) return 0x200 + c;
    return 0x10000 + FoldDoubleByte(c);
}

int Compare(LPCSTR a, LPCSTR b, bool caseSensitive)
{
    a = a ? a : "";
    b = b ? b : "";
    int caseDifference = 0;
    while (*a != '\0' || *b != '\0') {
        if (*a == '\0') return -1;
        if (*b == '\0') return 1;
        unsigned x = NextChar(a), y = NextChar(b);
        unsigned wx = Weight(x), wy = Weight(y);
        if (wx != wy) return wx < wy ? -1 : 1;
        // The same letter in another case: lower case first, but only when nothing else differs
        // (lower-case letters have the higher codes, single- and double-byte alike).
        if (x != y && caseDifference == 0) caseDifference = x > y ? -1 : 1;
    }
    return caseSensitive ? caseDifference : 0;
}

}  // namespace

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return Compare(a, b, true); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare(a, b, false); }

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src)
{
    if (dst == nullptr || src == nullptr) return nullptr;
    return strcpy(dst, src);
}

LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxLength)
{
    if (dst == nullptr || src == nullptr) return nullptr;
    if (maxLength <= 0) return dst;
    int i = 0;
    for (; i < maxLength - 1 && src[i] != '\0'; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src)
{
    if (dst == nullptr || src == nullptr) return nullptr;
    return strcat(dst, src);
}

// ---- wsprintfA and wsprintfW

namespace {

std::string WideToUtf8(const wchar_t* text, int limit)
{
    std::string out;
    for (int i = 0; text[i] != 0 && (limit < 0 || i < limit); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring ToWide(const std::string& shiftJis);

template <class C>
using Text = std::basic_string<C>;

// Texts in the form of the call: ASCII digits, and strings of the other width converted.
Text<char> Widen(const std::string& ascii, char) { return ascii; }
Text<wchar_t> Widen(const std::string& ascii, wchar_t) { return Text<wchar_t>(ascii.begin(), ascii.end()); }
Text<char> FromNarrow(const char* text, char) { return text; }
Text<wchar_t> FromNarrow(const char* text, wchar_t) { return ToWide(text); }
Text<char> FromWide(const wchar_t* text, char) { return winsim::ToShiftJis(WideToUtf8(text, -1)); }
Text<wchar_t> FromWide(const wchar_t* text, wchar_t) { return text; }

const size_t kFormatLimit = 1024;  // characters of output, terminator included

template <class C>
struct Output {
    C* buffer;
    size_t length = 0;
    void put(C c)
    {
        if (length < kFormatLimit - 1) buffer[length++] = c;
    }
    void put(const Text<C>& text)
    {
        for (C c : text) put(c);
    }
};

struct Field {
    bool left = false, alternate = false, zero = false;
    int width = 0, precision = -1;
};

template <class C>
void Pad(Output<C>& out, const Field& field, const Text<C>& body, const Text<C>& prefix = Text<C>())
{
    size_t length = prefix.size() + body.size();
    size_t fill = field.width > 0 && size_t(field.width) > length ? field.width - length : 0;
    if (field.left) {
        out.put(prefix + body);
        out.put(Text<C>(fill, C(' ')));
    } else if (field.zero) {
        out.put(prefix + Text<C>(fill, C('0')) + body);
    } else {
        out.put(Text<C>(fill, C(' ')) + prefix + body);
    }
}

std::string Digits(uint64_t value, unsigned base, bool upper, int precision)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    while (value != 0) {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    }
    if (precision < 0) precision = 1;
    if (text.size() < size_t(precision)) text.insert(0, precision - text.size(), '0');
    return text;
}

// Reads flags, width and precision after a '%'.
template <class C>
Field ReadField(const C*& p)
{
    Field field;
    for (;; ++p) {
        if (*p == '-') field.left = true;
        else if (*p == '#') field.alternate = true;
        else if (*p == '0') field.zero = true;
        else break;
    }
    while (*p >= '0' && *p <= '9') field.width = field.width * 10 + (*p++ - '0');
    if (*p == '.') {
        field.precision = 0;
        ++p;
        while (*p >= '0' && *p <= '9') field.precision = field.precision * 10 + (*p++ - '0');
    }
    return field;
}

// One conversion; p is at its type character. `other` is set by the size prefix that picks
// the string width the call does not use by itself (l in wsprintfA, h in wsprintfW).
template <class C>
void FormatOne(Output<C>& out, Field field, C type, bool other, bool is64, va_list& args)
{
    const C none = C();
    bool wideCall = sizeof(C) > 1;
    switch (type) {
    case 'd':
    case 'i': {
        int64_t value = is64 ? va_arg(args, int64_t) : va_arg(args, int32_t);
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        if (field.precision >= 0) field.zero = false;
        Pad(out, field, Widen(Digits(magnitude, 10, false, field.precision), none), Widen(value < 0 ? "-" : "", none));
        break;
    }
    case 'u':
    case 'x':
    case 'X': {
        uint64_t value = is64 ? va_arg(args, uint64_t) : va_arg(args, uint32_t);
        if (field.precision >= 0) field.zero = false;
        unsigned base = type == 'u' ? 10 : 16;
        std::string prefix = (field.alternate && base == 16 && value != 0) ? (type == 'X' ? "0X" : "0x") : "";
        Pad(out, field, Widen(Digits(value, base, type == 'X', field.precision), none), Widen(prefix, none));
        break;
    }
    case 'p': {
        // A 32-bit program shows eight upper-case hex digits; a wider host pointer shows all.
        uint64_t value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        Pad(out, field, Widen(Digits(value, 16, true, value > 0xFFFFFFFFu ? 16 : 8), none));
        break;
    }
    case 'c':
    case 'C': {
        int value = va_arg(args, int);
        bool wide = (wideCall != other) != (type == 'C');
        wchar_t wideChar[2] = {static_cast<wchar_t>(value), 0};
        char narrowChar[2] = {static_cast<char>(value), 0};
        field.zero = false;
        Pad(out, field, wide ? FromWide(wideChar, none) : FromNarrow(narrowChar, none));
        break;
    }
    case 's':
    case 'S': {
        bool wide = (wideCall != other) != (type == 'S');
        Text<C> text;
        if (wide) {
            const wchar_t* value = va_arg(args, const wchar_t*);
            text = value ? FromWide(value, none) : Widen("(null)", none);
        } else {
            const char* value = va_arg(args, const char*);
            text = value ? FromNarrow(value, none) : Widen("(null)", none);
        }
        if (field.precision >= 0 && text.size() > size_t(field.precision)) text.resize(field.precision);
        field.zero = false;
        Pad(out, field, text);
        break;
    }
    default:
        out.put(type);  // an unknown type character stands for itself
        break;
    }
}

// Windows' formatting: flags - # 0, width, precision, l h I64, types d i u x X p c C s S;
// no floating point; output cut at 1024 characters with the terminator; the result is the
// number of characters stored before the terminator.
template <class C>
int Format(C* buffer, const C* format, va_list arguments)
{
    if (buffer == nullptr) return 0;
    Output<C> out{buffer};
    va_list args;
    va_copy(args, arguments);
    for (const C* p = format; p != nullptr && *p != 0; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.put(*p);
            continue;
        }
        Field field = ReadField(p);
        bool is64 = false, other = false;
        if (*p == 'l' || *p == 'h') {
            other = (*p == 'l') == (sizeof(C) == 1);
            ++p;
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            is64 = true;
            p += 3;
        }
        if (*p == 0) break;
        FormatOne(out, field, *p, other, is64, args);
    }
    va_end(args);
    buffer[out.length] = 0;
    return static_cast<int>(out.length);
}

}  // namespace

int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) { return Format(buffer, format, arguments); }
int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments) { return Format(buffer, format, arguments); }

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int length = wvsprintfW(buffer, format, args);
    va_end(args);
    return length;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int length = wvsprintfA(buffer, format, args);
    va_end(args);
    return length;
}

// ---- debugger output

void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (text) M().debugOutput.push_back(text);
}

void WINAPI OutputDebugStringW(LPCWSTR text)
{
    if (text) M().debugOutput.push_back(WideToUtf8(text, -1));
}

// ---- conversions

namespace {

// Converts with iconv; a byte sequence that is no character becomes `replacement`, given in the
// target encoding, so that a target of four bytes a character stays aligned.
std::string Convert(const std::string& text, const char* to, const char* from,
                    const std::string& replacement = "?")
{
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("winsim: iconv has no CP932");
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char chunk[256];
    while (inLeft > 0) {
        char* put = chunk;
        size_t outLeft = sizeof chunk;
        size_t result = iconv(converter, &in, &inLeft, &put, &outLeft);
        out.append(chunk, put - chunk);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            out += replacement;  // a byte that is no character here: mark it and go on
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return out;
}

const char kReplacementUtf32[] = "\xFD\xFF\x00\x00";  // U+FFFD, what bad UTF-8 becomes

std::wstring Utf32ToWide(const std::string& utf32)
{
    std::wstring wide;
    for (size_t i = 0; i + 3 < utf32.size(); i += 4) {
        const unsigned char* c = reinterpret_cast<const unsigned char*>(utf32.data()) + i;
        wide += static_cast<wchar_t>(c[0] | (c[1] << 8) | (c[2] << 16) | (uint32_t(c[3]) << 24));
    }
    return wide;
}

// Code page 932 as the system's own table answers it, where iconv's CP932 differs: a byte
// sequence that is no character becomes U+30FB, the code page's default, and a lead byte
// takes the byte after it along unless that is the end; five single bytes stand for U+0080
// and private-use characters; a character without a code of its own is written as a near
// one (best fit: é as e) before the default '?'; and iconv's extra codes for characters that
// the system does not map (U+301C as 0x8160, which is U+FF5E) are not used.
const wchar_t kDefaultWide = 0x30FB;

const struct {
    unsigned char byte;
    wchar_t wide;
} kSingleBytes[] = {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

const struct {
    wchar_t wide;
    const char* bytes;
} kBestFit[] = {
    {0x00A1, "\x21"}, {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00A5, "\x5C"}, {0x00A6, "\x7C"},
    {0x00A9, "\x63"}, {0x00AA, "\x61"}, {0x00AB, "\x81\xE1"}, {0x00AC, "\x81\xCA"}, {0x00AD, "\x2D"},
    {0x00AE, "\x52"}, {0x00AF, "\x81\x50"}, {0x00B2, "\x32"}, {0x00B3, "\x33"}, {0x00B5, "\x83\xCA"},
    {0x00B7, "\x81\x45"}, {0x00B8, "\x81\x43"}, {0x00B9, "\x31"}, {0x00BA, "\x6F"}, {0x00BB, "\x81\xE2"},
    {0x00C0, "\x41"}, {0x00C1, "\x41"}, {0x00C2, "\x41"}, {0x00C3, "\x41"}, {0x00C4, "\x41"},
    {0x00C5, "\x41"}, {0x00C6, "\x41"}, {0x00C7, "\x43"}, {0x00C8, "\x45"}, {0x00C9, "\x45"},
    {0x00CA, "\x45"}, {0x00CB, "\x45"}, {0x00CC, "\x49"}, {0x00CD, "\x49"}, {0x00CE, "\x49"},
    {0x00CF, "\x49"}, {0x00D0, "\x44"}, {0x00D1, "\x4E"}, {0x00D2, "\x4F"}, {0x00D3, "\x4F"},
    {0x00D4, "\x4F"}, {0x00D5, "\x4F"}, {0x00D6, "\x4F"}, {0x00D8, "\x4F"}, {0x00D9, "\x55"},
    {0x00DA, "\x55"}, {0x00DB, "\x55"}, {0x00DC, "\x55"}, {0x00DD, "\x59"}, {0x00DE, "\x54"},
    {0x00DF, "\x73"}, {0x00E0, "\x61"}, {0x00E1, "\x61"}, {0x00E2, "\x61"}, {0x00E3, "\x61"},
    {0x00E4, "\x61"}, {0x00E5, "\x61"}, {0x00E6, "\x61"}, {0x00E7, "\x63"}, {0x00E8, "\x65"},
    {0x00E9, "\x65"}, {0x00EA, "\x65"}, {0x00EB, "\x65"}, {0x00EC, "\x69"}, {0x00ED, "\x69"},
    {0x00EE, "\x69"}, {0x00EF, "\x69"}, {0x00F0, "\x64"}, {0x00F1, "\x6E"}, {0x00F2, "\x6F"},
    {0x00F3, "\x6F"}, {0x00F4, "\x6F"}, {0x00F5, "\x6F"}, {0x00F6, "\x6F"}, {0x00F8, "\x6F"},
    {0x00F9, "\x75"}, {0x00FA, "\x75"}, {0x00FB, "\x75"}, {0x00FC, "\x75"}, {0x00FD, "\x79"},
    {0x00FE, "\x74"}, {0x00FF, "\x79"}, {0x3094, "\x83\x94"},
};

// One character through iconv; empty when it has no code there.
std::string Cp932Of(wchar_t wide)
{
    const char utf32[4] = {static_cast<char>(wide & 0xFF), static_cast<char>((wide >> 8) & 0xFF),
                           static_cast<char>((wide >> 16) & 0xFF), 0};
    return Convert(std::string(utf32, 4), "CP932", "UTF-32LE", std::string());
}

// One character of 932, a lead and a trail byte or a single byte, or the default when the
// bytes are no character: they then count as one bad character together.
wchar_t WideOf(const std::string& character)
{
    const std::string bad("\xFF\xFF\x00\x00", 4);  // U+FFFF marks a byte iconv refused
    std::wstring wide = Utf32ToWide(Convert(character, "UTF-32LE", "CP932", bad));
    return wide.size() == 1 && wide[0] != 0xFFFF ? wide[0] : kDefaultWide;
}

std::wstring Cp932ToWide(const std::string& bytes)
{
    std::wstring wide;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            wide += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        bool single = false;
        for (const auto& entry : kSingleBytes)
            if (entry.byte == b) {
                wide += entry.wide;
                single = true;
            }
        if (single) {
            ++i;
            continue;
        }
        size_t length = IsLead(b) && i + 1 < bytes.size() && bytes[i + 1] != '\0' ? 2 : 1;
        wide += IsLead(b) && length == 1 ? kDefaultWide : WideOf(bytes.substr(i, length));
        i += length;
    }
    return wide;
}

std::string WideToCp932(const std::wstring& wide, bool* usedDefault)
{
    std::string out;
    for (wchar_t c : wide) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        std::string bytes;
        for (const auto& entry : kSingleBytes)
            if (entry.wide == c) bytes = std::string(1, static_cast<char>(entry.byte));
        if (bytes.empty()) {
            bytes = Cp932Of(c);
            if (!bytes.empty() && WideOf(bytes) != c) bytes.clear();   // no code of its own
        }
        for (const auto& entry : kBestFit)
            if (bytes.empty() && entry.wide == c) bytes = entry.bytes;
        if (bytes.empty()) {
            bytes = "?";
            *usedDefault = true;
        }
        out += bytes;
    }
    return out;
}

std::wstring ToWide(const std::string& shiftJis) { return Cp932ToWide(shiftJis); }

// The iconv name of a Windows code page; null for one that is not simulated.
const char* CodePageName(UINT codePage)
{
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == 932) return "CP932";
    if (codePage == CP_UTF8) return "UTF-8";
    return nullptr;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR wide, int wideLength)
{
    const char* name = CodePageName(codePage);
    if (name == nullptr || text == nullptr || wideLength < 0) return Fail(ERROR_INVALID_PARAMETER, 0);
    // A length of -1 takes the whole text with its terminator.
    std::string bytes = length < 0 ? std::string(text, strlen(text) + 1) : std::string(text, length);
    std::wstring converted = strcmp(name, "CP932") == 0
                                 ? Cp932ToWide(bytes)
                                 : Utf32ToWide(Convert(bytes, "UTF-32LE", name, std::string(kReplacementUtf32, 4)));
    size_t count = converted.size();
    if (wideLength == 0) return static_cast<int>(count);
    if (wide == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
    if (count > static_cast<size_t>(wideLength)) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    for (size_t i = 0; i < count; ++i) wide[i] = static_cast<WCHAR>(converted[i]);
    return static_cast<int>(count);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR text, int length, LPCSTR,
                               LPBOOL usedDefaultChar)
{
    const char* name = CodePageName(codePage);
    if (name == nullptr || wide == nullptr || length < 0) return Fail(ERROR_INVALID_PARAMETER, 0);
    size_t count = wideLength < 0 ? wcslen(wide) + 1 : static_cast<size_t>(wideLength);
    bool usedDefault = false;
    std::string bytes;
    if (strcmp(name, "CP932") == 0) {
        bytes = WideToCp932(std::wstring(wide, count), &usedDefault);
    } else {
        std::string utf8 = WideToUtf8(std::wstring(wide, count).c_str(), static_cast<int>(count));
        if (count > 0 && wide[count - 1] == 0) utf8 += '\0';  // the terminator WideToUtf8 stops at
        bytes = Convert(utf8, name, "UTF-8");
    }
    if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (length == 0) return static_cast<int>(bytes.size());
    if (text == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
    if (bytes.size() > static_cast<size_t>(length)) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    memcpy(text, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

namespace winsim {

std::string ToUtf8(const std::string& shiftJis) { return Convert(shiftJis, "UTF-8", "CP932"); }
std::string ToShiftJis(const std::string& utf8) { return Convert(utf8, "CP932", "UTF-8"); }

}  // namespace winsim
