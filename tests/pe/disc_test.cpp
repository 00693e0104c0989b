// Checks the sample disc that the win32 build laid out: a SETUP.INI in the form the setup reads
// (Shift-JIS, CR LF) whose every named file is on the disc, bitmaps the dialog's loader takes,
// and the game's programs in working shape.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "pe_image.h"
#include "win32_build.h"

namespace {

namespace fs = std::filesystem;
using pe::ResourceId;

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Shift-JIS (code page 932) to UTF-8; throws on bytes that are not valid CP932.
std::string Cp932ToUtf8(const std::string& in)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv lacks CP932");
    std::string out(in.size() * 3 + 1, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("not CP932 at byte " + std::to_string(in.size() - srcLeft));
    out.resize(out.size() - dstLeft);
    return out;
}

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The [SETUP] section, keys upper-cased as the profile API compares them.
std::map<std::string, std::string> SetupSection(const std::string& text)
{
    std::map<std::string, std::string> keys;
    bool inSetup = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 2;
        line = Trim(line);
        if (!line.empty() && line[0] == '[') {
            inSetup = Upper(line) == "[SETUP]";
        } else if (size_t eq = line.find('='); inSetup && eq != std::string::npos) {
            keys.emplace(Upper(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
        }
    }
    return keys;
}

struct ListItem {
    std::string name;
    int disc;  // the disc it is copied from: its own prefix, else the one before it, else 0
};

// Items of a comma-separated list as the setup reads them: the blanks before each item and a
// disc prefix removed, the disc number carried on to the items after it.
std::vector<ListItem> DiscListItems(const std::string& list)
{
    std::vector<ListItem> items;
    int disc = 0;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t comma = std::min(list.find(',', pos), list.size());
        std::string item = list.substr(pos, comma - pos);
        item.erase(0, item.find_first_not_of(' '));
        if (item.empty()) break;
        if (item.size() >= 2 && item[1] == ':') {
            if (std::isdigit(static_cast<unsigned char>(item[0]))) disc = item[0] - '0';
            item.erase(0, 2);
        }
        items.push_back({item, disc});
        pos = comma + 1;
    }
    return items;
}

std::vector<std::string> ListItems(const std::string& list)
{
    std::vector<std::string> names;
    for (const ListItem& item : DiscListItems(list)) names.push_back(item.name);
    return names;
}

// A disc path as Windows finds it: backslashes, any letter case.
std::optional<fs::path> OnDisc(const fs::path& root, const std::string& windowsPath)
{
    fs::path at = root;
    size_t pos = 0;
    while (pos <= windowsPath.size()) {
        size_t slash = std::min(windowsPath.find('\\', pos), windowsPath.size());
        std::string part = Upper(windowsPath.substr(pos, slash - pos));
        pos = slash + 1;
        if (part.empty()) continue;
        if (!fs::is_directory(at)) return std::nullopt;
        std::optional<fs::path> next;
        for (const auto& e : fs::directory_iterator(at))
            if (Upper(e.path().filename().string()) == part) next = e.path();
        if (!next) return std::nullopt;
        at = *next;
    }
    return at;
}

uint32_t Le32(const std::string& b, size_t at)
{
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

class SampleDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = Win32BuildDir() / "disc";
        if (!fs::exists(root_ / "SETUP.INI")) GTEST_SKIP() << root_ << " not laid out (run scripts/build.sh win32)";
        raw_ = ReadFile(root_ / "SETUP.INI");
        keys_ = SetupSection(Cp932ToUtf8(raw_));
    }
    std::string Key(const std::string& name) { return keys_.count(Upper(name)) ? keys_[Upper(name)] : ""; }
    // The items that installation type t copies, with their discs.
    std::vector<ListItem> TypeDiscItems(int t) { return DiscListItems(Key("InstallFiles" + std::to_string(t))); }
    std::vector<std::string> TypeItems(int t) { return ListItems(Key("InstallFiles" + std::to_string(t))); }
    // The folder laid out as a disc: the first disc (disc 1) is the one the setup runs from, and
    // so holds the items of disc 0 as well; disc 2 is the second.
    fs::path DiscRoot(int disc) const { return disc == 2 ? root_.parent_path() / "disc2" : root_; }

