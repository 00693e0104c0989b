/*
 * Parses a 32-bit PE file held in memory, along with dialog templates and version blocks. Image's
 * constructor walks from the DOS header to the PE headers, collects the section table, then copies
 * out the leaves of the resource tree, using the sections to turn RVAs into file offsets.
 * ParseDialog and VersionStrings work on the bytes of one such leaf and need no Image. Reading
 * goes through Reader, which keeps a position and throws PeError before a read would leave its
 * span.
 */
#include "pe_image.h"

#include <fstream>
#include <iterator>

namespace pe {
namespace {

// Bounds-checked little-endian reads over a byte span.
class Reader {
public:
    // Positions count from the start of the vector, not from begin. The reader only refers to the
    // vector, which must outlive it.
    Reader(const std::vector<uint8_t>& bytes, size_t begin = 0, size_t end = SIZE_MAX)
        : b_(bytes), pos_(begin), end_(std::min(end, bytes.size())) {}
    void Need(size_t n) const {
        // With pos_ beyond end_ the unsigned subtraction would wrap to a huge count, so that case
        // is tested first. Seek and AlignTo move unchecked and rely on the next read to land here.
        if (pos_ > end_ || end_ - pos_ < n) throw PeError("truncated at offset " + std::to_string(pos_));
    }
    uint16_t U16() { Need(2); uint16_t v = b_[pos_] | b_[pos_ + 1] << 8; pos_ += 2; return v; }
    uint32_t U32() { uint32_t lo = U16(); return lo | uint32_t(U16()) << 16; }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    void Skip(size_t n) { Need(n); pos_ += n; }
    // Rounds the distance from base up to a multiple of n: with n 4 and base 0, position 13
    // becomes 16 and 16 stays.
    void AlignTo(size_t n, size_t base) { pos_ = base + (pos_ - base + n - 1) / n * n; }
    std::vector<uint8_t> Bytes(size_t n) {
        Need(n);
        std::vector<uint8_t> v(b_.begin() + pos_, b_.begin() + pos_ + n);
        pos_ += n;
        return v;
    }
    // Consumes the terminator without storing it; text that lacks one runs into the end of the
    // span and throws.
    std::u16string Sz() {
        std::u16string s;
        for (uint16_t c; (c = U16()) != 0;) s.push_back(static_cast<char16_t>(c));
        return s;
    }
    SzOrOrd SzOrOrdinal() {
        SzOrOrd r;
        uint16_t first = U16();
        if (first == 0xFFFF) {
            r.ordinal = U16();
        } else if (first != 0) {
            // The word just read was already the first character, so Sz must see it again. A first
            // word of 0 leaves both fields empty.
            pos_ -= 2;
            r.text = Utf16ToUtf8(Sz());
        }
        return r;
    }
    size_t Pos() const { return pos_; }
    void Seek(size_t p) { pos_ = p; }

private:
    const std::vector<uint8_t>& b_;
    size_t pos_, end_;
};

// In a resource directory entry this bit marks a string name in the name field and a subdirectory
// in the target field; the remaining bits are then an offset.
constexpr uint32_t kHighBit = 0x80000000u;

}  // namespace

std::string Utf16ToUtf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
        // F0 9F 98 80. An unpaired surrogate falls through to the three-byte form.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Image Image::Load(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PeError("cannot open " + path.string());
    return Image(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

Image::Image(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
{
    Reader dos(bytes_);
    if (dos.U16() != 0x5A4D) throw PeError("no MZ header");
    dos.Seek(0x3C);
    uint32_t peOffset = dos.U32();
    Reader r(bytes_, peOffset);
    if (r.U32() != 0x00004550) throw PeError("no PE signature");
    machine_ = r.U16();
    uint16_t sectionCount = r.U16();
    r.Skip(12);  // time stamp, symbol table, symbol count
    uint16_t optionalSize = r.U16();
    characteristics_ = r.U16();
    size_t optionalStart = r.Pos();
    optionalMagic_ = r.U16();
    // The directory offsets used below, 92 and 96, hold for PE32 only; the 64-bit header places
    // them further on.
    if (optionalMagic_ != 0x10B) throw PeError("not a PE32 optional header");
    r.Seek(optionalStart + 68);
    subsystem_ = r.U16();
    r.Seek(optionalStart + 92);
    uint32_t directoryCount = r.U32();
    uint32_t resourceRva = 0, resourceSize = 0;
    if (directoryCount > 2) {
        r.Seek(optionalStart + 96 + 2 * 8);
        resourceRva = r.U32();
        resourceSize = r.U32();
    }
    // The section table starts where the declared header size ends, wherever the reads above
    // stopped.
    r.Seek(optionalStart + optionalSize);
    for (uint16_t i = 0; i < sectionCount; ++i) {
        r.Skip(8);  // name
        Section s{};
        s.virtualSize = r.U32();
        s.rva = r.U32();
        s.rawSize = r.U32();
        s.rawOffset = r.U32();
        r.Skip(16);  // relocations, line numbers, their counts, characteristics
        sections_.push_back(s);
    }
    // Needs the complete section table, which RvaToOffset searches.
    if (resourceRva != 0) ReadResources(resourceRva, resourceSize);
}

// Maps a whole range, not just its start: a section at RVA 0x2000 with raw offset 0x600 puts RVA
// 0x2010 at 0x610. A range that crosses out of its section throws.
uint32_t Image::RvaToOffset(uint32_t rva, uint32_t size) const
{
    for (const Section& s : sections_) {
        // The larger of the two sizes finds the section; the raw size then decides whether the
        // file really holds the bytes. Sums are 64-bit so that a large RVA plus size cannot wrap.
        uint64_t inSection = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.rva && uint64_t(rva) + size <= s.rva + inSection) {
            uint64_t offset = uint64_t(s.rawOffset) + (rva - s.rva);
            if (offset + size > bytes_.size() || rva - s.rva + uint64_t(size) > s.rawSize)
                throw PeError("resource data outside the file");
            return static_cast<uint32_t>(offset);
        }
    }
    throw PeError("RVA " + std::to_string(rva) + " in no section");
}

void Image::ReadResources(uint32_t rva, uint32_t size)
{
    const size_t base = RvaToOffset(rva, size), end = base + size;
    auto readId = [&](uint32_t nameField) {
        if (!(nameField & kHighBit)) return ResourceId::Of(static_cast<uint16_t>(nameField));
        // Name offsets count from the start of the resource directory, and the string there has a
        // length word instead of a terminator.
        Reader n(bytes_, base + (nameField & ~kHighBit), end);
        uint16_t length = n.U16();
        std::u16string s;
        for (uint16_t i = 0; i < length; ++i) s.push_back(static_cast<char16_t>(n.U16()));
        return ResourceId::Of(Utf16ToUtf8(s));
    };
    // Entries of the directory at `offset`: (name field, target field).
    auto entries = [&](uint32_t offset) {
        Reader d(bytes_, base + offset, end);
        d.Skip(12);
        // Named entries and id entries follow each other in one list, so only the sum of the two
        // counts matters.
        uint32_t count = uint32_t(d.U16()) + d.U16();
        std::vector<std::pair<uint32_t, uint32_t>> list;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t nameField = d.U32();
            list.emplace_back(nameField, d.U32());
        }
        return list;
    };
    auto subdirectory = [](uint32_t target) {
        if (!(target & kHighBit)) throw PeError("resource leaf where a directory belongs");
        return target & ~kHighBit;
    };
    // Three fixed loops for type, name and language, so a directory that points back to itself
    // cannot cause endless descent.
    for (auto [typeField, typeTarget] : entries(0)) {
        for (auto [nameField, nameTarget] : entries(subdirectory(typeTarget))) {
            for (auto [langField, leaf] : entries(subdirectory(nameTarget))) {
                if (leaf & kHighBit) throw PeError("resource tree deeper than three levels");
                Reader e(bytes_, base + leaf, end);
                uint32_t dataRva = e.U32(), dataSize = e.U32();
                // Unlike the offsets inside the tree, the data address is an RVA of the image and
                // may lie in another section.
                Reader data(bytes_, RvaToOffset(dataRva, dataSize));
                resources_.push_back(Resource{readId(typeField), readId(nameField),
                                              static_cast<uint16_t>(langField), data.Bytes(dataSize)});
            }
        }
    }
}

// The pointers refer to resources_ and are good only while the Image keeps it; no match gives an
// empty list.
std::vector<const Resource*> Image::Find(const ResourceId& type, const ResourceId& name) const
{
    std::vector<const Resource*> found;
    for (const Resource& r : resources_)
        if (r.type == type && r.name == name) found.push_back(&r);
    return found;
}

Dialog ParseDialog(const std::vector<uint8_t>& data)
{
    constexpr uint32_t kDsSetFont = 0x40;
    Reader r(data);
    Dialog d;
    d.style = r.U32();
    // An extended template begins with the words 1 and 0xFFFF, which read as one style value give
    // 0xFFFF0001.
    if ((d.style & 0xFFFF0000u) == 0xFFFF0000u) throw PeError("extended dialog template");
    d.exStyle = r.U32();
    uint16_t count = r.U16();
    d.x = r.S16(); d.y = r.S16(); d.cx = r.S16(); d.cy = r.S16();
    d.menu = r.SzOrOrdinal();
    d.windowClass = r.SzOrOrdinal();
    d.caption = Utf16ToUtf8(r.Sz());
    if (d.style & kDsSetFont) {
        d.pointSize = r.U16();
        d.typeface = Utf16ToUtf8(r.Sz());
    }
    static const char* const kPredefined[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    for (uint16_t i = 0; i < count; ++i) {
        r.AlignTo(4, 0);  // every item starts on a DWORD boundary
        DialogItem item;
        item.style = r.U32();
        item.exStyle = r.U32();
        item.x = r.S16(); item.y = r.S16(); item.cx = r.S16(); item.cy = r.S16();
        item.id = r.U16();
        SzOrOrd cls = r.SzOrOrdinal();
        // Ordinal 0x82 picks index 2, STATIC; an ordinal outside the table is kept as text such as
        // "#144".
        if (cls.ordinal && *cls.ordinal >= 0x80 && *cls.ordinal <= 0x85)
            item.className = kPredefined[*cls.ordinal - 0x80];
        else if (cls.ordinal)
            item.className = "#" + std::to_string(*cls.ordinal);
        else
            item.className = cls.text;
        item.text = r.SzOrOrdinal();
        item.extra = r.Bytes(r.U16());
        d.items.push_back(std::move(item));
    }
    return d;
}

namespace {

// One block of a version resource: its length (all of it, children included), the length of
// its value (in characters for a text, in bytes otherwise), its type (1: text), its key, then
// its value and its children, each on a DWORD boundary from the start of the resource.
void ReadVersionBlock(const std::vector<uint8_t>& data, size_t at, size_t end, int depth,
                      std::map<std::string, std::string>& strings)
{
    Reader r(data, at, end);
    size_t length = r.U16();
    // Six bytes are the three header words, the least a block can have.
    if (length < 6 || at + length > end) throw PeError("version block outside the resource");
    size_t blockEnd = at + length;
    uint16_t valueLength = r.U16(), type = r.U16();
    std::string key = Utf16ToUtf8(r.Sz());
    r.AlignTo(4, 0);
    // Strings are the third level: VS_VERSION_INFO, StringFileInfo, a table, its strings.
    if (depth == 3) {
        std::u16string value;
        // Stops at the declared length, the block's end or a null, whichever comes first. A key
        // found in several tables keeps the value read last.
        for (uint16_t i = 0; i < valueLength && r.Pos() + 2 <= blockEnd; ++i) {
            uint16_t c = r.U16();
            if (c == 0) break;
            value.push_back(static_cast<char16_t>(c));
        }
        strings[key] = Utf16ToUtf8(value);
        return;
    }
    if (depth == 1 && key != "StringFileInfo") return;
    // A text length counts 2-byte characters, so it is doubled to get bytes.
    r.Skip(type == 1 ? valueLength * 2u : valueLength);
    for (;;) {
        r.AlignTo(4, 0);
        if (r.Pos() + 6 > blockEnd) break;
        size_t child = r.Pos();
        size_t childLength = Reader(data, child, blockEnd).U16();
        // Zero padding after the last child ends the list here; as a block it would be refused as
        // too short.
        if (childLength == 0) break;
        ReadVersionBlock(data, child, blockEnd, depth + 1, strings);
        // Goes on from the child's declared length, since the recursion used a reader of its own.
        // That length is at least 6 by now, so the loop moves forward.
        r.Seek(child + childLength);
    }
}

}  // namespace

std::map<std::string, std::string> VersionStrings(const std::vector<uint8_t>& data)
{
    std::map<std::string, std::string> strings;
    ReadVersionBlock(data, 0, data.size(), 0, strings);
    return strings;
}

}  // namespace pe
