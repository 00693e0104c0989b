/*
 * Reduces two text reports of one installation to the same Installation record, so that plain
 * comparisons can hold them against each other. A case file is read and its parts spliced in, and
 * the resulting lines go through the Wine reader; the dry run's output goes through its own
 * reader. Both readers walk the lines once and remember which block or section they are in,
 * because an indented line has a meaning only below its heading. What differs between runs or
 * sides is rewritten to one spelling on the way in, so a new kind of line needs the same form from
 * both readers.
 */
#include "transcripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A file that can't be opened gives no lines rather than an error, so a misspelt case name shows
// up later as an empty transcript.
Lines ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// Changes ASCII letters only, whatever the locale, and leaves the bytes of other characters alone.
// Registry key names don't depend on case, so both readers store them this way to meet in the map.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The quoted texts of a transcript line: name="text" (backslashes and quotes escaped).
std::string Field(const std::string& line, const std::string& name)
{
    // A missing field gives "?", which keeps it apart from a field that is there but empty. The 2
    // below steps over the equals sign and the opening quote; a backslash is dropped and the
    // character after it taken as it is, so an escaped quote doesn't end the text.
    size_t at = line.find(name + "=\"");
    if (at == std::string::npos) return "?";
    std::string text;
    for (size_t i = at + name.size() + 2; i < line.size() && line[i] != '"'; ++i) text += line[i] == '\\' ? line[++i] : line[i];
    return text;
}


}  // namespace

// The transcript a case expects, its parts' included.
Lines ExpectedTranscript(const std::string& name, const char* folder, const char* suffix)
{
    // Only what follows the "--- expect" line counts; without that line the result is empty. This
    // holds for parts too, which need the marker themselves.
    Lines lines = ReadLines(fs::path(E2E_CASES_DIR) / folder / (name + suffix)), out;
    auto expect = std::find(lines.begin(), lines.end(), "--- expect");
    for (auto line = expect == lines.end() ? expect : expect + 1; line != lines.end(); ++line) {
        if (line->rfind("include ", 0) == 0) {
            // The included lines take the place of the include line, so the order of the
            // transcript is kept. Parts may include further parts, but never in a circle.
            Lines part = ExpectedTranscript(line->substr(8), "parts", ".part");
            out.insert(out.end(), part.begin(), part.end());
        } else {
            out.push_back(*line);
        }
    }
    return out;
}

