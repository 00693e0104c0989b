/*
 * Puts the simulated machine and the program's own state back to their start before a test, and
 * checks after it that nothing unexpected is left open. The rest makes what a test installs from:
 * SetupIni gives the text of a SETUP.INI, BitmapFile the bytes of a splash picture, and AddDisc
 * lays them out in a host folder with a game file and mounts it as a CD-ROM drive. A test that
 * wants its own splash bitmaps has to write them before it calls AddDisc.
 */
#include "machine_fixture.h"

#include <algorithm>

#include "app/reset.h"
#include "archive/fa_archive.h"
#include "builtin_title.h"

void MachineTest::SetUp()
{
    winsim::Reset();
    ResetProgramState();
    // The dialog template as setup.exe carries it.
    if (HasDialogTemplate()) winsim::AddResourceFile(SETUP_RES_FILE);
}

void MachineTest::TearDown()
{
    // A copy, so that the archive is excused for this check without joining what the test asked to
    // keep.
    std::vector<const void*> held = kept_;
    // The update archive stays loaded once the update stage has read it, until the process ends.
    if (CurrentArchive != NULL) held.push_back(CurrentArchive);
    ExpectNothingOpenExcept(held);
}

fs::path MachineTest::AddDisc(char letter, const std::string& setupIni)
{
    fs::path disc = Folder(std::string("disc-") + letter);
    WriteFile(disc / "SETUP.INI", setupIni);
    WriteFile(disc / "GAME" / "HOSHI.EXE", std::string(100, 'x'));
    for (const char* name : {"SETUP1.BMP", "SETUP2.BMP"})
        if (!fs::exists(disc / name)) WriteFile(disc / name, BitmapFile());
    winsim::AddDrive(letter, DRIVE_CDROM, disc);
    return disc;
}

void MachineTest::MakeFolders(const std::string& path)
{
    // Starting at 3 skips the backslash of "C:\": for "C:\A\B" the loop makes "C:\A" and the last
    // call "C:\A\B". Results are ignored, since a folder may exist already.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), NULL);
    CreateDirectoryA(path.c_str(), NULL);
}

bool MachineTest::HasDialogTemplate() { return !std::string(SETUP_RES_FILE).empty(); }

std::vector<std::string> MachineTest::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const winsim::MessageBoxRecord& box : winsim::MessageBoxes())
        texts.push_back(winsim::ToUtf8(box.caption) + "|" + winsim::ToUtf8(box.text));
    return texts;
}

namespace {

void PutWord(std::string& out, unsigned value, int bytes)
{
    // Low byte first: 2835 (0x0B13) in 4 bytes is 13 0B 00 00.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

size_t TableEnd(const BitmapLayout& layout) { return 14 + layout.infoSize + layout.tableBytes; }

}  // namespace

std::string BitmapPixels(const BitmapLayout& layout)
{
    // Rows fill whole DWORDs: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 = 2 DWORDs, so 8
    // bytes.
    size_t stride = (static_cast<size_t>(layout.width) * layout.bits + 31) / 32 * 4;
    size_t rows = layout.height < 0 ? -static_cast<long>(layout.height) : layout.height;
    std::string pixels(stride * rows, '\0');
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(layout.firstPixel + i);
    return pixels;
}

std::string BitmapFile(const BitmapLayout& layout)
{
    size_t offset = layout.pixelOffset ? layout.pixelOffset : TableEnd(layout);
    std::string pixels = BitmapPixels(layout);
    std::string file = "BM";
    // The uncut size, 54 + 16 = 70 by default; with cutPixels the file is shorter than its header
    // says.
    PutWord(file, static_cast<unsigned>(offset + pixels.size()), 4);
    PutWord(file, 0, 4);
    PutWord(file, layout.offsetFieldZero ? 0 : static_cast<unsigned>(offset), 4);
    PutWord(file, layout.infoSize, 4);
    PutWord(file, static_cast<unsigned>(layout.width), 4);
    PutWord(file, static_cast<unsigned>(layout.height), 4);
    PutWord(file, 1, 2);
    PutWord(file, layout.bits, 2);
    PutWord(file, layout.compression, 4);
    PutWord(file, 0, 4);  // image size: may be 0 for uncompressed pixels
    PutWord(file, 2835, 4);
    PutWord(file, 2835, 4);
    PutWord(file, layout.colorsUsed, 4);
    PutWord(file, 0, 4);
    // Fits the 40 bytes of fields above to infoSize: a larger header is filled up with zeros, a
    // smaller one loses its last fields.
    file.resize(14 + layout.infoSize, '\0');
    for (size_t i = 0; i < layout.tableBytes; ++i) file += static_cast<char>(0x80 + i);
    file.resize(offset, '\xEE');
    // The min keeps a cut larger than the pixels from wrapping below zero; it then leaves no
    // pixels.
    file += pixels.substr(0, pixels.size() - std::min(layout.cutPixels, pixels.size()));
    return file;
}

std::string SetupIni(const std::vector<std::string>& changes)
{
    std::vector<std::string> lines = {
        "CompanyName=Sanposoft",
        std::string("GameTitle=") + BUILTIN_TITLE_TEXT,
        "GameDir=HoshikageSanpomichi",
        "GameExe=HOSHI.EXE",
        "UninstExe=UNINST.EXE",
        "SetupBmp=SETUP1.BMP,SETUP2.BMP",
        "InstallSelects=1",
        "InstallTitle0=標準インストール",
        "InstallFiles0=GAME",
        "InstallSize0=1000",
        "Shortcuts=0",
    };
    for (const std::string& change : changes) {
        std::string key = change.substr(0, change.find('='));
        // The "=" is compared too, so the key "InstallSize" does not match the line
        // "InstallSize0=1000".
        auto same = [&](const std::string& line) { return line.compare(0, key.size() + 1, key + "=") == 0; };
        auto found = std::find_if(lines.begin(), lines.end(), same);
        // "GameDir" takes the line out, while "GameDir=" keeps the key with an empty value.
        if (change.find('=') == std::string::npos) {
            if (found != lines.end()) lines.erase(found);
        } else if (found != lines.end()) {
            *found = change;
        } else {
            lines.push_back(change);
        }
    }
    std::string text = "[SETUP]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
