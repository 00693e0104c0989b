/*
 * Builds in memory a small 32-bit Windows executable that holds nothing but resources, so the
 * checks have a SETUP.EXE without a win32 build. SetupExeImage reads the compiled .res file into a
 * sorted tree, adds the update package and a version resource with the title, lays the tree out as
 * a .rsrc section and puts the headers in front. The Put helpers append little-endian numbers, and
 * Set32 fills in offsets that become known later. Directory entries point forwards, so the sizes
 * of all levels are worked out before the first entry is written.
 */
#include "setup_exe.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Overwrites four bytes that must already be there; it never makes the string longer.
void Set32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Rounds the length up to a multiple of to, counted from the start of the string: 5 becomes 8 for
// to = 4, and 8 stays 8.
void Align(std::string& out, size_t to) { out.resize((out.size() + to - 1) / to * to, '\0'); }

std::u16string Utf16(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte. For "ほ" (E3 81 BB) the length is 3 and the mask
        // 0x0F, which leaves 3; the two following bytes add six bits each and give 0x307B.
        if (length > 1) code = c & (0xFF >> (length + 1));
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = code << 6 | (utf8[i + k] & 0x3F);
        i += length;
        // Codes above the first 65536 need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // gives D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

void PutWide(std::string& out, const std::u16string& text)
{
    for (char16_t c : text) Put16(out, c);
    Put16(out, 0);
}

// A block of a version resource: its length, the length of its value, its type, its key, then
// value and children, each on a DWORD boundary.
std::string VersionBlock(const std::string& key, const std::u16string* text, const std::string& children)
{
    std::string block;
    Put16(block, 0);
    // The length of a text value is counted in 16-bit units with the closing zero, not in bytes.
    Put16(block, text ? static_cast<unsigned>(text->size() + 1) : 0);
    Put16(block, text ? 1 : 0);
    PutWide(block, Utf16(key));
    Align(block, 4);
    if (text) PutWide(block, *text);
    // Every block ends on a multiple of 4, so a child appended here starts aligned in its parent
    // as well.
    Align(block, 4);
    block += children;
    // The length covers the children, so it can be filled in only now. It has two bytes, so a
    // block must stay below 65536 bytes.
    block[0] = static_cast<char>(block.size() & 0xFF);
    block[1] = static_cast<char>(block.size() >> 8);
    return block;
}

std::string VersionResource(const std::string& titleUtf8)
{
    std::u16string title = Utf16(titleUtf8);
    std::string strings = VersionBlock("ProductName", &title, "");
    // The blocks are built from the inside out, since each parent needs its finished children.
    // 041104B0 joins the language 0x0411, Japanese, and the code page 0x04B0, which is 1200,
    // Unicode.
    return VersionBlock("VS_VERSION_INFO", nullptr,
                        VersionBlock("StringFileInfo", nullptr, VersionBlock("041104B0", nullptr, strings)));
}

// A resource type or name: a number, or (type "UPDATE") a name.
struct Id {
    bool named = false;
    uint16_t number = 0;
    std::u16string name;
    // Named entries come first in a directory, then the numbered ones, each in order.
    bool operator<(const Id& o) const
    {
        // Makes the map run through its entries in the order the directories need, so the layout
        // below can simply iterate; UPDATE comes before type 16.
        if (named != o.named) return named;
        return named ? name < o.name : number < o.number;
    }
};

// The resources of a .res file (what windres writes): each a header, then its data.
void ReadResFile(const std::string& res, std::map<Id, std::map<Id, std::pair<uint16_t, std::string>>>& tree)
{
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(uint8_t(res[at]) | uint8_t(res[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // 32 bytes is the smallest header: two sizes (8), two numeric ids (8) and the fixed fields
    // (16).
    for (size_t at = 0; at + 32 <= res.size();) {
        uint32_t dataSize = u32(at), headerSize = u32(at + 4);
        size_t p = at + 8;
        // Reads one id and moves p past it: 0xFFFF announces a number, anything else is the first
        // character of a zero-terminated name.
        auto readId = [&]() {
            Id id;
            if (u16(p) == 0xFFFF) {
                id.number = u16(p + 2);
                p += 4;
            } else {
                id.named = true;
                for (; u16(p) != 0; p += 2) id.name += static_cast<char16_t>(u16(p));
                p += 2;
            }
            return id;
        };
        // The order matters, as both calls advance p and the type is stored before the name.
        Id type = readId(), name = readId();
        p = (p + 3) / 4 * 4;
        uint16_t language = u16(p + 6);
        // Leaves out the empty entry of type 0 that a .res file starts with.
        if (dataSize > 0 && !(type.number == 0 && !type.named))
            tree[type][name] = {language, res.substr(at + headerSize, dataSize)};
        at = (at + headerSize + dataSize + 3) / 4 * 4;
    }
}

}  // namespace

std::string SetupExeImage(const std::string& titleUtf8, const std::string& package)
{
    std::map<Id, std::map<Id, std::pair<uint16_t, std::string>>> tree;
    ReadResFile(ReadAll(SETUP_RES_FILE), tree);
    Id update;
    update.named = true;
    update.name = u"UPDATE";
    Id id102, id1, versionType;
    id102.number = 102;
    id1.number = 1;
    versionType.number = 16;  // RT_VERSION
    // Replaces an entry of the same type and name from the .res file, if there is one. 1041 is
    // 0x411, the language of the version strings.
    tree[update][id102] = {1041, package};
    tree[versionType][id1] = {1041, VersionResource(titleUtf8)};

    // The resource section: the three levels of directories, the names, the data entries, the
    // data, at RVA 0x1000.
    const uint32_t kRva = 0x1000;
    std::string directories, names, entries, data;
    size_t leaves = 0;
    for (const auto& [type, byName] : tree) leaves += byName.size();
    size_t typeDirs = 16 + 8 * tree.size(), nameDirs = 0;
    for (const auto& [type, byName] : tree) nameDirs += 16 + 8 * byName.size();
    // Each leaf has one language, so it gets a directory of its own with a 16-byte header and a
    // single 8-byte entry.
    size_t languageDirs = leaves * (16 + 8);
    size_t namesAt = typeDirs + nameDirs + languageDirs;
    std::string nameTable;
    // Gives the id field of a directory entry. A name is also appended to nameTable, with its
    // length in front and no closing zero, and the high bit marks the rest of the field as its
    // offset; so this must be called once per entry.
    auto nameField = [&](const Id& id) -> uint32_t {
        if (!id.named) return id.number;
        uint32_t offset = static_cast<uint32_t>(namesAt + nameTable.size());
        Put16(nameTable, static_cast<unsigned>(id.name.size()));
        for (char16_t c : id.name) Put16(nameTable, c);
        return 0x80000000u | offset;
    };
    auto directory = [](std::string& out, size_t named, size_t numbered) {
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put16(out, static_cast<unsigned>(named));
        Put16(out, static_cast<unsigned>(numbered));
    };
    auto count = [](const auto& map, bool named) {
        return std::count_if(map.begin(), map.end(), [&](const auto& e) { return e.first.named == named; });
    };
    std::string level1, level2, level3;
    size_t level2At = typeDirs, level3At = typeDirs + nameDirs;
    directory(level1, count(tree, true), count(tree, false));
    std::vector<std::pair<size_t, const std::string*>> leafData;  // offset of each data entry, its bytes
    for (const auto& [type, byName] : tree) {
        Put32(level1, nameField(type));
        // The high bit says that the offset leads to another directory. It is taken from level2's
        // present size, so it must be written before that directory is appended.
        Put32(level1, 0x80000000u | static_cast<uint32_t>(level2At + level2.size()));
        directory(level2, count(byName, true), count(byName, false));
        for (const auto& [name, leaf] : byName) {
            Put32(level2, nameField(name));
            Put32(level2, 0x80000000u | static_cast<uint32_t>(level3At + level3.size()));
            directory(level3, 0, 1);
            Put32(level3, leaf.first);
            // Remembers where in level3 the field stands before the zero is written there. The
            // pointer stays valid because the tree is not changed any more.
            leafData.emplace_back(level3.size(), &leaf.second);
            Put32(level3, 0);  // the data entry's offset, set below
        }
    }
    // The parts must follow each other in the order in which the offsets were worked out above.
    std::string section = level1 + level2 + level3 + nameTable;
    Align(section, 4);
    std::vector<size_t> entryAt;
    for (auto& [at, bytes] : leafData) {
        entryAt.push_back(section.size());
        Set32(section, level3At + at, static_cast<uint32_t>(section.size()));
        Put32(section, 0);
        Put32(section, static_cast<uint32_t>(bytes->size()));
        Put32(section, 0);
        Put32(section, 0);
    }
    for (size_t i = 0; i < leafData.size(); ++i) {
        Align(section, 4);
        // Directory offsets count from the start of the section, but a data entry holds an RVA, so
        // kRva is added: data at 0x200 in the section gets 0x1200.
        Set32(section, entryAt[i], kRva + static_cast<uint32_t>(section.size()));
        section += *leafData[i].second;
    }
    // Taken before the padding: the section header gives this as the size in memory and the padded
    // length as the size in the file.
    uint32_t resourceSize = static_cast<uint32_t>(section.size());
    Align(section, 0x200);

    std::string image(0x40, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The field at 0x3C tells where the PE header starts, right after these 64 bytes.
    Set32(image, 0x3C, 0x40);
    image += std::string("PE\0\0", 4);
    Put16(image, 0x14C);  // i386
    Put16(image, 1);      // one section
    Put32(image, 0);
    Put32(image, 0);
    Put32(image, 0);
    // 96 bytes of fields and 16 data directories of 8 bytes each; the code below must fill exactly
    // that.
    Put16(image, 224);     // the optional header of PE32
    Put16(image, 0x0102);  // an executable for 32-bit machines
    std::string optional;
    Put16(optional, 0x10B);
    optional.resize(16, '\0');  // linker version, code and data sizes
    Put32(optional, 0);         // no entry point: nothing runs it
    Put32(optional, 0);
    Put32(optional, 0);
    Put32(optional, 0x400000);  // image base
    Put32(optional, 0x1000);    // section alignment
    Put32(optional, 0x200);     // file alignment
    Put16(optional, 4);
    Put16(optional, 0);
    Put32(optional, 0);
    Put16(optional, 4);
    Put16(optional, 0);
    Put32(optional, 0);
    // Rounded up to the section alignment: 0x1234 bytes of resources take 0x2000, and with the
    // 0x1000 before them the image is 0x3000.
    Put32(optional, kRva + ((resourceSize + 0xFFF) & ~0xFFFu));  // size of the image
    Put32(optional, 0x200);                                      // of the headers
    Put32(optional, 0);
    Put16(optional, 2);  // a GUI program
    Put16(optional, 0);
    optional.resize(92, '\0');
    Put32(optional, 16);
    for (int d = 0; d < 16; ++d) {
        // Directory 2 is the resource table, the only one filled in.
        Put32(optional, d == 2 ? kRva : 0);
        Put32(optional, d == 2 ? resourceSize : 0);
    }
    image += optional;
    // The length is given because the text holds zeros, at which a plain C string would end.
    std::string header(".rsrc\0\0\0", 8);
    Put32(header, resourceSize);
    Put32(header, kRva);
    Put32(header, static_cast<uint32_t>(section.size()));
    Put32(header, 0x200);
    header.resize(36, '\0');
    Put32(header, 0x40000040u);  // initialised data, readable
    image += header;
    // The headers come to 64 + 4 + 20 + 224 + 40 = 352 bytes; padded to 0x200, they let the
    // section begin at the file offset its header names.
    Align(image, 0x200);
    return image + section;
}

std::string HostUpdatePackage() { return ReadAll(UPDATE_ARCHIVE_FILE); }
