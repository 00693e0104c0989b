// setupcheck on the win32 build's sample disc (skipped when it has not been built): the disc
// checks without errors, with the one warning samples/README.md gives as meant; the setup.exe
// builds of the Wine cases' update packages draw what those cases find; and the dry run of each
// type leaves what the Wine installation of that type leaves (its case's transcript).
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "disc_folder.h"
#include "win32_build.h"

namespace {

using Lines = std::vector<std::string>;

const char kDirectXWarning[] =
    "SETUP.INI:23: warning: InstallDirectX: the welcome page offers DirectX, but the first disc has no folder "
    "\"directx\" beside SETUP.EXE, where the setup looks for DirectX's redistributable: a player who ticks the box "
    "gets a \"DirectX Setup Failed\" box";

class SampleDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        build_ = Win32BuildDir();
        if (!fs::exists(build_ / "setup.exe") || !fs::exists(build_ / "disc" / "SETUP.INI"))
            GTEST_SKIP() << build_ << " holds no sample disc (run scripts/build.sh win32)";
    }
    CheckRun Check(const std::string& setupExe, bool dryRun = false) const
    {
        Lines arguments = {"--setup", (build_ / setupExe).string(), (build_ / "disc").string(), (build_ / "disc2").string()};
        if (dryRun) arguments.insert(arguments.begin(), "--dry-run");
        return RunSetupCheck(build_, arguments);
    }
    fs::path build_;
};

TEST_F(SampleDisc, ChecksWithoutErrors)
{
    CheckRun run = Check("setup.exe");
    EXPECT_EQ(run.problems, Lines{kDirectXWarning}) << run.output;
    EXPECT_EQ(run.status, 0);
}

// The sample discs laid out again with another setup.exe of the win32 build as their SETUP.EXE.
class SampleDiscWithOtherSetup : public DiscFolders {
protected:
    void SetUp() override
    {
        build_ = Win32BuildDir();
        if (!fs::exists(build_ / "setup.exe") || !fs::exists(build_ / "disc" / "SETUP.INI"))
            GTEST_SKIP() << build_ << " holds no sample disc (run scripts/build.sh win32)";
        DiscFolders::SetUp();
    }
    CheckRun CheckWith(const std::string& setupExe)
    {
        fs::remove_all(root_ / "disc1");
        fs::remove_all(root_ / "disc2");
        fs::copy(build_ / "disc", root_ / "disc1", fs::copy_options::recursive);
        fs::copy(build_ / "disc2", root_ / "disc2", fs::copy_options::recursive);
        fs::copy_file(build_ / setupExe, root_ / "disc1" / "SETUP.EXE", fs::copy_options::overwrite_existing);
        return Check({"disc1", "disc2"});
    }
    fs::path build_;
};

TEST_F(SampleDiscWithOtherSetup, UpdatePackagesOfTheWineCases)
{
    const std::string of = " (the update package of disc1/SETUP.EXE)";
    CheckRun update = CheckWith("e2e/update/SETUP.EXE");
    EXPECT_EQ(update.problems,
              (Lines{kDirectXWarning,
                     u8"UPDATE.INI:8: error: UpdateFile03: type 1 installs no folder \"DATA\" for \"DATA\\表紙.DAT\", and the update makes none: the installation fails at its end, and the player sees \"ファイルの書き込みに失敗しました\"" + of}))
        << update.output;
    EXPECT_EQ(update.status, 1);
    CheckRun overwrite = CheckWith("e2e/overwrite/SETUP.EXE");
    EXPECT_EQ(overwrite.problems,
              (Lines{kDirectXWarning,
                     "UPDATE.INI:6: warning: UpdateFile00: type 1 installs no \"DATA\\VERSION.DAT\", and OverwriteOnly replaces installed files only: it is never written there" + of,
                     "UPDATE.INI:7: warning: UpdateFile01: types 0, 1 and 2 install no \"NEW.TXT\", and OverwriteOnly replaces installed files only: it is never written there" + of}))
        << overwrite.output;
    EXPECT_EQ(overwrite.status, 0);
}

