/*
 * Makes throwaway disc folders and runs the setupcheck program on them through a shell.
 * SetupIniLines yields the UTF-8 lines of a SETUP.INI, LayOutGame encodes them and writes them
 * below root_ with small filler files, and RunSetupCheck starts the program inside that folder, so
 * problem lines can name files by short relative paths such as disc1/SETUP.EXE. The fixture's
 * methods share root_: SetUp creates it before the test body, and TearDown deletes it with
 * everything below it.
 */
#include "disc_folder.h"

#include <iconv.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "setup_exe.h"

std::string ShiftJis(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv lacks CP932");
    // Two bytes per input byte and one more is beyond what CP932 needs, so the conversion does not
    // run out of room: "ほ" takes 3 bytes in UTF-8 and 2 here.
    std::string out(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* o = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) throw std::runtime_error("not convertible to Shift-JIS: " + utf8);
    // iconv takes what it wrote off outLeft: for "ほ" the buffer has 7 bytes, 5 are left over, and
    // the text keeps 2.
    out.resize(out.size() - outLeft);
    return out;
}

std::string SmallBitmap()
{
    auto word = [](unsigned value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string pixels(16, '\x7F');  // two rows of 2 pixels, 6 bytes each padded to 8
    // The pixels start at 54, after a file header of 14 bytes and an info header of 40, and the
    // whole file is 54 + 16 = 70 bytes.
    return "BM" + word(54 + 16, 4) + word(0, 4) + word(54, 4) + word(40, 4) + word(2, 4) + word(2, 4) + word(1, 2) +
           word(24, 2) + word(0, 4) + word(16, 4) + word(2835, 4) + word(2835, 4) + word(0, 4) + word(0, 4) + pixels;
}

std::vector<std::string> SetupIniLines(const std::vector<std::string>& changes)
{
    std::vector<std::string> lines = {
        "[SETUP]",
        "CompanyName=Sanposoft",
        std::string("GameTitle=") + GAME_TITLE_UTF8,
        "GameDir=Hoshi",
        "GameExe=HOSHI.EXE",
        "UninstExe=UNINST.EXE",
        "SetupBmp=SETUP.BMP",
        "InstallSelects=1",
        "InstallTitle0=標準インストール",
        "InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA",
        "Shortcuts=1",
        "Shortcut0=HOSHI.EXE,ほしかげ,HOSHI.EXE",
    };
    for (const std::string& change : changes) {
        if (change[0] == '+') {
            lines.push_back(change.substr(1));
            continue;
        }
        std::string key = change.substr(0, change.find('='));
        // The "=" takes part in the comparison, so "Shortcut" does not match "Shortcuts=1". The
        // search stops at the first line with the key; a second one added by "+" is left as it is.
        auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.compare(0, key.size() + 1, key + "=") == 0; });
        if (change.find('=') == std::string::npos) {
            if (found != lines.end()) lines.erase(found);
        } else if (found != lines.end()) {
            *found = change;
        } else {
            lines.push_back(change);
        }
    }
    return lines;
}

void DiscFolders::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "setupcheck-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in pattern itself, so root_ can be set only after
    // the call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
}

void DiscFolders::TearDown()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void DiscFolders::Write(const std::string& path, const std::string& bytes) const
{
    fs::path file = root_ / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string DiscFolders::ReadFile(const std::string& path) const
{
    std::ifstream in(root_ / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void DiscFolders::LayOutGame(const std::vector<std::string>& iniLines, const std::string& lineEnd) const
{
    std::string ini;
    for (const std::string& line : iniLines) ini += ShiftJis(line) + lineEnd;
    Write("disc1/SETUP.INI", ini);
    Write("disc1/HOSHI.EXE", std::string(100, 'h'));
    Write("disc1/UNINST.EXE", std::string(50, 'u'));
    Write("disc1/setup.dll", std::string(30, 'g'));
    Write("disc1/DATA/A.DAT", std::string(20, 'a'));
    Write("disc1/DATA/SUB/B.DAT", std::string(10, 'b'));
    Write("disc1/SETUP.BMP", SmallBitmap());
    Write("disc1/SETUP.EXE", SetupExeImage(GAME_TITLE_UTF8));
}

CheckRun RunSetupCheck(const fs::path& folder, const std::vector<std::string>& arguments)
{
    std::string command = "cd '" + folder.string() + "' && '" SETUPCHECK "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>&1";
    CheckRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    int status = pclose(pipe);
    // A program ended by a signal has no exit code; -1 keeps it apart from every real one.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t at = 0;
    while (at < run.output.size()) {
        size_t end = run.output.find('\n', at);
        if (end == std::string::npos) end = run.output.size();
        std::string line = run.output.substr(at, end - at);
        // The name must stand at the very start of the line, so the dry run's indented "  update:
        // UPDATE.INI written to ..." is not taken for a problem.
        if (line.rfind("SETUP.INI", 0) == 0 || line.rfind("UPDATE.INI", 0) == 0 || line.rfind("SETUP.EXE", 0) == 0)
            run.problems.push_back(line);
        at = end + 1;
    }
    return run;
}