    fs::path root_;
    std::string raw_;
    std::map<std::string, std::string> keys_;
};

TEST_F(SampleDisc, SetupIniIsShiftJisWithCrLfAndCarriesTheTitle)
{
    EXPECT_EQ(raw_.find("\n"), raw_.find("\r\n") + 1) << "first line end is CR LF";
    EXPECT_EQ(std::count(raw_.begin(), raw_.end(), '\n'), std::count(raw_.begin(), raw_.end(), '\r'));
    EXPECT_EQ(Key("GameTitle"), SAMPLE_TITLE_UTF8);
    // The setup compares the title byte for byte against its own 31-byte Shift-JIS field.
    size_t title = raw_.find("GameTitle=") + 10;
    EXPECT_LE(raw_.find("\r\n", title) - title, 31u);
    for (const char* key : {"CompanyName", "GameTitle", "GameDir", "GameExe", "UninstExe", "SetupBmp",
                            "InstallSelects", "Shortcuts"})
        EXPECT_FALSE(Key(key).empty()) << key << " is mandatory";
    EXPECT_EQ(Key("GameClass"), "HOSHIKAGE_SANPO_CLASS");
}

TEST_F(SampleDisc, EveryFileTheSetupNeedsIsOnTheDisc)
{
    const int types = std::stoi(Key("InstallSelects"));
    ASSERT_GE(types, 1);
    ASSERT_LE(types, 3);
    int defaultType = Key("DefaultSelect").empty() ? 0 : std::stoi(Key("DefaultSelect"));
    EXPECT_TRUE(defaultType >= 0 && defaultType < types);
    bool someFolder = false;
    for (int t = 0; t < types; ++t) {
        SCOPED_TRACE("InstallFiles" + std::to_string(t));
        EXPECT_FALSE(Key("InstallTitle" + std::to_string(t)).empty());
        std::vector<std::string> items = TypeItems(t);
        ASSERT_FALSE(items.empty());
        for (const ListItem& item : TypeDiscItems(t)) {
            ASSERT_LE(item.disc, 2) << item.name << ": the sample has two discs";
            auto found = OnDisc(DiscRoot(item.disc), item.name);
            EXPECT_TRUE(found) << item.name << " on disc " << item.disc;
            if (found && fs::is_directory(*found)) someFolder = true;
        }
        // What the installed game is started and uninstalled by, and Game Explorer's file.
        for (const std::string& needed : {Key("GameExe"), Key("UninstExe"), std::string("setup.dll")})
            EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const std::string& i) { return Upper(i) == Upper(needed); }))
                << needed << " is not installed";
    }
    EXPECT_TRUE(someFolder) << "one type should copy a folder";
    EXPECT_TRUE(OnDisc(root_, "SETUP.EXE"));

    const int shortcuts = std::stoi(Key("Shortcuts"));
    bool web = false, icon = false;
    for (int s = 0; s < shortcuts; ++s) {
        std::vector<std::string> parts = ListItems(Key("Shortcut" + std::to_string(s)));
        ASSERT_GE(parts.size(), 2u) << "Shortcut" << s;
        if (parts[0].rfind("http://", 0) == 0) {
            web = true;
            continue;
        }
        std::vector<std::string> installed = TypeItems(0);
        for (size_t k = 0; k < parts.size(); k += 2) {  // target, and the icon when given
            EXPECT_TRUE(std::find(installed.begin(), installed.end(), parts[k]) != installed.end()) << parts[k];
            icon = icon || k == 2;
        }
    }
    EXPECT_TRUE(web && icon) << "a web shortcut and a link with an icon";
}