// A disc of another title carrying the sample's setup.exe: that setup.exe would never take it,
// and the dry run shows so.
class OtherGameWithTheSampleSetup : public DiscFolders {};

TEST_F(OtherGameWithTheSampleSetup, IsAnErrorOfItsTitle)
{
    fs::path setupExe = Win32BuildDir() / "setup.exe";
    if (!fs::exists(setupExe)) GTEST_SKIP() << setupExe << " not built (run scripts/build.sh win32)";
    LayOutGame(SetupIniLines({u8"GameTitle=よるのさんぽみち"}));
    fs::copy_file(setupExe, root_ / "disc1" / "SETUP.EXE", fs::copy_options::overwrite_existing);
    CheckRun run = Check({"--dry-run", "disc1"});
    const std::string title = SAMPLE_TITLE_UTF8;
    EXPECT_EQ(run.problems,
              (Lines{u8"SETUP.INI:3: error: GameTitle: \"よるのさんぽみち\" is not the title built into disc1/SETUP.EXE (\"" + title +
                         u8"\"): that setup.exe passes this disc by and asks for its own, and the player sees \"DVD-ROMドライブに「" +
                         title + u8"」ゲームディスクを入れて下さい\"",
                     "SETUP.INI:3: error: GameTitle: the dry run's setup program (disc1/SETUP.EXE, title \"" + title +
                         "\") does not take this disc"}))
        << run.output;
    EXPECT_EQ(run.status, 1);
}

// ---- the dry run against the Wine installation

