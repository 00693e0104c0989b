// The one reader of a registry text: what it takes for a text, by the rule its caller gives.
#include "common/registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

const char kKey[] = "Software\\Test";

struct TextRow {
    const char* name;
    DWORD type;
    std::vector<uint8_t> bytes;  // stored as they stand
    RegistryTextRule rule;
    int read;
    const char* text;  // what the reader gives ("" when it refuses)
};

void PrintTo(const TextRow& row, std::ostream* out) { *out << row.name; }

// Taking a std::string lets a row choose its length: std::string("C:\\Game", 8) includes the
// literal's NUL, while a plain literal stops before it.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The buffer is 8 bytes: a text of 7 and its NUL fit.
const TextRow kTexts[] = {
    {"ATextWithItsNul", REG_SZ, Bytes(std::string("C:\\Game", 8)), kAnyType, 1, "C:\\Game"},
    {"ATextWithoutNulShorterThanTheBuffer", REG_SZ, Bytes("C:\\G"), kAnyType, 1, "C:\\G"},
    {"ATextThatFillsTheBufferWithoutNul", REG_SZ, Bytes("C:\\Games"), kAnyType, 0, ""},
    {"ATextLongerThanTheBuffer", REG_SZ, Bytes(std::string("C:\\Games\\Hoshi", 15)), kAnyType, 0, ""},
    {"AnEmptyText", REG_SZ, Bytes(std::string("", 1)), kAnyType, 1, ""},
    {"ANumberReadAsItsBytes", REG_DWORD, {'C', 0, 0, 0}, kAnyType, 1, "C"},
    {"ANumberIsNoTextOfATextType", REG_DWORD, {'C', 0, 0, 0}, kTextTypeOnly, 0, ""},
    {"AnExpandableText", REG_EXPAND_SZ, Bytes(std::string("%WINDIR%", 8)), kTextTypeOnly, 0, ""},
    {"AShortExpandableText", REG_EXPAND_SZ, Bytes(std::string("%TMP%", 6)), kTextTypeOnly, 1, "%TMP%"},
};

class RegistryTextTest : public MachineTest, public ::testing::WithParamInterface<TextRow> {};

// What counts is whether the text and a NUL fit into 8 bytes. "C:\Games" fills all 8 without one
// and is refused, "C:\G" is accepted and gets its NUL from the reader. kTextTypeOnly refuses a
// REG_DWORD but takes a REG_EXPAND_SZ, which comes back unexpanded: %TMP% stays %TMP%.
TEST_P(RegistryTextTest, IsAText)
{
    const TextRow& c = GetParam();
    winsim::SetRegistryValue(HKEY_CURRENT_USER, kKey, "Value", c.type, c.bytes);
    char text[8];
    // The filler makes a reader that leaves the buffer alone fail: a refusal must still store an
    // empty text.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kKey, "Value", text, sizeof text, c.rule), c.read);
    EXPECT_STREQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(, RegistryTextTest, ::testing::ValuesIn(kTexts), RowName());

class RegistryTextMissingTest : public MachineTest {};

TEST_F(RegistryTextMissingTest, AMissingValueOrKeyIsNoText)
{
    char text[8] = "x";
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, "Software\\Missing", "Value", text, sizeof text, kAnyType), 0);
    EXPECT_STREQ(text, "");
    // Creates the key without the value asked for, so the second read gets past opening the key
    // and fails at the value; that path has to close the key again.
    winsim::SetRegistryString(HKEY_CURRENT_USER, kKey, "Other", "a");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kKey, "Value", text, sizeof text, kAnyType), 0);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

}  // namespace
