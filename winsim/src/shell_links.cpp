// The shell's shortcut objects: shell links (CLSID_ShellLink) and Internet shortcuts
// (CLSID_InternetShortcut), saved to and loaded from files on the simulated drives. An Internet
// shortcut is the INI text the shell writes; a shell link is a record form of winsim's own.
#include <cstring>

#include "com_objects.h"
#include "paths.h"

using namespace winsim::detail;

// Lets programs create, fill, save and reload shortcut files through COM interfaces.
// CreateShellObject picks one of two classes by class id; setters change the object's fields and
// mark it dirty, and the persistence base they share turns those fields into text and back by
// calling the class's own Format and Parse. ParseLink must know every key FormatLink writes,
// because the saved text is the only thing that passes between two objects. ReadShellLink takes
// the same parsing path without creating a COM object.
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_InternetShortcut = {0xFBF23B40, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
const IID IID_IUniformResourceLocatorA = {0xFBF23B80, 0xE3F0, 0x101B,
                                          {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};

namespace {

// First line of a saved record. ParseLink compares it exactly, so changing it makes records saved
// earlier unreadable.
const char kLinkHeader[] = "[winsim ShellLink]";

// Copies a text into a caller's buffer of `size` characters, cut to fit with its terminator.
HRESULT CopyOut(const std::string& text, LPSTR buffer, int size)
{
    // A size of 0 has to be refused here, because there would be no room even for the terminator
    // written below.
    if (buffer == nullptr || size <= 0) return E_INVALIDARG;
    // One place is kept for the terminator: 8 characters into a buffer of 5 copy min(8, 4) = 4,
    // and the zero goes to index 4. A cut text still returns S_OK.
    size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return S_OK;
}

// A field of the record on one line: '%', CR and LF are written as %25, %0D, %0A.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // The percent sign is escaped too, so that a text already holding "%0A" survives: it is
        // written as "%250A" and read back as "%0A", not as a line feed.
        if (c == '%') out += "%25";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the percent sign; a shorter tail such as "%4" is copied
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            // Skips the two digits, so a decoded percent sign is not looked at again: "%250A"
            // gives "%" and then the plain characters "0A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "Key=Value" lines after the first line; values taken as they stand up to the line end.
std::vector<std::pair<std::string, std::string>> Lines(const std::string& text)
{
    // The first line is returned as well, and ParseLink relies on finding its header there. Empty
    // text gives an empty list.
    std::vector<std::pair<std::string, std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Dropping one CR lets files with CRLF and with bare LF line ends read alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t equals = line.find('=');
        if (equals != std::string::npos) lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        else lines.emplace_back(line, std::string());
        start = end + 1;
    }
    return lines;
}

std::string FormatLink(const winsim::ShellLinkRecord& link)
{
    // Text fields are escaped so that each stays on one line, which is what Lines splits on; the
    // icon index is only digits and perhaps a sign, so it needs no escaping.
    return std::string(kLinkHeader) + "\r\nPath=" + Escape(link.path) + "\r\nDescription=" + Escape(link.description) +
           "\r\nArguments=" + Escape(link.arguments) + "\r\nWorkingDirectory=" + Escape(link.workingDirectory) +
           "\r\nIconLocation=" + Escape(link.iconPath) + "\r\nIconIndex=" + std::to_string(link.iconIndex) + "\r\n";
}

std::optional<winsim::ShellLinkRecord> ParseLink(const std::string& text)
{
    auto lines = Lines(text);
    // The header holds no equals sign, so Lines returns it whole as the first key.
    if (lines.empty() || lines[0].first != kLinkHeader) return std::nullopt;
    winsim::ShellLinkRecord link;
    // Unknown keys are passed over, a missing key leaves the record's default, and of a repeated
    // key the last one counts.
    for (const auto& [key, value] : lines) {
        if (key == "Path") link.path = Unescape(value);
        else if (key == "Description") link.description = Unescape(value);
        else if (key == "Arguments") link.arguments = Unescape(value);
        else if (key == "WorkingDirectory") link.workingDirectory = Unescape(value);
        else if (key == "IconLocation") link.iconPath = Unescape(value);
        else if (key == "IconIndex") link.iconIndex = std::atoi(value.c_str());
    }
    return link;
}

// Turns a Win32 code into a failure HRESULT, for example 2 into 0x80070002.
HRESULT FromError(DWORD error) { return error ? HRESULT_FROM_WIN32(error) : S_OK; }

// IPersistFile over a text the object formats and parses, shared by both shortcut kinds.
template <class Self>
class PersistsInFile : public IPersistFile {
public:
    // Self is the deriving class, so kClass, Parse and Format are found at compile time and need
    // not be virtual.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override
    {
        if (classId == nullptr) return E_POINTER;
        *classId = Self::kClass;
        return S_OK;
    }
    // S_FALSE is itself a success code, so callers must compare with S_OK rather than test with
    // SUCCEEDED.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD) override
    {
        if (fileName == nullptr) return E_INVALIDARG;
        std::string bytes;
        if (DWORD error = ReadWholeFile(AnsiOf(fileName).c_str(), &bytes)) return FromError(error);
        // Parsing comes before the name and the flag are changed. Both Parse methods also leave
        // their fields alone on failure, so a failed load keeps the object as it was.
        if (!static_cast<Self*>(this)->Parse(bytes)) return E_FAIL;
        current_ = fileName;
        dirty_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) override
    {
        // The fault's value is returned as the HRESULT itself, without FromError, and before
        // anything is written.
        if (auto error = Faulted("IPersistFile::Save")) return static_cast<HRESULT>(*error);
        // A null name means the current file; if the object has none, the target is empty and the
        // call is refused.
        std::wstring target = fileName ? std::wstring(fileName) : current_;
        if (target.empty()) return E_INVALIDARG;
        std::string bytes = static_cast<Self*>(this)->Format();
        if (DWORD error = WriteWholeFile(AnsiOf(target.c_str()).c_str(), bytes)) return FromError(error);
        // Saving under a name with `remember` false writes a copy: the current name and the dirty
        // flag stay. A null name counts as saving the current file, whatever `remember` says.
        if (remember || fileName == nullptr) {
            current_ = target;
            dirty_ = false;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName) override
    {
        // The caller owns the returned string and releases it with CoTaskMemFree, also on S_FALSE,
        // when it is an empty string rather than null.
        if (fileName == nullptr) return E_POINTER;
        *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc((current_.size() + 1) * sizeof(OLECHAR)));
        if (*fileName == nullptr) return E_OUTOFMEMORY;
        memcpy(*fileName, current_.c_str(), (current_.size() + 1) * sizeof(OLECHAR));
        return current_.empty() ? S_FALSE : S_OK;
    }

protected:
    void Changed() { dirty_ = true; }

private:
    std::wstring current_;
    bool dirty_ = false;
};

class ShellLink : public ComObject<ShellLink, IShellLinkA, PersistsInFile<ShellLink>> {
public:
    static constexpr const CLSID& kClass = CLSID_ShellLink;

    // The casts matter: each interface is a different base with its own address inside the object,
    // so a plain `this` as void* could give callers the wrong method table.
    void* Find(REFIID iid)
    {
        if (iid == IID_IShellLinkA) return static_cast<IShellLinkA*>(this);
        if (iid == IID_IPersistFile || iid == IID_IPersist) return static_cast<IPersistFile*>(this);
        return nullptr;
    }
    std::string Format() const { return FormatLink(link_); }
    bool Parse(const std::string& bytes)
    {
        auto link = ParseLink(bytes);
        // The whole record is replaced, so values set before a load do not linger in fields the
        // file leaves out.
        if (link) link_ = *link;
        return link.has_value();
    }

    HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATAA* data, DWORD) override
    {
        // The find data is only zeroed; no file details are filled in.
        if (data) memset(data, 0, sizeof *data);
        HRESULT result = CopyOut(link_.path, file, size);
        return FAILED(result) ? result : link_.path.empty() ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) override { return CopyOut(link_.description, name, size); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) override { return Set(&link_.description, name); }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR folder, int size) override
    {
        return CopyOut(link_.workingDirectory, folder, size);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR folder) override { return Set(&link_.workingDirectory, folder); }
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR arguments, int size) override
    {
        return CopyOut(link_.arguments, arguments, size);
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR arguments) override { return Set(&link_.arguments, arguments); }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR iconPath, int size, int* index) override
    {
        // The index is written first, so the caller gets it even if the path buffer is refused.
        if (index) *index = link_.iconIndex;
        return CopyOut(link_.iconPath, iconPath, size);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR iconPath, int index) override
    {
        link_.iconIndex = index;
        return Set(&link_.iconPath, iconPath);
    }
    // A target that does not exist is kept all the same; the answer then is S_FALSE, as Wine's.
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) override
    {
        if (file == nullptr) return E_INVALIDARG;
        // The path is stored as given; resolving it only decides the return value. Unlike the
        // other setters, this one refuses null instead of storing an empty text.
        Set(&link_.path, file);
        return Resolve(file).exists ? S_OK : S_FALSE;
    }

