// Checks the setup.exe that the win32 build made: a 32-bit GUI image carrying the SETUP dialog
// exactly as the program's dialog code expects it, the manifest that asks for administrator
// rights, and the update archive.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>

#include "pe_image.h"
#include "win32_build.h"

namespace {

using pe::ResourceId;

constexpr uint16_t kJapanese = 1041;

class SetupExe : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = Win32BuildDir() / "setup.exe";
        if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " not built (run scripts/build.sh win32)";
        image_.emplace(pe::Image::Load(path_));
    }
    const pe::Resource& Single(const ResourceId& type, const ResourceId& name)
    {
        auto found = image_->Find(type, name);
        if (found.size() != 1) throw pe::PeError(type.ToString() + "/" + name.ToString() + ": " +
                                                 std::to_string(found.size()) + " resources, expected 1");
        return *found[0];
    }
    std::filesystem::path path_;
    std::optional<pe::Image> image_;
};

struct ExpectedControl {
    uint16_t id;
    const char* className;
    const char* text;
    uint32_t style;
    int16_t x, y, cx, cy;
};

// The template the dialog code is written against, control by control in tab order.
const ExpectedControl kControls[] = {
    {1, "BUTTON", "次へ", 0x50010001, 279, 200, 50, 14},
    {2, "BUTTON", "中止", 0x50010000, 336, 200, 50, 14},
    {4, "BUTTON", "戻る", 0x50010000, 227, 200, 50, 14},
    {1004, "STATIC", "SETUP.BMP", 0x5000000E, 8, 8, 13, 13},
    {1001, "STATIC", "Info", 0x50020000, 211, 20, 168, 33},
    {1009, "STATIC", "Info2", 0x40020000, 211, 53, 168, 33},
    {1002, "EDIT", "", 0x40810080, 217, 90, 156, 12},
    {1003, "BUTTON", "参照", 0x40010000, 318, 106, 50, 14},
    // The radio buttons a group whose first has the tab stop; the DirectX box a group with one.
    {1005, "BUTTON", "Select0", 0x40032009, 220, 78, 160, 18},
    {1006, "BUTTON", "Select1", 0x40002009, 220, 103, 160, 18},
    {1007, "BUTTON", "Select2", 0x40002009, 220, 128, 160, 18},
    {1008, "BUTTON", "Check1", 0x40032003, 220, 114, 160, 18},
};

TEST_F(SetupExe, DialogTemplateMatchesTheWizardLayout)
{
    auto dialogs = image_->Find(ResourceId::Of(pe::kRtDialog), ResourceId::Of(101));
    ASSERT_EQ(dialogs.size(), 1u) << "dialog 101 in exactly one language";
    EXPECT_EQ(dialogs[0]->language, kJapanese);
    pe::Dialog d = pe::ParseDialog(dialogs[0]->data);

    EXPECT_EQ(d.style, 0x90C808C0u);
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ(d.cx, 394);
    EXPECT_EQ(d.cy, 222);
    EXPECT_FALSE(d.menu.ordinal || !d.menu.text.empty()) << "no menu";
    EXPECT_FALSE(d.windowClass.ordinal || !d.windowClass.text.empty()) << "the system dialog class";
    EXPECT_EQ(d.caption, "SETUP");
    EXPECT_EQ(d.pointSize, std::optional<uint16_t>(11));
    EXPECT_EQ(d.typeface, "ＭＳ Ｐゴシック");

    ASSERT_EQ(d.items.size(), std::size(kControls));
    for (size_t i = 0; i < d.items.size(); ++i) {
        const pe::DialogItem& got = d.items[i];
        const ExpectedControl& want = kControls[i];
        SCOPED_TRACE("control #" + std::to_string(i) + " id " + std::to_string(want.id));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.className, want.className);
        EXPECT_FALSE(got.text.ordinal.has_value());
        EXPECT_EQ(got.text.text, want.text);
        EXPECT_EQ(got.style, want.style) << std::hex << "got 0x" << got.style << ", want 0x" << want.style;
        EXPECT_EQ(got.exStyle, 0u);
        EXPECT_EQ((std::array<int16_t, 4>{got.x, got.y, got.cx, got.cy}),
                  (std::array<int16_t, 4>{want.x, want.y, want.cx, want.cy}));
        EXPECT_TRUE(got.extra.empty());
    }
}

// The manifest with the blanks between its tags taken out, so that its elements read as text.
std::string Compact(const std::string& xml)
{
    std::string out;
    for (size_t i = 0; i < xml.size(); ++i) {
        if (std::isspace(static_cast<unsigned char>(xml[i])) && !out.empty() && out.back() == '>') {
            size_t next = xml.find_first_not_of(" \t\r\n", i);
            if (next != std::string::npos && xml[next] == '<') {
                i = next - 1;
                continue;
            }
        }
        out += xml[i];
    }
    return out;
}

