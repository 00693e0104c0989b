/*
 * Converts between Shift-JIS and UTF-8 through iconv, and uses the same conversion to test whether
 * bytes are valid in either. Each function opens its own Converter, and Run reports through its
 * offset where the input stopped being valid. Callers choose what to do there: give up, return the
 * offset, or write the byte as hex and go on.
 */
#include "sjis.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace setupcheck {
namespace {

// One conversion descriptor, closed when it goes.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        // iconv_open signals failure with -1, not null. Throwing from the constructor means the
        // destructor does not run, so iconv_close never gets that value.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv has no conversion from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts from *at on; stops at the end (true) or at a byte it cannot take (false, *at there).
    bool Run(const std::string& text, size_t* at, std::string& out)
    {
        char buffer[4096];
        // iconv wants a pointer to non-const input, though it does not write to the text.
        char* in = const_cast<char*>(text.data()) + *at;
        size_t inLeft = text.size() - *at;
        while (inLeft > 0) {
            char* o = buffer;
            size_t outLeft = sizeof buffer;
            size_t result = iconv(cd_, &in, &inLeft, &o, &outLeft);
            // Appended before the result is tested, so the characters converted ahead of a bad
            // byte are kept.
            out.append(buffer, o - buffer);
            // E2BIG only means that the buffer is full; the loop goes on with the rest. Other
            // failures, a character cut off at the end of the text included, stop at the byte
            // concerned.
            if (result == static_cast<size_t>(-1) && errno != E2BIG) {
                *at = text.size() - inLeft;
                // Puts the descriptor back in its initial state for the next Run.
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        *at = text.size();
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string HexByte(unsigned char byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

size_t ShiftJisFault(const std::string& text)
{
    Converter converter("UTF-8", "CP932");
    size_t at = 0;
    std::string out;
    return converter.Run(text, &at, out) ? std::string::npos : at;
}

bool IsUtf8(const std::string& text)
{
    Converter converter("UTF-16LE", "UTF-8");
    size_t at = 0;
    std::string out;
    return converter.Run(text, &at, out);
}

bool LooksLikeUtf8(const std::string& text)
{
    if (!IsUtf8(text)) return false;
    // Plain ASCII is valid in both encodings and tells nothing, so a byte from 0x80 up is
    // required.
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

std::string Display(const std::string& shiftJis)
{
    Converter converter("UTF-8", "CP932");
    std::string out;
    // at moves past one bad byte at a time, so the loop ends and the next byte gets its own
    // chance: 0x81 followed by a space shows as \x81 and the space.
    size_t at = 0;
    while (!converter.Run(shiftJis, &at, out)) out += HexByte(static_cast<unsigned char>(shiftJis[at++]));
    return out;
}

std::string HostShown(const std::string& name)
{
    if (IsUtf8(name)) return name;
    std::string out;
    for (unsigned char c : name) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : HexByte(c);
    return out;
}

std::string ToShiftJis(const std::string& utf8)
{
    Converter converter("CP932", "UTF-8");
    std::string out;
    size_t at = 0;
    // The part converted before a failure is dropped, so no shortened text is returned.
    return converter.Run(utf8, &at, out) ? out : std::string();
}

}  // namespace setupcheck