// The setup asks for a disc by its number ("ディスク %i"), so the numbers are the ones printed
// on the discs: the first disc is 1, the second 2, each proved by a check file found on that
// disc and not on the other. Items without a prefix are disc 0, which has no check file: the
// single-disc types are copied from the disc the setup runs from without a prompt, and stay
// single-disc types, whose sizes the type page measures.
TEST_F(SampleDisc, DiscNumbersAreTheOnesOnTheDiscs)
{
    EXPECT_EQ(Key("DiskCheckFile0"), "") << "disc 0 is never asked for";
    for (int disc : {1, 2}) {
        SCOPED_TRACE("DiskCheckFile" + std::to_string(disc));
        std::string check = Key("DiskCheckFile" + std::to_string(disc));
        ASSERT_FALSE(check.empty());
        EXPECT_TRUE(OnDisc(DiscRoot(disc), check)) << "on disc " << disc;
        EXPECT_FALSE(OnDisc(DiscRoot(3 - disc), check)) << "not on disc " << 3 - disc;
    }
    std::map<int, int> typesOnDisc;  // disc number: the types that copy from it
    const int types = std::stoi(Key("InstallSelects"));
    for (int t = 0; t < types; ++t) {
        std::set<int> discs;
        for (const ListItem& item : TypeDiscItems(t)) discs.insert(item.disc);
        for (int disc : discs) ++typesOnDisc[disc];
        // A type on two discs names both, so the first disc is checked before the second is asked for.
        if (discs.count(2)) {
            EXPECT_EQ(discs, (std::set<int>{1, 2})) << "InstallFiles" << t;
        }
    }
    EXPECT_GE(typesOnDisc[2], 1) << "one type takes items from the second disc";
    EXPECT_GE(typesOnDisc[0], 1) << "a single-disc type, without prefixes";
}

TEST_F(SampleDisc, SplashBitmapsAreWhatTheDialogLoaderTakes)
{
    std::vector<std::string> names = ListItems(Key("SetupBmp"));
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto path = OnDisc(root_, name);
        ASSERT_TRUE(path);
        std::string b = ReadFile(*path);
        ASSERT_GE(b.size(), 54u);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(Le32(b, 10), 54u) << "pixels right after the 40-byte header";
        EXPECT_EQ(Le32(b, 14), 40u);
        uint32_t width = Le32(b, 18), height = Le32(b, 22);
        EXPECT_EQ(Le32(b, 28) & 0xFFFF, 24u);
        EXPECT_EQ(Le32(b, 30), 0u) << "uncompressed";
        EXPECT_TRUE(int32_t(height) > 0) << "bottom-up";
        EXPECT_EQ(b.size(), 54 + (width * 3 + 3) / 4 * 4 * height);
        // The dialog's picture area, from its left edge to the Info line, above the buttons.
        EXPECT_LE(width, 344u);
        EXPECT_LE(height, 344u);
    }
}

TEST_F(SampleDisc, GameProgramsAreWin32Images)
{
    for (const char* name : {"HOSHI.EXE", "UNINST.EXE"}) {
        pe::Image img = pe::Image::Load(root_ / name);
        EXPECT_EQ(img.Machine(), 0x14C) << name;
        EXPECT_EQ(img.Subsystem(), 2) << name << " shows no console";
    }
    pe::Image hoshi = pe::Image::Load(root_ / "HOSHI.EXE");
    EXPECT_EQ(hoshi.Find(ResourceId::Of(pe::kRtGroupIcon), ResourceId::Of(1)).size(), 1u);

    pe::Image gamedef = pe::Image::Load(root_ / "setup.dll");
    EXPECT_NE(gamedef.Characteristics() & 0x2000, 0) << "a DLL";
    auto gdf = gamedef.Find(ResourceId::Of("DATA"), ResourceId::Of("__GDF_XML"));
    ASSERT_EQ(gdf.size(), 1u);
    std::string xml(gdf[0]->data.begin(), gdf[0]->data.end());
    EXPECT_NE(xml.find("<GameDefinition gameID=\"{"), std::string::npos);
    EXPECT_NE(xml.find(std::string("<Name>") + SAMPLE_TITLE_UTF8 + "</Name>"), std::string::npos);

    EXPECT_EQ(ReadFile(root_ / "SETUP.EXE"), ReadFile(Win32BuildDir() / "setup.exe"))
        << "the disc carries a stale setup.exe";
    EXPECT_EQ(ReadFile(root_ / "UNINST.EXE"), ReadFile(Win32BuildDir() / "UNINST.EXE"))
        << "the disc's uninstaller is the one the build ships";
}

}  // namespace
