// The registry: HKCR, HKCU, HKLM and HKU as trees in memory, keys compared without regard to
// case, typed values kept as the bytes they were set with, handles with their access rights.
#include <cstring>
#include <stdexcept>

#include "paths.h"

using namespace winsim::detail;

namespace {

// What Lookup hands back. Its shared pointer keeps the key alive while a call works on it, even if
// the key leaves the tree meanwhile.
struct OpenKey {
    std::shared_ptr<RegKey> key;
};

// The key behind a handle: a predefined root or an open handle (whose rights Allowed checks).
LONG Lookup(HKEY handle, OpenKey* out)
{
    // Roots are tried before open handles and have no rights entry. A handle to a key that
    // RegDeleteKeyA removed is still found here, but answers ERROR_KEY_DELETED, so callers never
    // get a detached key to work on.
    Machine& m = M();
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    auto root = m.registryRoots.find(value);
    if (root != m.registryRoots.end()) {
        *out = OpenKey{root->second};
        return ERROR_SUCCESS;
    }
    auto it = m.keyHandles.find(value);
    if (it == m.keyHandles.end()) return ERROR_INVALID_HANDLE;
    if (it->second->deleted) return ERROR_KEY_DELETED;
    *out = OpenKey{it->second};
    return ERROR_SUCCESS;
}

// Rights sit in a map beside keyHandles under the same handle value, so NewHandle and RegCloseKey
// must change both together.
std::map<uintptr_t, REGSAM>& Rights() { return M().keyRights; }

// A handle without an entry passes, which is how the predefined roots get full access. Only the
// low 16 bits, the key-specific rights, are compared: a handle opened with KEY_READ (0x20019)
// passes for KEY_QUERY_VALUE (0x1), since 0x20019 & 0x1 is 0x1, and fails for KEY_SET_VALUE (0x2),
// where the result is 0.
bool Allowed(HKEY handle, REGSAM needed)
{
    auto it = Rights().find(reinterpret_cast<uintptr_t>(handle));
    return it == Rights().end() || (it->second & needed & 0xFFFF) == (needed & 0xFFFF);
}

// The key behind a handle opened with at least the rights a call needs.
LONG LookupFor(HKEY handle, REGSAM needed, OpenKey* out)
{
    // The handle is judged before its rights, so a bad or deleted key reports its own error and
    // not ERROR_ACCESS_DENIED.
    if (LONG error = Lookup(handle, out)) return error;
    return Allowed(handle, needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Each call makes a new handle, even for a key that is already open, and every one needs its own
// RegCloseKey. The counter only goes up, by 4 each time, so closing a handle does not free its
// value for a later one and a stale handle stays invalid.
HKEY NewHandle(const std::shared_ptr<RegKey>& key, REGSAM access)
{
    Machine& m = M();
    uintptr_t value = m.nextKey;
    m.nextKey += 4;
    m.keyHandles[value] = key;
    Rights()[value] = access;
    return reinterpret_cast<HKEY>(value);
}

// Key names: backslash separators (double-byte aware), no leading backslash, empty parts skipped.
LONG SplitKey(LPCSTR subKey, std::vector<std::string>* parts)
{
    parts->clear();
    // A null or empty name is valid and gives no parts, which Walk takes as the starting key
    // itself.
    if (subKey == nullptr || *subKey == '\0') return ERROR_SUCCESS;
    if (*subKey == '\\') return ERROR_BAD_PATHNAME;
    for (std::string& part : SplitComponents(subKey, false))
        if (!part.empty()) parts->push_back(std::move(part));
    return ERROR_SUCCESS;
}

// Goes down one subkey per part and returns the key reached, or the starting key when there are no
// parts. Without create, a missing part gives null and the tree is unchanged. With create, each
// missing part is added, so one call can build several levels.
std::shared_ptr<RegKey> Walk(std::shared_ptr<RegKey> key, const std::vector<std::string>& parts, bool create,
                             bool* created)
{
    for (const std::string& part : parts) {
        // Subkeys are stored under the folded name, while the key's name field keeps the spelling
        // it was first created with. Opening it later in other case does not change that spelling.
        auto found = key->subkeys.find(Fold(part));
        if (found != key->subkeys.end()) {
            key = found->second;
            continue;
        }
        if (!create) return nullptr;
        auto& slot = key->subkeys[Fold(part)];
        {
            slot = std::make_shared<RegKey>();
            slot->name = part;
            // The path holds folded parts below the root and leaves the root out, so a root's own
            // path is empty and gets no leading backslash. KeyFault matches on this form, and
            // PathBelow must build the same one.
            slot->path = key->path.empty() ? Fold(part) : key->path + "\\" + Fold(part);
            slot->root = key->root;
            slot->lastWrite = ToFileTime(NowFileTime());
            // Set when at least one part was new. For A\B\C with only A present, B and C are made
            // and the caller sees a newly created key.
            if (created) *created = true;
        }
        key = slot;
    }
    return key;
}

// A fault row limited to this key (given by its root and folded path) or one above it.
DWORD KeyFault(const char* function, uintptr_t root, const std::string& path)
{
    // Returns 0 when no row applies, so callers can test the result as an error directly. The site
    // only points at the path, so the string has to outlive the FaultedAt call.
    CallSite site;
    site.root = root;
    site.key = &path;
    const winsim::Fault* row = FaultedAt(function, site);
    return row ? row->error : 0;
}

DWORD KeyFault(const char* function, const RegKey& key) { return KeyFault(function, key.root, key.path); }

// Builds the folded path of a key that may not exist yet, so fault rows can be matched before
// anything is opened or created. With no parts it is the key's own path.
std::string PathBelow(const RegKey& key, const std::vector<std::string>& parts)
{
    std::string path = key.path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "\\") + Fold(part);
    return path;
}

// Null and the empty string both mean the key's unnamed value. The pointer leads into the values
// vector, so adding or erasing a value makes it invalid.
RegKey::Value* FindValue(RegKey& key, LPCSTR name)
{
    std::string wanted = name ? name : "";
    for (RegKey::Value& value : key.values)
        if (SameName(value.name, wanted)) return &value;
    return nullptr;
}

void Store(RegKey& key, const std::string& name, DWORD type, const BYTE* data, size_t size)
{
    // The bytes are copied exactly as given, with no terminator added and no check against the
    // type. A size of 0 stores an empty value.
    std::vector<uint8_t> bytes(data, data + size);
    key.lastWrite = ToFileTime(NowFileTime());
    // An existing value is overwritten in place and keeps its position and the spelling of its
    // name, so the indexes RegEnumValueA uses do not move. A new value goes to the end.
    if (RegKey::Value* value = FindValue(key, name.c_str())) {
        value->type = type;
        value->bytes = std::move(bytes);
        return;
    }
    key.values.push_back(RegKey::Value{name, type, std::move(bytes)});
}

// Hands out value bytes by the Reg*Value* size rules: no buffer asks for the size; a short
// buffer gets ERROR_MORE_DATA and the size needed.
LONG CopyData(const RegKey::Value& value, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    // The type is written before the size is looked at, so a size query and a too short buffer
    // both still learn it.
    if (type) *type = value.type;
    DWORD needed = static_cast<DWORD>(value.bytes.size());
    if (data == nullptr) {
        if (dataSize) *dataSize = needed;
        return ERROR_SUCCESS;
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (needed) memcpy(data, value.bytes.data(), needed);
    // A text stored without its terminator gets one after it when the buffer has room; the
    // size reported stays that of the stored bytes. Without room the text stays unterminated.
    bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
    // Three bytes "abc" stored as REG_SZ and read into a buffer of 4 get a zero at data[3], with 3
    // reported as the size. The test for 0 bytes comes before back(), which must not be called on
    // an empty vector.
    if (text && *dataSize > needed && (needed == 0 || value.bytes.back() != 0)) data[needed] = 0;
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// Copies a name for the enumeration calls; *size is the buffer size in, the length out.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD size)
{
    if (buffer == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
    // The buffer must hold the terminator too: "Run" has 3 characters and needs a size of 4. On
    // success the size becomes 3, so a caller looping over an enumeration must set it back to the
    // full buffer size before each call. When the name does not fit, the size is left as it was.
    if (name.size() >= *size) return ERROR_MORE_DATA;
    memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Shared by the winsim functions below. It consults neither fault rows nor access rights, so a
// test can set up and inspect keys whatever faults are planned. A handle that Lookup refuses
// throws, and a missing key gives null unless create is set.
std::shared_ptr<RegKey> TestKey(HKEY root, const std::string& subKey, bool create)
{
    OpenKey base;
    if (Lookup(root, &base) != ERROR_SUCCESS) throw std::invalid_argument("winsim: not a registry root");
    std::vector<std::string> parts;
    SplitKey(subKey.c_str(), &parts);
    return Walk(base.key, parts, create, nullptr);
}

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    if (auto error = Faulted("RegOpenKeyExA")) return static_cast<LONG>(*error);
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    if (LONG error = Lookup(key, &base)) return error;
    std::vector<std::string> parts;
    if (LONG error = SplitKey(subKey, &parts)) return error;
    std::shared_ptr<RegKey> found = Walk(base.key, parts, false, nullptr);
    // The fault check uses the path asked for and comes before the test for a missing key, so a
    // row can also decide the error for a key that is not there.
    if (DWORD error = KeyFault("RegOpenKeyExA", base.key->root, PathBelow(*base.key, parts)))
        return static_cast<LONG>(error);
    if (!found) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(found, desired);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM desired, LPSECURITY_ATTRIBUTES,
                            PHKEY result, LPDWORD disposition)
{
    if (auto error = Faulted("RegCreateKeyExA")) return static_cast<LONG>(*error);
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    if (LONG error = Lookup(key, &base)) return error;
    std::vector<std::string> parts;
    if (LONG error = SplitKey(subKey, &parts)) return error;
    if (DWORD error = KeyFault("RegCreateKeyExA", base.key->root, PathBelow(*base.key, parts)))
        return static_cast<LONG>(error);
    // The right to create is needed only when some part is missing. This first walk creates
    // nothing, so a refused call leaves no half-built path behind.
    if (!Walk(base.key, parts, false, nullptr) && !Allowed(key, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    bool created = false;
    std::shared_ptr<RegKey> found = Walk(base.key, parts, true, &created);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(found, desired);
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (auto error = Faulted("RegQueryValueExA")) return static_cast<LONG>(*error);
    OpenKey open;
    if (LONG error = LookupFor(key, KEY_QUERY_VALUE, &open)) return error;
    if (DWORD error = KeyFault("RegQueryValueExA", *open.key)) return static_cast<LONG>(error);
    RegKey::Value* value = FindValue(*open.key, valueName);
    if (value == nullptr) {
        if (type) *type = REG_NONE;  // as Wine answers; the size is left alone
        return ERROR_FILE_NOT_FOUND;
    }
    return CopyData(*value, type, data, dataSize);
}

LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (auto error = Faulted("RegSetValueExA")) return static_cast<LONG>(*error);
    OpenKey open;
    if (LONG error = LookupFor(key, KEY_SET_VALUE, &open)) return error;
    // A null pointer is accepted only with size 0, because Store reads dataSize bytes from it.
    if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
    if (DWORD error = KeyFault("RegSetValueExA", *open.key)) return static_cast<LONG>(error);
    Store(*open.key, valueName ? valueName : "", type, data, dataSize);
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    if (auto error = Faulted("RegDeleteValueA")) return static_cast<LONG>(*error);
    OpenKey open;
    if (LONG error = LookupFor(key, KEY_SET_VALUE, &open)) return error;
    if (DWORD error = KeyFault("RegDeleteValueA", *open.key)) return static_cast<LONG>(error);
    RegKey::Value* value = FindValue(*open.key, valueName);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    // The distance from the start of the vector turns the pointer into an index. Later values move
    // down by one, so code that deletes while enumerating has to ask for the same index again.
    open.key->values.erase(open.key->values.begin() + (value - open.key->values.data()));
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    if (auto error = Faulted("RegDeleteKeyA")) return static_cast<LONG>(*error);
    OpenKey open;
    if (LONG error = Lookup(key, &open)) return error;
    std::vector<std::string> parts;
    if (LONG error = SplitKey(subKey, &parts)) return error;
    // An empty name would mean the open key itself, which this call does not delete.
    if (parts.empty()) return ERROR_INVALID_PARAMETER;
    std::string last = parts.back();
    parts.pop_back();
    // With the last part taken off, a single name leaves no parts, and the parent is then the open
    // key.
    std::shared_ptr<RegKey> parent = Walk(open.key, parts, false, nullptr);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    auto it = parent->subkeys.find(Fold(last));
    if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    if (DWORD error = KeyFault("RegDeleteKeyA", *it->second)) return static_cast<LONG>(error);
    // This call removes one key only; a key with subkeys is refused.
    if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // Open handles still share the key object after it leaves the tree. The mark makes their later
    // calls fail with ERROR_KEY_DELETED instead of working on a key nobody can reach. Creating the
    // same name again makes a separate object, which the old handles do not see.
    it->second->deleted = true;
    parent->subkeys.erase(it);
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR className,
                          LPDWORD classSize, PFILETIME lastWriteTime)
{
    if (auto error = Faulted("RegEnumKeyExA")) return static_cast<LONG>(*error);
    OpenKey open;
    if (LONG error = LookupFor(key, KEY_ENUMERATE_SUB_KEYS, &open)) return error;
    if (DWORD error = KeyFault("RegEnumKeyExA", *open.key)) return static_cast<LONG>(error);
    if (index >= open.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = open.key->subkeys.begin();
    // Subkeys are reached by stepping from the first, so an index is good only while no subkey is
    // added or removed.
    std::advance(it, index);
    if (LONG error = CopyName(it->second->name, name, nameSize)) return error;
    // The tree keeps no class names, and RegCreateKeyExA ignores the one it is given, so the class
    // comes back as empty text of length 0.
    if (className && classSize && *classSize > 0) className[0] = '\0';
    if (classSize) *classSize = 0;
    if (lastWriteTime) *lastWriteTime = it->second->lastWrite;
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type,
                          LPBYTE data, LPDWORD dataSize)
{
    if (auto error = Faulted("RegEnumValueA")) return static_cast<LONG>(*error);
    OpenKey open;
    if (LONG error = LookupFor(key, KEY_QUERY_VALUE, &open)) return error;
    if (DWORD error = KeyFault("RegEnumValueA", *open.key)) return static_cast<LONG>(error);
    if (index >= open.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegKey::Value& value = open.key->values[index];
    // The name goes out before the data. If the data buffer is then too short, the name and its
    // length are already written, and a retry must restore the name size as well.
    if (LONG error = CopyName(value.name, valueName, valueNameSize)) return error;
    return CopyData(value, type, data, dataSize);
}

LONG WINAPI RegCloseKey(HKEY key)
{
    Machine& m = M();
    uintptr_t value = reinterpret_cast<uintptr_t>(key);
    // Closing a predefined root succeeds without effect, and before fault rows are consulted.
    if (m.registryRoots.count(value)) return ERROR_SUCCESS;
    if (auto error = Faulted("RegCloseKey")) return static_cast<LONG>(*error);
    // The map is searched directly and not through Lookup, so a handle to a deleted key can still
    // be closed.
    auto it = m.keyHandles.find(value);
    if (it == m.keyHandles.end()) return ERROR_INVALID_HANDLE;
    // A close that fails by a fault row leaves the handle open, and OpenRegistryKeys goes on
    // counting it.
    if (DWORD error = KeyFault("RegCloseKey", *it->second)) return static_cast<LONG>(error);
    m.keyHandles.erase(it);
    Rights().erase(value);
    return ERROR_SUCCESS;
}

// The trees live in memory, so there is nothing to write out; the handle must still be valid.
LONG WINAPI RegFlushKey(HKEY key)
{
    if (auto error = Faulted("RegFlushKey")) return static_cast<LONG>(*error);
    OpenKey open;
    if (LONG error = Lookup(key, &open)) return error;
    return static_cast<LONG>(KeyFault("RegFlushKey", *open.key));
}

namespace winsim {

void SetRegistryString(HKEY root, const std::string& subKey, const std::string& name, const std::string& value)
{
    // The size includes the terminator, so "abc" is stored as 4 bytes. SetRegistryValue adds
    // nothing, which lets a test store text without one.
    Store(*TestKey(root, subKey, true), name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
}

void SetRegistryValue(HKEY root, const std::string& subKey, const std::string& name, DWORD type,
                      const std::vector<uint8_t>& bytes)
{
    Store(*TestKey(root, subKey, true), name, type, bytes.data(), bytes.size());
}

// A missing key and a missing value both give nullopt and leave the type alone. A value that
// exists with no bytes gives an empty vector instead. The result is a copy, so later writes do not
// change it.
std::optional<std::vector<uint8_t>> RegistryValue(HKEY root, const std::string& subKey, const std::string& name,
                                                  DWORD* type)
{
    std::shared_ptr<RegKey> key = TestKey(root, subKey, false);
    if (!key) return std::nullopt;
    RegKey::Value* value = FindValue(*key, name.c_str());
    if (value == nullptr) return std::nullopt;
    if (type) *type = value->type;
    return value->bytes;
}

bool RegistryKeyExists(HKEY root, const std::string& subKey) { return TestKey(root, subKey, false) != nullptr; }

// Counts handles and not keys: one key opened twice counts as 2, and the predefined roots are not
// included.
int OpenRegistryKeys() { return static_cast<int>(M().keyHandles.size()); }

namespace {

// Lists a key before its subkeys. Paths are joined from the names as first created, not from the
// folded ones, and the root's path is empty.
void AddTree(const RegKey& key, const std::string& path, std::vector<RegistryKeyContents>& tree)
{
    RegistryKeyContents contents{path, {}};
    for (const RegKey::Value& value : key.values) contents.values.push_back({value.name, value.type, value.bytes});
    tree.push_back(std::move(contents));
    for (const auto& [folded, subkey] : key.subkeys)
        AddTree(*subkey, path.empty() ? subkey->name : path + "\\" + subkey->name, tree);
}

}  // namespace

std::vector<RegistryKeyContents> RegistryTree(HKEY root)
{
    // Only predefined roots are accepted here, not handles from RegOpenKeyExA.
    auto it = M().registryRoots.find(reinterpret_cast<uintptr_t>(root));
    if (it == M().registryRoots.end()) throw std::invalid_argument("RegistryTree: not a root key");
    std::vector<RegistryKeyContents> tree;
    AddTree(*it->second, "", tree);
    return tree;
}

}  // namespace winsim

std::string winsim::detail::KeyText(const RegKey& key)
{
    // A root value that matches none of the first three is shown as HKEY_USERS. The path that
    // follows is the folded one.
    const char* root = key.root == reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT)    ? "HKEY_CLASSES_ROOT"
                       : key.root == reinterpret_cast<uintptr_t>(HKEY_CURRENT_USER)  ? "HKEY_CURRENT_USER"
                       : key.root == reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE) ? "HKEY_LOCAL_MACHINE"
                                                                                     : "HKEY_USERS";
    return key.path.empty() ? root : std::string(root) + "\\" + key.path;
}
