// A small reader for 32-bit PE images, enough to check what the build put into setup.exe and
// the sample programs, and for the publisher's disc check to read a given setup.exe: the file
// and optional headers, and the resource tree. Written from the
// PE/COFF format description; it trusts nothing in the file and throws PeError on anything
// that does not fit inside it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

struct PeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A resource type or name: either a 16-bit id or a string (kept as UTF-8, as stored: the
// resource compiler upper-cases names).
struct ResourceId {
    std::optional<uint16_t> id;
    std::string name;
    static ResourceId Of(uint16_t n) { return ResourceId{n, {}}; }
    static ResourceId Of(std::string s) { return ResourceId{std::nullopt, std::move(s)}; }
    bool operator==(const ResourceId& o) const { return id == o.id && (id || name == o.name); }
    std::string ToString() const { return id ? "#" + std::to_string(*id) : name; }
};

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

constexpr uint16_t kRtIcon = 3, kRtDialog = 5, kRtGroupIcon = 14, kRtVersion = 16, kRtManifest = 24;

class Image {
public:
    explicit Image(std::vector<uint8_t> bytes);
    static Image Load(const std::filesystem::path& path);

    uint16_t Machine() const { return machine_; }
    uint16_t Characteristics() const { return characteristics_; }
    uint16_t OptionalMagic() const { return optionalMagic_; }
    uint16_t Subsystem() const { return subsystem_; }
    // Every leaf of the resource tree, in the order of the tree (types, names, languages).
    const std::vector<Resource>& Resources() const { return resources_; }
    // All languages of one type and name.
    std::vector<const Resource*> Find(const ResourceId& type, const ResourceId& name) const;

private:
    uint32_t RvaToOffset(uint32_t rva, uint32_t size) const;
    void ReadResources(uint32_t rva, uint32_t size);

    struct Section { uint32_t rva, virtualSize, rawOffset, rawSize; };
    std::vector<uint8_t> bytes_;
    std::vector<Section> sections_;
    uint16_t machine_ = 0, characteristics_ = 0, optionalMagic_ = 0, subsystem_ = 0;
    std::vector<Resource> resources_;
};

// Text in the "sz or ordinal" fields of a dialog template: a string, an ordinal or nothing.
struct SzOrOrd {
    std::optional<uint16_t> ordinal;
    std::string text;  // UTF-8
};

struct DialogItem {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    std::string className;  // predefined ordinals 0x80..0x85 are given as BUTTON, EDIT, ...
    SzOrOrd text;
    std::vector<uint8_t> extra;
};

struct Dialog {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    SzOrOrd menu, windowClass;
    std::string caption;
    std::optional<uint16_t> pointSize;  // present with DS_SETFONT
    std::string typeface;
    std::vector<DialogItem> items;
};

// Parses a plain (not extended) dialog template; throws PeError on an extended or cut one.
Dialog ParseDialog(const std::vector<uint8_t>& data);

std::string Utf16ToUtf8(const std::u16string& s);

// The texts of a version resource (RT_VERSION): key to value (UTF-8) of every string table, for
// example "ProductName". Throws PeError on a block that does not lie within the resource.
std::map<std::string, std::string> VersionStrings(const std::vector<uint8_t>& data);

}  // namespace pe