// The value of attribute `name` in the first element `element` of the manifest.
std::string Attribute(const std::string& xml, const std::string& element, const std::string& name)
{
    size_t start = 0;
    do {
        start = xml.find("<" + element, start);
        if (start == std::string::npos) return "(no " + element + ")";
        start += 1 + element.size();
    } while (std::isalnum(static_cast<unsigned char>(xml[start])) || xml[start] == '_');
    std::string tag = xml.substr(start, xml.find('>', start) - start);
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        size_t equals = tag.find_first_not_of(" \t\r\n", at + name.size());
        if (equals == std::string::npos || tag[equals] != '=') continue;
        size_t quote = tag.find_first_not_of(" \t\r\n", equals + 1);
        if (quote == std::string::npos || tag[quote] != '"') continue;
        size_t end = tag.find('"', quote + 1);
        if (end != std::string::npos) return tag.substr(quote + 1, end - quote - 1);
    }
    return "(no " + name + ")";
}

// The programs the win32 build ships, each as the disc carries it: a 32-bit GUI image whose one
// manifest asks for administrator rights (both change what only an administrator may: the
// installation folder below Program Files, the uninstall entry below HKLM).
struct ShippedProgram {
    const char* name;
    const char* file;      // in the win32 build's folder
    const char* identity;  // the manifest's assembly name
};

class ShippedPrograms : public ::testing::TestWithParam<ShippedProgram> {
protected:
    void SetUp() override
    {
        path_ = Win32BuildDir() / GetParam().file;
        if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " not built (run scripts/build.sh win32)";
        image_.emplace(pe::Image::Load(path_));
    }
    std::filesystem::path path_;
    std::optional<pe::Image> image_;
};

TEST_P(ShippedPrograms, IsA32BitGuiProgram)
{
    EXPECT_EQ(image_->Machine(), 0x14C);        // i386
    EXPECT_EQ(image_->OptionalMagic(), 0x10B);  // PE32
    EXPECT_EQ(image_->Subsystem(), 2);          // Windows GUI
    EXPECT_EQ(image_->Characteristics() & 0x2000, 0) << "an executable, not a DLL";
}

TEST_P(ShippedPrograms, ManifestAsksForAdministratorRights)
{
    auto manifests = image_->Find(ResourceId::Of(pe::kRtManifest), ResourceId::Of(1));
    ASSERT_EQ(manifests.size(), 1u);
    std::string xml(manifests[0]->data.begin(), manifests[0]->data.end());
    EXPECT_EQ(image_->Find(ResourceId::Of(pe::kRtManifest), ResourceId::Of(2)).size(), 0u);
    EXPECT_EQ(Attribute(xml, "assemblyIdentity", "name"), GetParam().identity);
    EXPECT_EQ(Attribute(xml, "assemblyIdentity", "version"), "1.0.0.0");
    EXPECT_EQ(Attribute(xml, "assemblyIdentity", "processorArchitecture"), "x86");
    EXPECT_EQ(Attribute(xml, "assemblyIdentity", "type"), "win32");
    EXPECT_EQ(Attribute(xml, "requestedExecutionLevel", "level"), "requireAdministrator");
    EXPECT_EQ(Attribute(xml, "requestedExecutionLevel", "uiAccess"), "false");
}

INSTANTIATE_TEST_SUITE_P(, ShippedPrograms,
                         ::testing::Values(ShippedProgram{"Setup", "setup.exe", "MEADOW.Installer.SETUP"},
                                           ShippedProgram{"Uninstaller", "UNINST.EXE", "MEADOW.Installer.UNINST"}),
                         [](const ::testing::TestParamInfo<ShippedProgram>& info) { return std::string(info.param.name); });

// The title built into the program is the product name of its version information: what the
// publisher's disc check compares a disc's GameTitle with.
TEST_F(SetupExe, VersionInformationNamesTheBuiltInTitle)
{
    const pe::Resource& version = Single(ResourceId::Of(pe::kRtVersion), ResourceId::Of(1));
    EXPECT_EQ(version.language, kJapanese);
    std::map<std::string, std::string> strings = pe::VersionStrings(version.data);
    EXPECT_EQ(strings["ProductName"], SAMPLE_TITLE_UTF8);
    EXPECT_EQ(strings["FileDescription"], std::string(SAMPLE_TITLE_UTF8) + u8" 修正セットアップ");
    EXPECT_EQ(strings["OriginalFilename"], "SETUP.EXE");
}