private:
    // Null clears the field, and the object becomes dirty even when the text is the same as
    // before.
    HRESULT Set(std::string* field, LPCSTR text)
    {
        *field = text ? text : "";
        Changed();
        return S_OK;
    }

    winsim::ShellLinkRecord link_;
};

class InternetShortcut : public ComObject<InternetShortcut, IUniformResourceLocatorA, PersistsInFile<InternetShortcut>> {
public:
    static constexpr const CLSID& kClass = CLSID_InternetShortcut;

    void* Find(REFIID iid)
    {
        if (iid == IID_IUniformResourceLocatorA) return static_cast<IUniformResourceLocatorA*>(this);
        if (iid == IID_IPersistFile || iid == IID_IPersist) return static_cast<IPersistFile*>(this);
        return nullptr;
    }
    std::string Format() const { return "[InternetShortcut]\r\nURL=" + url_ + "\r\n"; }
    bool Parse(const std::string& bytes)
    {
        bool inSection = false;
        for (const auto& [key, value] : Lines(bytes)) {
            // A line starting with a bracket opens a section, and URL counts only inside the right
            // one. The first such URL ends the search; without one, Load fails.
            if (!key.empty() && key[0] == '[') inSection = SameName(key, "[InternetShortcut]");
            else if (inSection && SameName(key, "URL")) {
                url_ = value;
                return true;
            }
        }
        return false;
    }