Installation FromWine(const Lines& transcript, const std::string& installDir, const std::map<std::string, fs::path>& discs)
{
    Installation wine;
    // Until the first "insert" line the disc is the first in the map's order, that is by name, so
    // discs must hold at least one entry.
    fs::path disc = discs.begin()->second;
    const std::string kInstallDir = installDir;
    std::string block, against, key;
    for (const std::string& raw : transcript) {
        // The user's folder is written out, and the GUID given as bytes gets the placeholder that
        // FromDryRun writes for it.
        std::string line = Replace(Replace(raw, "%USERPROFILE%", "C:\\Users\\User"), "%GUID_BYTES%", "%GUID%");
        if (line.rfind("insert ", 0) == 0 && discs.count(line.substr(7))) disc = discs.at(line.substr(7));
        if (line.rfind("box ", 0) == 0) wine.boxes.push_back(Field(line, "text"));
        if (line.rfind("files ", 0) == 0) {
            // "files C:\Game\DATA against D:\DATA" gives the block C:\Game\DATA and the disc
            // folder D:\DATA. The block stays in force for the folder and file lines below it,
            // until a line of another kind clears it.
            size_t split = line.find(" against ");
            block = line.substr(6, split == std::string::npos ? std::string::npos : split - 6);
            against = split == std::string::npos ? "" : line.substr(split + 9);
            continue;
        }
        if (line.rfind("  folder ", 0) == 0 || line.rfind("  file ", 0) == 0) {
            if (block.rfind(kInstallDir, 0) != 0) continue;
            // Names are kept relative to the installation folder: with C:\Game installed, the
            // block C:\Game\DATA puts "DATA\" before each name, and the block C:\Game itself puts
            // nothing.
            std::string below = block.size() > kInstallDir.size() ? block.substr(kInstallDir.size() + 1) + "\\" : "";
            bool folder = line.rfind("  folder ", 0) == 0;
            std::string rest = line.substr(folder ? 9 : 7);
            std::string rel = below + (folder ? rest : rest.substr(0, rest.find(" writable")));
            wine.entries.insert((folder ? "folder " : "file ") + rel);
            // Only a file that equals the disc's has a size to look up; the others are compared by
            // name alone.
            if (!folder && rest.find("same bytes") != std::string::npos) {
                // The drive is cut off, so D:\DATA and A.DAT become DATA\A.DAT, looked up with
                // slashes below the disc's folder on the host. The block must therefore name a
                // disc folder, and file_size throws when the file isn't there.
                std::string onDisc = against.substr(3) + (against.size() > 3 ? "\\" : "") + rest.substr(0, rest.find(" writable"));
                wine.sizes[rel] = fs::file_size(disc / Replace(onDisc, "\\", "/"));
            }
            continue;
        }
        block.clear();
        // Value lines belong to the last key line; a line that is neither forgets the key, so
        // indented lines elsewhere don't end up in the registry.
        if (line.rfind("HKEY_", 0) == 0) key = Upper(line);
        else if (line.rfind("    ", 0) == 0 && !key.empty()) wine.registry[key].insert(line.substr(4));
        else key.clear();
        if (line.rfind("link ", 0) == 0) {
            std::string path = line.substr(5, line.find(": target=") - 5);
            // Puts the link into the words the dry run prints, since the two are compared as whole
            // strings. One character is taken for the icon's index.
            std::string what = "target \"" + Field(line, "target") + "\" icon \"" + Field(line, "icon") + "\"," +
                               line.substr(line.find("\",", line.find("icon=")) + 2, 1) + " description \"" +
                               Field(line, "description") + "\"";
            // The play task is a link file too, but the dry run reports it apart from the Start
            // menu, so it must not be counted among the links.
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
            // 33 is the length of the prefix: 19 for the name, 6 for REG_SZ and twice 4 blanks.
            // The longer name in the next line makes it 35.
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
        // The blank after the number keeps type 1 from matching type 10. Lines of other types'
        // runs are skipped.
        if (line.rfind("dry run of type ", 0) == 0) inType = line.rfind("dry run of type " + std::to_string(type) + " ", 0) == 0;
        if (!inType) continue;
        // A line indented by exactly two blanks starts a new section and so ends the one before;
        // deeper lines leave the flags alone.
        if (line.rfind("  ", 0) == 0 && line.rfind("    ", 0) != 0) {
            inFolder = line.rfind("  installation folder ", 0) == 0;
            inRegistry = line == "  registry:";
            inStartMenu = line.rfind("  start menu ", 0) == 0;
        }
        if (line.rfind("  box ", 0) == 0) {
            // The text starts behind the quote, colon, blank and quote that follow the caption,
            // and runs to the last quote before the bracket, so quotes within the text survive.
            size_t text = line.find("\": \"") + 4;
            dry.boxes.push_back(line.substr(text, line.rfind("\" [") - text));
        } else if (inFolder && line.rfind("    folder ", 0) == 0) {
            dry.entries.insert("folder " + line.substr(11));
        } else if (inFolder && line.rfind("    file ", 0) == 0) {
            std::string rest = line.substr(9);
            // The size follows the last blank, so a name may hold blanks itself: "READ ME.TXT
            // 1024" gives READ ME.TXT and 1024.
            std::string rel = rest.substr(0, rest.rfind(' '));
            dry.entries.insert("file " + rel);
            dry.sizes[rel] = std::stoull(rest.substr(rest.rfind(' ') + 1));
        } else if (inRegistry && line.rfind("    HKEY_", 0) == 0) {
            key = Upper(line.substr(4));
        } else if (inRegistry && line.rfind("        ", 0) == 0) {
            // A GUID is masked only when exactly 32 characters follow the type, two for each of
            // its 16 bytes; data of another length stays as it is and fails the comparison.
            std::string value = line.substr(8);
            // The registration's GUID is new in every run: the Wine cases read it as %GUID%.
            for (const char* name : {"GUIDGameExplorerInstall", "GameExplorerInstances"})
                if (value.rfind(std::string(name) + "    REG_BINARY    ", 0) == 0 && value.size() == strlen(name) + 18 + 32)
                    value = std::string(name) + "    REG_BINARY    %GUID%";
            // The programs' bytes change with every build: the Wine cases read the size as %SIZE%.
            if (value.rfind("EstimatedSize ", 0) == 0) value = "EstimatedSize    REG_DWORD    %SIZE%";
            dry.registry[key].insert(value);
        } else if (inStartMenu && line.rfind("    link ", 0) == 0) {
            dry.links[line.substr(9, line.find(": target ") - 9)] = line.substr(line.find(": target ") + 2);
        } else if (inStartMenu && line.rfind("    url ", 0) == 0) {
            dry.links[line.substr(8, line.find(": \"") - 8)] = line.substr(line.find(": \"") + 2);
        } else if (line.rfind("  game explorer: AddGame \"", 0) == 0 && line.size() > 6 && line.substr(line.size() - 6) == ": S_OK") {
            // A registration that failed leaves nothing in Wine's list either.
            size_t first = line.find('"') + 1, end = line.find('"', first);
            // The definition is the first quoted text of the line and the folder the second.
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


void ExpectTheSame(const Installation& dry, const Installation& wine, const std::vector<std::string>& keys)
{
    EXPECT_EQ(dry.boxes, wine.boxes);
    EXPECT_EQ(dry.entries, wine.entries);
    // Without this a transcript that names no file equal to the disc's would pass the size check
    // with nothing compared.
    ASSERT_FALSE(wine.sizes.empty());
    // A file the dry run lacks counts as 0 bytes here; were the disc's file empty too, the
    // comparison of the entries would still catch it.
    for (const auto& [file, size] : wine.sizes) EXPECT_EQ(dry.sizes.count(file) ? dry.sizes.at(file) : 0, size) << file;
    for (const std::string& key : keys) {
        // Stops here, because the at() below would throw for a key Wine doesn't have. A key
        // missing from the dry run is compared as an empty set instead, so the failure prints the
        // values it should hold.
        ASSERT_TRUE(wine.registry.count(key)) << key;
        EXPECT_EQ(dry.registry.count(key) ? dry.registry.at(key) : std::set<std::string>{}, wine.registry.at(key)) << key;
    }
    EXPECT_EQ(dry.links, wine.links);
    EXPECT_EQ(dry.playTask, wine.playTask);
    EXPECT_EQ(dry.gameDefinition, wine.gameDefinition);
    EXPECT_EQ(dry.gameFolder, wine.gameFolder);
    // Both are asked for on their own, as two sides that both left out the update would be equal.
    EXPECT_TRUE(dry.updateIni);
    EXPECT_TRUE(wine.updateIni);
}
