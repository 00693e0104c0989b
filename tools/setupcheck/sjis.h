// The disc's texts are Shift-JIS (code page 932); setupcheck writes UTF-8. Conversions go
// through iconv.
#pragma once
#include <cstddef>
#include <string>

namespace setupcheck {

// Where text stops being Shift-JIS: the offset of the first byte that starts no character of
// code page 932 (a lone lead byte, a lead byte with a byte that is no trail byte, a byte that is
// no character), or npos when all of it is.
size_t ShiftJisFault(const std::string& text);

// 1 when text is UTF-8 holding at least one character beyond ASCII: a file saved as UTF-8.
bool LooksLikeUtf8(const std::string& text);
// 1 when text is UTF-8 (plain ASCII too).
bool IsUtf8(const std::string& text);

// Shift-JIS text for the terminal: UTF-8, each byte that is no character written \xNN.
std::string Display(const std::string& shiftJis);

// A host file name for the terminal: UTF-8 as it is; in a name that is no UTF-8, each byte
// beyond ASCII written \xNN.
std::string HostShown(const std::string& name);

// UTF-8 to Shift-JIS; empty when text holds a character that code page 932 lacks.
std::string ToShiftJis(const std::string& utf8);

// A byte as \xNN.
std::string HexByte(unsigned char byte);

}  // namespace setupcheck