Lines ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The transcript a case expects, its parts' included.
Lines ExpectedTranscript(const std::string& name, const char* folder = "cases", const char* suffix = ".case")
{
    Lines lines = ReadLines(fs::path(E2E_CASES_DIR) / folder / (name + suffix)), out;
    auto expect = std::find(lines.begin(), lines.end(), "--- expect");
    for (auto line = expect == lines.end() ? expect : expect + 1; line != lines.end(); ++line) {
        if (line->rfind("include ", 0) == 0) {
            Lines part = ExpectedTranscript(line->substr(8), "parts", ".part");
            out.insert(out.end(), part.begin(), part.end());
        } else {
            out.push_back(*line);
        }
    }
    return out;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The quoted texts of a transcript line: name="text" (backslashes and quotes escaped).
std::string Field(const std::string& line, const std::string& name)
{
    size_t at = line.find(name + "=\"");
    if (at == std::string::npos) return "?";
    std::string text;
    for (size_t i = at + name.size() + 2; i < line.size() && line[i] != '"'; ++i) text += line[i] == '\\' ? line[++i] : line[i];
    return text;
}

const char kInstallDir[] = "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi";

// What an installation left, as both sides can say it.
struct Installation {
    Lines boxes;                               // texts, in order
    std::set<std::string> entries;             // "folder REL", "file REL" below the installation folder
    std::map<std::string, uint64_t> sizes;     // REL: bytes (the dry run), or of the disc file it equals (Wine)
    std::map<std::string, std::set<std::string>> registry;  // KEY (upper case): "NAME TYPE DATA"
    std::map<std::string, std::string> links;  // file name in the Start menu: what it leads to
    std::string playTask;
    std::string gameDefinition, gameFolder;
    bool updateIni = false;
};

Installation FromWine(const Lines& transcript, const fs::path& build)
{
    Installation wine;
    fs::path disc = build / "disc";
    std::string block, against, key;
    for (const std::string& raw : transcript) {
        std::string line = Replace(Replace(raw, "%USERPROFILE%", "C:\\Users\\User"), "%GUID_BYTES%", "%GUID%");
        if (line == "insert sample") disc = build / "disc";
        if (line == "insert sample2") disc = build / "disc2";
        if (line.rfind("box ", 0) == 0) wine.boxes.push_back(Field(line, "text"));
        if (line.rfind("files ", 0) == 0) {
            size_t split = line.find(" against ");
            block = line.substr(6, split == std::string::npos ? std::string::npos : split - 6);
            against = split == std::string::npos ? "" : line.substr(split + 9);
            continue;
        }
        if (line.rfind("  folder ", 0) == 0 || line.rfind("  file ", 0) == 0) {
            if (block.rfind(kInstallDir, 0) != 0) continue;
            std::string below = block.size() > sizeof kInstallDir - 1 ? block.substr(sizeof kInstallDir) + "\\" : "";
            bool folder = line.rfind("  folder ", 0) == 0;
            std::string rest = line.substr(folder ? 9 : 7);
            std::string rel = below + (folder ? rest : rest.substr(0, rest.find(" writable")));
            wine.entries.insert((folder ? "folder " : "file ") + rel);
            if (!folder && rest.find("same bytes") != std::string::npos) {
                std::string onDisc = against.substr(3) + (against.size() > 3 ? "\\" : "") + rest.substr(0, rest.find(" writable"));
                wine.sizes[rel] = fs::file_size(disc / Replace(onDisc, "\\", "/"));
            }
            continue;
        }
        block.clear();
        if (line.rfind("HKEY_", 0) == 0) key = Upper(line);
        else if (line.rfind("    ", 0) == 0 && !key.empty()) wine.registry[key].insert(line.substr(4));
        else key.clear();
        if (line.rfind("link ", 0) == 0) {
            std::string path = line.substr(5, line.find(": target=") - 5);
            std::string what = "target \"" + Field(line, "target") + "\" icon \"" + Field(line, "icon") + "\"," +
                               line.substr(line.find("\",", line.find("icon=")) + 2, 1) + " description \"" +
                               Field(line, "description") + "\"";
            if (path.find("PlayTasks") != std::string::npos) wine.playTask = what;
            else wine.links[path.substr(path.rfind('\\') + 1)] = what;
        }
        if (line.rfind("url ", 0) == 0) {
            std::string path = line.substr(4, line.find(": \"") - 4);
            wine.links[path.substr(path.rfind('\\') + 1)] = line.substr(line.find(": \"") + 2);
        }
        if (line.find("UPDATE.INI: [UPDATE]") != std::string::npos) wine.updateIni = true;
    }
    // Wine's game list: the definition and the folder it was registered with.
    for (const auto& [name, values] : wine.registry) {
        if (name.find("\\GAMEUX\\") == std::string::npos) continue;
        for (const std::string& value : values) {
            if (value.rfind("ConfigGDFBinaryPath    REG_SZ    ", 0) == 0) wine.gameDefinition = value.substr(33);
            if (value.rfind("ConfigApplicationPath    REG_SZ    ", 0) == 0) wine.gameFolder = value.substr(35);
        }
    }
    return wine;
}

Installation FromDryRun(const std::string& output, int type)
{
    Installation dry;
    std::istringstream in(output);
    std::string line, key, guidBytes;
    bool inType = false, inFolder = false, inRegistry = false, inStartMenu = false;
    while (std::getline(in, line)) {
        if (line.rfind("dry run of type ", 0) == 0) inType = line.rfind("dry run of type " + std::to_string(type) + " ", 0) == 0;
        if (!inType) continue;
        if (line.rfind("  ", 0) == 0 && line.rfind("    ", 0) != 0) {
            inFolder = line.rfind("  installation folder ", 0) == 0;
            inRegistry = line == "  registry:";
            inStartMenu = line.rfind("  start menu ", 0) == 0;
        }
        if (line.rfind("  box ", 0) == 0) {
            size_t text = line.find("\": \"") + 4;
            dry.boxes.push_back(line.substr(text, line.rfind("\" [") - text));
        } else if (inFolder && line.rfind("    folder ", 0) == 0) {
            dry.entries.insert("folder " + line.substr(11));
        } else if (inFolder && line.rfind("    file ", 0) == 0) {
            std::string rest = line.substr(9);
            std::string rel = rest.substr(0, rest.rfind(' '));
            dry.entries.insert("file " + rel);
            dry.sizes[rel] = std::stoull(rest.substr(rest.rfind(' ') + 1));
        } else if (inRegistry && line.rfind("    HKEY_", 0) == 0) {
            key = Upper(line.substr(4));
        } else if (inRegistry && line.rfind("        ", 0) == 0) {
            std::string value = line.substr(8);
            if (value.rfind("GUIDGameExplorerInstall ", 0) == 0) value = "GUIDGameExplorerInstall    REG_BINARY    %GUID%";
            // The programs' bytes change with every build: the Wine cases read the size as %SIZE%.
            if (value.rfind("EstimatedSize ", 0) == 0) value = "EstimatedSize    REG_DWORD    %SIZE%";
            dry.registry[key].insert(value);
        } else if (inStartMenu && line.rfind("    link ", 0) == 0) {
            dry.links[line.substr(9, line.find(": target ") - 9)] = line.substr(line.find(": target ") + 2);
        } else if (inStartMenu && line.rfind("    url ", 0) == 0) {
            dry.links[line.substr(8, line.find(": \"") - 8)] = line.substr(line.find(": \"") + 2);
        } else if (line.rfind("  game explorer: AddGame \"", 0) == 0) {
            size_t first = line.find('"') + 1, end = line.find('"', first);
            dry.gameDefinition = line.substr(first, end - first);
            size_t second = line.find('"', end + 1) + 1;
            dry.gameFolder = line.substr(second, line.find('"', second) - second);
        } else if (line.rfind("  play task ", 0) == 0) {
            dry.playTask = line.substr(line.find(": target ") + 2);
        } else if (line.rfind("  update: UPDATE.INI written", 0) == 0) {
            dry.updateIni = true;
        }
    }
    return dry;
}

struct TypeCase {
    int type;
    const char* wineCase;
};

void PrintTo(const TypeCase& row, std::ostream* out) { *out << "type " << row.type << " (" << row.wineCase << ")"; }

class SampleDryRun : public SampleDisc, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(SampleDryRun, LeavesWhatTheWineInstallationLeaves)
{
    CheckRun run = Check("setup.exe", true);
    ASSERT_EQ(run.status, 0) << run.output;
    Installation dry = FromDryRun(run.output, GetParam().type);
    Installation wine = FromWine(ExpectedTranscript(GetParam().wineCase), build_);
    EXPECT_EQ(dry.boxes, wine.boxes);
    EXPECT_EQ(dry.entries, wine.entries);
    ASSERT_FALSE(wine.sizes.empty());
    for (const auto& [file, size] : wine.sizes) EXPECT_EQ(dry.sizes[file], size) << file;
    for (const char* key : {"HKEY_CURRENT_USER\\SOFTWARE\\SANPOSOFT\\HOSHIKAGESANPOMICHI",
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\HOSHIKAGESANPOMICHI"}) {
        ASSERT_FALSE(wine.registry[key].empty()) << key;
        EXPECT_EQ(dry.registry[key], wine.registry[key]) << key;
    }
    EXPECT_EQ(dry.links, wine.links);
    EXPECT_EQ(dry.playTask, wine.playTask);
    EXPECT_EQ(dry.gameDefinition, wine.gameDefinition);
    EXPECT_EQ(dry.gameFolder, wine.gameFolder);
    EXPECT_TRUE(dry.updateIni);
    EXPECT_TRUE(wine.updateIni);
}

const TypeCase kTypes[] = {
    {0, "install-game-explorer"},
    {1, "install-type1-game-explorer"},
    {2, "install-type2-game-explorer"},
};

INSTANTIATE_TEST_SUITE_P(, SampleDryRun, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return "Type" + std::to_string(info.param.type); });

}  // namespace
