// The checks of SETUP.INI itself: its bytes and lines, the loader's faults, the keys the program
// never reads, values it cuts or reads otherwise than they look, lists that lose items, the title.
#include <algorithm>
#include <cstring>

#include <winsim/machine.h>

#include "app/startup.h"
#include "check.h"
#include "common/errors.h"
#include "common/state.h"
#include "config/ini.h"
#include "sjis.h"
#include "names.h"

namespace setupcheck {

namespace {

// Every key SETUP.INI can hold, as the program names them.
std::vector<std::string> KnownKeys()
{
    // CheckKeysNotRead uses this list to tell a known key the load did not reach from a misspelt
    // one, and Suggestion picks from it. A new key must be added here, or it is called unknown
    // when the load stops before it.
    std::vector<std::string> keys = {"CompanyName", "GameTitle", "GameDir", "GameExe", "UninstExe",
                                     "SetupBmp", "InstallSelects", "Shortcuts", "GameClass",
                                     "DefaultSelect", "ExecApp", "InstallDirectX", "InstallDXMessage",
                                     "SelectSetupMessage", "AdditionalUninstallFiles"};
    for (int t = 0; t < kInstallTypes; ++t)
        for (const char* name : {"InstallTitle", "InstallFiles", "InstallSize"}) keys.push_back(name + std::to_string(t));
    for (int s = 0; s < kShortcutSlots; ++s) keys.push_back("Shortcut" + std::to_string(s));
    for (int n = 0; n < kDiscCount; ++n) keys.push_back("DiskCheckFile" + std::to_string(n));
    return keys;
}

// Changes ASCII letters only. Bytes above 127, as in Shift-JIS text, pass through unchanged and do
// not depend on the locale, as they would with tolower.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Counts the insertions, deletions and replacements that turn one text into the other, with case
// ignored. A single row is kept: after round i, row[j] is the distance between the first i
// characters of a and the first j of b. Two swapped letters cost 2, so "GameDri" is 2 away from
// "GameDir".
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value must be saved before row[j] is overwritten, because it is the diagonal
            // neighbour of the next column.
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known key a misspelt one most likely means, or "".
std::string Suggestion(const std::string& key)
{
    std::string best;
    // Starting at 3 with a strict comparison accepts at most two edits, and the first key wins a
    // tie. "InstallTitl" is 2 away from InstallTitle0 and from other one-digit titles, so
    // InstallTitle0 is suggested.
    size_t bestDistance = 3;
    for (const std::string& known : KnownKeys()) {
        size_t distance = EditDistance(key, known);
        if (distance < bestDistance) best = known, bestDistance = distance;
    }
    return best;
}

// The number a key's name ends in ("InstallTitle2": 2), or -1; its stem in *stem.
int TrailingNumber(const std::string& key, std::string* stem)
{
    // For "Shortcut12" this gives 8, so the stem is "Shortcut" and the number 12. If the key is
    // nothing but digits, or empty, the search returns npos and the + 1 wraps it to 0, which the
    // next line turns away.
    size_t digits = key.find_last_not_of("0123456789") + 1;
    // *stem is not written when there is no number, so the caller's string stays as it was.
    if (digits == key.size() || digits == 0) return -1;
    *stem = key.substr(0, digits);
    return std::stoi(key.substr(digits));
}

// The whole text must be digits after an optional sign. "+5" and "-1" pass; "", "+", "12KB" and a
// number with a space before it do not.
bool IsDecimal(const std::string& text)
{
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    return at < text.size() && text.find_first_not_of("0123456789", at) == std::string::npos;
}

}  // namespace

void DiscCheck::CheckFileForm()
{
    bool bom = setupIni_.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (bom)
        report_.Error(1, "", "the file begins with a UTF-8 byte order mark (EF BB BF), which the program reads as "
                             "part of the first line, so that it finds no section there; SETUP.INI is Shift-JIS "
                             "without one");
    // Wrong line ends are counted and told in one warning at the first such line, since a file
    // saved the wrong way would otherwise fill the report. Four of them give the first line "and
    // so do 3 more lines".
    const IniLine* firstBadEnd = nullptr;
    int badEnds = 0;
    for (const IniLine& line : Ini().Lines()) {
        // A last line with no ending at all is neither of the two and is not counted.
        if (line.ending == "\n" || line.ending == "\r") {
            if (badEnds++ == 0) firstBadEnd = &line;
        }
        // The byte order mark has its own error above. It is cut off here so that its three bytes
        // are not reported a second time as bad Shift-JIS.
        std::string text = line.number == 1 && bom ? line.text.substr(3) : line.text;
        size_t fault = ShiftJisFault(text);
        // UTF-8 with characters beyond ASCII is almost never meant for Shift-JIS, even where its
        // bytes happen to be Shift-JIS too.
        if (fault == std::string::npos && LooksLikeUtf8(text))
            report_.Warning(line.number, line.kind == IniLine::kEntry ? Display(line.key) : "",
                            "the line is UTF-8 (\"" + text + "\"), whose bytes the program reads as the Shift-JIS " +
                                Quote(text) + ": save SETUP.INI as Shift-JIS (code page 932)");
        if (fault == std::string::npos) continue;
        std::string bytes;
        // Shows at most four bytes from the fault on, fewer if the line ends sooner.
        for (size_t i = fault; i < text.size() && i < fault + 4; ++i) bytes += HexByte(static_cast<unsigned char>(text[i]));
        // Columns count bytes from 1 in the line as it stands in the file. The difference of the
        // two lengths puts back a mark that was cut off: a fault at offset 5 of such a first line
        // is column 5 + 1 + 3 = 9.
        std::string message = "the bytes from column " + std::to_string(fault + 1 + (line.text.size() - text.size())) +
                              " on (" + bytes + ") are not Shift-JIS, so the program shows other characters";
        if (LooksLikeUtf8(text)) message += "; the line is UTF-8: save SETUP.INI as Shift-JIS (code page 932)";
        report_.Error(line.number, line.kind == IniLine::kEntry ? Display(line.key) : "", message);
    }
    if (firstBadEnd != nullptr) {
        std::string message = std::string("the line ends in ") + (firstBadEnd->ending == "\n" ? "LF" : "CR") +
                              " alone, not CR LF as a Windows text";
        if (badEnds > 1) message += " (and so do " + std::to_string(badEnds - 1) + " more lines)";
        report_.Warning(firstBadEnd->number, "", message);
    }
}

// What the loader refused, by the key and the kind of fault it told.
std::string DiscCheck::LoaderFaultWhat(const StopFault& fault) const
{
    const std::string& key = fault.key;
    switch (fault.kind) {
    // A line number other than 0 means that the key is in the file, so it was its value that was
    // empty.
    case kFaultMissingKey: return LineOf(key) ? "empty, which the program takes for missing" : "missing";
    case kFaultAboveLimit:
        return key == "InstallSelects"
                   ? RawValue(key) + " installation types; the dialog has room for " + std::to_string(kInstallTypes)
                   : RawValue(key) + " shortcuts; the program takes at most " + std::to_string(kShortcutSlots);
    case kFaultBelowLeast: return RawValue(key) + " offers no installation type to install";
    case kFaultNoItem:
        if (key == "SetupBmp") return "names no bitmap: its first item is empty";
        if (key == "ExecApp") return "needs a program and its argument (program,file in the game folder)";
        if (key.rfind("InstallFiles", 0) == 0) return "lists no item: its first item is empty";
        // What is left after the three tests above is a Shortcut key, whose icon is optional.
        return "needs a target and a name (target,name[,icon])";
    }
    return "refused";
}

void DiscCheck::CheckLoaderFaults()
{
    // Runs by index because FirstFaultNote takes the fault's position in faults_, not the fault
    // itself.
    for (size_t f = 0; f < faults_.size(); ++f) {
        if (faults_[f].kind == kFaultMissingItem) continue;  // with the items (CheckItems)
        report_.Error(LineOf(faults_[f].key), faults_[f].key, LoaderFaultWhat(faults_[f]) + "; " + FirstFaultNote(f));
    }
}

void DiscCheck::CheckKeysNotRead()
{
    // Behind a byte order mark the program reads nothing: that is the fault, told above.
    if (setupIni_.compare(0, 3, "\xEF\xBB\xBF") == 0) return;
    int setup = Ini().SectionIndexOf("SETUP");
    // The loop below still runs without the section, so other sections and stray lines are
    // reported as well.
    if (setup < 0) report_.Error(0, "", "no section [SETUP]: the program reads every key from it");
    auto wasRead = [&](const std::string& key) {
        return std::any_of(keysRead_.begin(), keysRead_.end(), [&](const auto& k) { return SameProfileName(k.first, key); });
    };
    const std::vector<IniLine>& lines = Ini().Lines();
    for (const IniLine& line : lines) {
        if (line.kind == IniLine::kOther) {
            report_.Warning(line.number, "", "not a KEY=VALUE line: the program passes it by");
        } else if (line.kind == IniLine::kSection && line.sectionIndex != setup) {
            if (SameProfileName(line.section, "SETUP"))
                report_.Warning(line.number, "", "a second section [SETUP]: the program reads the first one only, so "
                                                 "no key below this line is read");
            else
                report_.Warning(line.number, "", "section [" + Display(line.section) + "]: the program reads only [SETUP]");
        } else if (line.kind == IniLine::kEntry && line.sectionIndex < 0) {
            report_.Warning(line.number, Display(line.key), "stands before any section: the program does not read it");
        }
        // Entries before any section have a negative index, and so has setup when there is no
        // [SETUP]. Comparing the two could then find them equal, so setup < 0 is tested
        // separately.
        if (line.kind != IniLine::kEntry || line.sectionIndex != setup || setup < 0) continue;
        int first = Ini().LineOf("SETUP", line.key);
        std::string key = Display(line.key);
        // Must come before wasRead, which goes by name alone: a repeated key would count as read
        // there and pass without a warning.
        if (first != line.number) {
            report_.Warning(line.number, key, "given again: the program reads line " + std::to_string(first) + " only");
            continue;
        }
        if (wasRead(line.key)) continue;
        std::string stem;
        int number = TrailingNumber(line.key, &stem);
        std::vector<std::string> known = KnownKeys();
        bool isKnown = std::any_of(known.begin(), known.end(), [&](const std::string& k) { return SameProfileName(k, line.key); });
        // The numbered keys are sorted out before isKnown is used. With InstallSelects at 2,
        // InstallTitle2 is a known key, but the useful answer is that there is no type 2, not that
        // the load stopped early.
        bool typeKey = SameProfileName(stem, "InstallTitle") || SameProfileName(stem, "InstallFiles") ||
                       SameProfileName(stem, "InstallSize");
        if (number >= 0 && typeKey)
            report_.Warning(line.number, key, "not read: " + (number < kInstallTypes
                                                                  ? "InstallSelects is " + std::to_string(config_.InstallSelects)
                                                                  : "the setup has types 0 to " + std::to_string(kInstallTypes - 1)) +
                                                  ", so there is no type " + std::to_string(number));
        else if (number >= 0 && SameProfileName(stem, "Shortcut"))
            report_.Warning(line.number, key, "not read: " + (number < kShortcutSlots
                                                                  ? "Shortcuts is " + std::to_string(config_.Shortcuts)
                                                                  : "the setup makes at most " + std::to_string(kShortcutSlots) +
                                                                        " shortcuts") +
                                                  ", so there is no shortcut " + std::to_string(number));
        else if (number >= 0 && SameProfileName(stem, "DiskCheckFile"))
            report_.Warning(line.number, key, "not read: the setup knows discs 0 to " + std::to_string(kDiscCount - 1));
        else if (isKnown)
            report_.Warning(line.number, key, "not read (the load stopped before it)");
        else {
            std::string suggestion = Suggestion(line.key);
            report_.Warning(line.number, key, "not a key of SETUP.INI: the program does not read it" +
                                                  (suggestion.empty() ? "" : " (" + suggestion + "?)"));
        }
    }
}

void DiscCheck::CheckValues()
{
    std::set<std::string> seen;
    for (const auto& [key, size] : keysRead_) {
        // A key may be read more than once. It is checked against the buffer size of the first
        // read, and later ones are skipped.
        if (!seen.insert(key).second) continue;
        std::string value = RawValue(key);
        // One byte of the buffer goes to the terminator: a buffer of 64 holds 63 bytes, so a value
        // of 70 loses 7.
        if (static_cast<int>(value.size()) > size - 1)
            report_.Warning(LineOf(key), key, "its value is " + Bytes(value.size()) + " long; the program reads " +
                                                  std::to_string(size - 1) + " of them and loses the rest");
        bool number = key == "InstallSelects" || key == "Shortcuts" || key == "DefaultSelect" ||
                      key == "InstallDirectX" || key.rfind("InstallSize", 0) == 0;
        if (number && !value.empty() && !IsDecimal(value))
            report_.Warning(LineOf(key), key, Quote(value) + " is no plain number: the program reads it as " +
                                                  std::to_string(key.rfind("InstallSize", 0) == 0
                                                                     ? ParseDecimal(value.c_str())
                                                                     : static_cast<unsigned long long>(static_cast<int>(ParseDecimal(value.c_str())))) +
                                                  ", from the digits up to the first other character");
    }
    if (strlen(config_.GameTitle) > sizeof BuiltinTitle - 1)
        report_.Error(LineOf("GameTitle"), "GameTitle",
                      Bytes(strlen(config_.GameTitle)) + " in Shift-JIS, and the title built into setup.exe holds at most " +
                          std::to_string(sizeof BuiltinTitle - 1) + ": no setup.exe takes this disc");
    // Without at least one type there is no valid range to name: the message would speak of types
    // 0 to -1.
    if (config_.InstallSelects > 0 && (config_.DefaultSelect < 0 || config_.DefaultSelect >= config_.InstallSelects))
        report_.Warning(LineOf("DefaultSelect"), "DefaultSelect",
                        std::to_string(config_.DefaultSelect) + " names no type (there are types 0 to " +
                            std::to_string(config_.InstallSelects - 1) + "): the type page starts on type 0");
    int bits = 0;
    std::string directX = RawValue("InstallDirectX");
    // ~3 clears bits 0 and 1 and leaves the ones beyond them. A value of 3 passes; 5 leaves 4 and
    // is reported. bits keeps the full value for the message.
    if (!directX.empty() && ((bits = static_cast<int>(ParseDecimal(directX.c_str()))) & ~3))
        report_.Warning(LineOf("InstallDirectX"), "InstallDirectX",
                        std::to_string(bits) + " sets bits beyond 0 (display drivers) and 1 (sound drivers), which the "
                                               "program passes by");
}

void DiscCheck::CheckTitle()
{
    // A title longer than any built-in one is an error of its own (CheckValues).
    if (!haveProgram_ || config_.GameTitle[0] == '\0' || strlen(config_.GameTitle) > sizeof BuiltinTitle - 1) return;
    // The comparison is exact to the byte, so a difference in case or spacing counts as another
    // title.
    if (program_.title == config_.GameTitle) return;
    char prompt[kTextSize];
    FormatMediumPrompt(prompt, sizeof prompt);  // BuiltinTitle is the program's

    report_.Error(LineOf("GameTitle"), "GameTitle",
                  Quote(config_.GameTitle) + " is not the title built into " + program_.source + " (" +
                      Quote(program_.title) + "): that setup.exe passes this disc by and asks for its own, and the "
                                              "player sees " + Quote(prompt));
}

namespace {

// One row for each list CheckLists goes through. textSize and slots are limits of different kinds:
// the first cuts the text before it is split, the second drops items after it has been.
struct ListKey {
    std::string key;
    int textSize;  // the loader reads the list into this much text
    int slots;     // and keeps this many items
    bool copies;   // InstallFiles: a lost item is a file the game lacks
};

}  // namespace

// Lists as the program's tokenizer splits them: the items it keeps and the ones it loses.
void DiscCheck::CheckLists()
{
    // ExecApp has 2 slots, for the program and its argument, and a Shortcut has 3, for target,
    // name and icon. InstallFiles and Shortcut rows are added only up to the counts in the
    // configuration; numbers beyond those are left to CheckKeysNotRead.
    std::vector<ListKey> lists = {{"SetupBmp", kListTextSize, kSetupBmpSlots, false},
                                  {"ExecApp", kSlotSize, 2, false},
                                  {"AdditionalUninstallFiles", kListTextSize, kUninstallFileSlots, false}};
    for (int t = 0; t < config_.InstallSelects; ++t)
        lists.push_back({"InstallFiles" + std::to_string(t), kListTextSize, kInstallFileSlots, true});
    for (int s = 0; s < config_.Shortcuts; ++s) lists.push_back({"Shortcut" + std::to_string(s), kSlotSize, 3, false});

    for (const ListKey& list : lists) {
        // The text is read into a buffer of the loader's size, so that a long list is cut at the
        // same byte and the items counted are the ones the program would see.
        std::vector<char> text(list.textSize, '\0');
        if (GetPrivateProfileStringA("SETUP", list.key.c_str(), "", text.data(), list.textSize, SetupIniPath) == 0) continue;
        int line = LineOf(list.key);
        // The same finding is an error for InstallFiles and a warning for the other lists.
        auto problem = [&](const std::string& message) {
            if (list.copies) report_.Error(line, list.key, message);
            else report_.Warning(line, list.key, message);
        };
        const char* cursor = text.data();
        int items = 0;
        char item[kSlotSize];
        std::string stoppedAt;
        for (;;) {
            // Keeps the place where the item begins, behind its spaces, because NextListItem moves
            // the cursor on and hands back the item without its prefix. The two characters quoted
            // in the reports come from here.
            const char* start = cursor;
            while (*start == ' ') ++start;
            // Serves as a marker: a value other than -1 after the call means that the item had a
            // prefix. It must be set again before each call, or one prefixed item would make the
            // following ones look prefixed too.
            ListDiscNumber = -1;
            if (!NextListItem(item, sizeof item, &cursor)) break;
            bool prefixed = ListDiscNumber != -1;
            // In an InstallFiles list, a prefix with nothing behind it ends the list. It is not
            // counted as an item, so the report speaks of item items + 1.
            if (list.copies && item[0] == '\0') {
                stoppedAt = std::string(start, 2);
                break;
            }
            ++items;
            if (prefixed && !list.copies && list.key != "AdditionalUninstallFiles")
                report_.Warning(line, list.key, "item " + std::to_string(items) + " begins with " +
                                                    Quote(std::string(start, 2)) + ", which the program takes for a disc "
                                                    "prefix and removes: it reads " + Quote(item));
            // A digit is a true disc number. Any other first character here is a drive letter, as
            // in "C:", which the program counts as disc 0.
            if (prefixed && list.copies && !(*start >= '0' && *start <= '9'))
                report_.Warning(line, list.key, "item " + std::to_string(items) + " begins with a drive, " +
                                                    Quote(std::string(start, 2)) + ", which the program takes for the "
                                                    "disc prefix 0: it copies " + Quote(item) + " from the disc");
        }
        while (*cursor == ' ') ++cursor;
        std::string rest = cursor;
        // Such a key is reported by CheckLoaderFaults, so saying more here would tell the same
        // fault twice.
        if (items == 0 && stoppedAt.empty()) continue;  // no first item: the loader refuses the key
        // The chain gives one reason for the end of the list: a lone prefix, an empty item, or
        // anything else that stopped the split. For "a,b,,c", two items are read and the rest is
        // ",c"; dropping its separator names "c" as lost.
        if (!stoppedAt.empty())
            problem("item " + std::to_string(items + 1) + " is a disc prefix alone (" + Quote(stoppedAt) +
                    "): the list ends there, and the program never copies " + Quote(rest));
        else if (!rest.empty() && *cursor != '\0' && items < list.slots && IsListSeparator(*cursor))
            problem("an empty item ends the list after item " + std::to_string(items) + ": the program never reads " +
                    Quote(rest.substr(1)));
        else if (!rest.empty() && items < list.slots)
            problem("the list ends after item " + std::to_string(items) + ": the program never reads " + Quote(rest));
        // Stands outside the chain because the loop counts items beyond the slots as well. An
        // ExecApp with three items, for example, lists 3 while the program takes the first 2.
        if (items > list.slots)
            problem("lists " + std::to_string(items) + " items; the program takes the first " + std::to_string(list.slots) +
                    " and leaves the rest");
    }
}

}  // namespace setupcheck