// The code page that a program's manifest asks for (activeCodePage in the windowsSettings of
// the application element), "" for none; "(misplaced)" when the element stands elsewhere or in
// another namespace, where Windows does not look for it.
std::string ActiveCodePage(const std::string& xml)
{
    if (xml.find("activeCodePage") == std::string::npos) return "";
    const std::string compact = Compact(xml);
    const std::string before =
        "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>"
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">";
    const std::string after = "</activeCodePage></windowsSettings></application>";
    size_t start = compact.find(before);
    if (start == std::string::npos) return "(misplaced)";
    start += before.size();
    size_t end = compact.find('<', start);
    if (end == std::string::npos || compact.compare(end, after.size(), after) != 0) return "(misplaced)";
    return compact.substr(start, end - start);
}

// Whether the win32 build was configured with the Japanese code page for the shipped program.
bool BuiltWithJapaneseCodePage()
{
    std::ifstream cache(Win32BuildDir() / "CMakeCache.txt");
    std::string line;
    while (std::getline(cache, line))
        if (line.rfind("JAPANESE_CODE_PAGE:", 0) == 0) {
            std::string value = line.substr(line.find('=') + 1);
            return value == "ON" || value == "1" || value == "TRUE" || value == "YES";
        }
    return false;
}

struct ManifestCase {
    const char* name;
    const char* program;  // below the win32 build
    bool japanese;        // built with the Japanese code page (else as the build was configured)
};

class SetupManifest : public ::testing::TestWithParam<ManifestCase> {};

// The shipped program asks for a code page only when the publisher built it so; the test
// build of e2e/japanese always does. Either way the rest of the manifest is the shipped one's.
TEST_P(SetupManifest, AsksForTheJapaneseCodePageOnlyWhenBuiltSo)
{
    const ManifestCase& c = GetParam();
    std::filesystem::path path = Win32BuildDir() / c.program;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not built (run scripts/build.sh win32)";
    pe::Image image = pe::Image::Load(path);
    auto found = image.Find(ResourceId::Of(pe::kRtManifest), ResourceId::Of(1));
    ASSERT_EQ(found.size(), 1u);
    std::string xml(found[0]->data.begin(), found[0]->data.end());
    bool japanese = c.japanese || BuiltWithJapaneseCodePage();
    EXPECT_EQ(ActiveCodePage(xml), japanese ? "ja-JP" : "");
    EXPECT_EQ(Attribute(xml, "assemblyIdentity", "name"), "MEADOW.Installer.SETUP");
    EXPECT_EQ(Attribute(xml, "assemblyIdentity", "version"), "1.0.0.0");
    EXPECT_EQ(Attribute(xml, "requestedExecutionLevel", "level"), "requireAdministrator");
    EXPECT_EQ(Attribute(xml, "requestedExecutionLevel", "uiAccess"), "false");
}

INSTANTIATE_TEST_SUITE_P(Programs, SetupManifest,
                         ::testing::Values(ManifestCase{"shipped", "setup.exe", false},
                                           ManifestCase{"japanese", "e2e/japanese/SETUP.EXE", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupExe, CarriesTheUpdateArchiveTheBuildPacked)
{
    if (!EXPECT_UPDATE_RESOURCE) GTEST_SKIP() << "no res/update in this checkout yet";
    const pe::Resource& update = Single(ResourceId::Of("UPDATE"), ResourceId::Of(102));
    EXPECT_EQ(update.language, kJapanese);
    std::ifstream in(Win32BuildDir() / "res/update/update.fa2", std::ios::binary);
    ASSERT_TRUE(in) << "update.fa2 missing beside setup.exe's build";
    std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(update.data.size(), 16u);
    EXPECT_EQ(std::string(update.data.begin(), update.data.begin() + 4), std::string("FA2\0", 4));
    EXPECT_TRUE(update.data == packed) << "the resource is not the archive fa2 wrote";
}

}  // namespace

namespace {

// The reader is pointed at files a broken build may leave behind: a cut image must give a
// PeError, not a read past the end of the buffer (the sanitizer build watches for that).
TEST_F(SetupExe, ReaderRefusesCutImages)
{
    std::ifstream in(path_, std::ios::binary);
    std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), {});
    // Shorter than the DOS header: nothing can be read from it.
    for (size_t cut : {size_t(0), size_t(1), size_t(0x3F)}) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + std::min(cut, whole.size()));
        EXPECT_THROW(pe::Image{std::move(part)}, pe::PeError) << cut;
    }
    // Longer cuts end inside the headers, the sections or the resources: the reader may refuse
    // them or read what is there, but never reads past the image (the sanitizer build shows it).
    for (size_t cut : {size_t(0x40), size_t(0x90), size_t(0x180), size_t(0x400), whole.size() / 2,
                       whole.size() - 1}) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + std::min(cut, whole.size()));
        try {
            pe::Image img(std::move(part));
            img.Resources();
        } catch (const pe::PeError&) {
        }
    }
}

}  // namespace
