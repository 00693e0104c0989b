// What an installation left, read from two sides: a Wine case's expected transcript (the real
// setup.exe under Wine) and setupcheck's dry run of the same type (the program on winsim), so
// that a test can hold them side by side.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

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

// The transcript a case of tests/e2e expects, its parts' included.
Lines ExpectedTranscript(const std::string& name, const char* folder = "cases", const char* suffix = ".case");

// From a transcript: installDir is the installation folder, discs the folder each name that the
// case inserts stands for (the sizes of the files that equal a disc's come from there).
Installation FromWine(const Lines& transcript, const std::string& installDir, const std::map<std::string, fs::path>& discs);

// From setupcheck's output: the dry run of one type.
Installation FromDryRun(const std::string& output, int type);

// The two agree: boxes, files and their sizes, the registry keys named, shortcuts, Game
// Explorer, the update.
void ExpectTheSame(const Installation& dry, const Installation& wine, const std::vector<std::string>& keys);