    HRESULT STDMETHODCALLTYPE SetURL(LPCSTR url, DWORD) override
    {
        url_ = url ? url : "";
        Changed();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetURL(LPSTR* url) override
    {
        if (url == nullptr) return E_POINTER;
        *url = nullptr;
        // The out pointer is already null here, so an empty URL leaves the caller nothing to free.
        // Otherwise the caller frees the copy with CoTaskMemFree.
        if (url_.empty()) return S_FALSE;
        *url = static_cast<LPSTR>(CoTaskMemAlloc(url_.size() + 1));
        if (*url == nullptr) return E_OUTOFMEMORY;
        memcpy(*url, url_.c_str(), url_.size() + 1);
        return S_OK;
    }

private:
    std::string url_;
};

}  // namespace

HRESULT winsim::detail::CreateShellObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (clsid == CLSID_ShellLink) return (new ShellLink)->Give(iid, object);
    if (clsid == CLSID_InternetShortcut) return (new InternetShortcut)->Give(iid, object);
    return REGDB_E_CLASSNOTREG;
}

namespace winsim {

std::optional<ShellLinkRecord> ReadShellLink(const std::string& windowsPath)
{
    std::string bytes;
    // An unreadable file and a file that is not a link record both give nullopt; callers cannot
    // tell them apart.
    if (detail::ReadWholeFile(windowsPath.c_str(), &bytes)) return std::nullopt;
    return ParseLink(bytes);
}

}  // namespace winsim
