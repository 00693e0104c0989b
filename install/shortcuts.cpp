#include "install/shortcuts.h"

#include <string.h>

#include "common/dialog.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/registry.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/install_log.h"

char ProgramsFolder[MAX_PATH];
char StartMenuFolder[MAX_PATH];

void ResetShortcutState()
{
    ProgramsFolder[0] = '\0';
    StartMenuFolder[0] = '\0';
}

int GetProgramsFolder()
{
    // An empty value names no folder: the shortcuts would land in the root of the current drive.
    if (ReadRegistryText(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         "Programs", ProgramsFolder, sizeof ProgramsFolder, kAnyType) &&
        ProgramsFolder[0] != '\0')
        return 1;
    ProgramsFolder[0] = '\0';
    return 0;
}

int OpenFolderWindow(const char* folder)
{
    char explorer[MAX_PATH];
    UINT length = GetWindowsDirectoryA(explorer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !AppendPath(explorer, "explorer.exe ")) return 0;
    // A cut command line would open some other folder, or none.
    char commandLine[2 * MAX_PATH + 4];
    if (!FormatText(commandLine, sizeof commandLine, "%s\"%s\"", explorer, folder)) return 0;
    return StartProgram(commandLine);
}

// Explorer's window takes the foreground a moment after Explorer starts, and would cover the
// boxes of the later stages. The dialog waits for it (5 s at most) and for it to settle (it
// raises itself once more), takes in the notice of the lost foreground (without it Wine leaves
// no window active) and takes the foreground back: the system allows that while the player's
// last input was the dialog's.
static void TakeBackTheForeground()
{
    for (int i = 0; i < 100 && GetForegroundWindow() == SetupWindow; ++i) Sleep(50);
    Sleep(250);
    ShowDialogNow(SetupWindow);
    SetForegroundWindow(SetupWindow);
}

// A COM object's IPersistFile saves it under path, or (save 0) loads it from there (ANSI,
// converted with the ANSI code page).
static HRESULT PersistInFile(IUnknown* object, const char* path, int save)
{
    IPersistFile* file = NULL;
    HRESULT result = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(result)) return result;
    WCHAR widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH) == 0) result = E_INVALIDARG;
    else result = save ? file->Save(widePath, TRUE) : file->Load(widePath, STGM_READ);
    file->Release();
    return result;
}

// Both writers initialise COM around their own work, so they work whether or not the calling
// thread has done so already.
HRESULT CreateInternetShortcut(const char* linkPath, const char* url)
{
    HRESULT initialised = CoInitialize(NULL);
    IUniformResourceLocatorA* shortcut = NULL;
    HRESULT result = CoCreateInstance(CLSID_InternetShortcut, NULL, CLSCTX_INPROC_SERVER,
                                      IID_IUniformResourceLocatorA, reinterpret_cast<void**>(&shortcut));
    if (SUCCEEDED(result)) {
        shortcut->SetURL(url, 0);
        result = PersistInFile(shortcut, linkPath, 1);
        shortcut->Release();
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

HRESULT CreateShellLink(const char* linkPath, const char* description, const char* target,
                        const char* iconOrNull)
{
    HRESULT initialised = CoInitialize(NULL);
    IShellLinkA* link = NULL;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                      reinterpret_cast<void**>(&link));
    if (SUCCEEDED(result)) {
        link->SetPath(target);
        link->SetDescription(description);
        if (iconOrNull != NULL) link->SetIconLocation(iconOrNull, 0);
        result = PersistInFile(link, linkPath, 1);
        link->Release();
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

int ShellLinkTarget(const char* linkPath, char* target)
{
    HRESULT initialised = CoInitialize(NULL);
    IShellLinkA* link = NULL;
    target[0] = '\0';
    HRESULT result = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                      reinterpret_cast<void**>(&link));
    if (SUCCEEDED(result)) {
        result = PersistInFile(link, linkPath, 0);
        if (SUCCEEDED(result)) result = link->GetPath(target, MAX_PATH, NULL, 0);
        link->Release();
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
    if (result == S_OK) return 1;
    target[0] = '\0';
    return 0;
}

// The link file of a shortcut: StartMenuFolder, its name and the extension; 0 when it does not
// fit whole, or when the name would lead out of StartMenuFolder ("..", a drive, a share).
static int ShortcutFile(char* link, const char* name, const char* extension)
{
    if (!PathStaysBelow(name) || !CopyText(link, MAX_PATH, StartMenuFolder) || !AppendPath(link, name)) return 0;
    size_t length = lstrlenA(link);
    return CopyText(link + length, MAX_PATH - length, extension);
}

// A link file this run saved goes into the installation log, marked when one stood there
// before. One the log cannot take is not left behind, unless it overwrote an earlier one.
static void NoteShortcut(const char* link, int existed, HRESULT saved)
{
    if (FAILED(saved) || LogShortcut(link, existed)) return;
    if (!existed) DeleteFileA(link);
}

static int FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// A web address becomes a .url file, anything else a .lnk file to a file below InstallDir. A
// shortcut whose paths do not fit whole is not made, as any failed single shortcut.
static void CreateShortcutEntry(const char* target, const char* name, const char* icon)
{
    char link[MAX_PATH];
    if (BytesEqual(target, "http://", 7)) {
        if (!ShortcutFile(link, name, ".url")) return;
        int existed = FileExists(link);
        NoteShortcut(link, existed, CreateInternetShortcut(link, target));
        return;
    }
    char targetPath[MAX_PATH], iconPath[MAX_PATH];
    if (!ShortcutFile(link, name, ".lnk") || !BuildInstallPath(targetPath, target)) return;
    if (icon[0] != '\0' && !BuildInstallPath(iconPath, icon)) return;
    int existed = FileExists(link);
    NoteShortcut(link, existed, CreateShellLink(link, name, targetPath, icon[0] != '\0' ? iconPath : NULL));
}

// A folder that does not fit whole, or a GameDir that would lead out of the Programs folder, is
// refused like an unreadable Programs folder: the shortcuts would go into some other folder.
int BuildStartMenuFolder(char* folder)
{
    return GetProgramsFolder() && PathStaysBelow(SetupConfig.GameDir) &&
           JoinPath(folder, ProgramsFolder, SetupConfig.GameDir);
}

int CreateStartMenuEntries()
{
    if (!BuildStartMenuFolder(StartMenuFolder)) {
        StartMenuFolder[0] = '\0';
        return 0;
    }
    SetLogFolder(kLogStartMenu, StartMenuFolder, ProgramsFolder);
    // Fails when the folder is there already (it is reused) or its parent is missing (then the
    // shortcuts cannot be saved, and the installation goes on without them).
    if (CreateDirectoryA(StartMenuFolder, NULL) && !LogStartMenuFolderMade()) RemoveDirectoryA(StartMenuFolder);
    // Only a dialog in front keeps it; the shortcuts are saved before the wait, so that the
    // window lists them when it opens.
    int inFront = SetupWindow != NULL && GetForegroundWindow() == SetupWindow;
    int opened = OpenFolderWindow(StartMenuFolder);
    for (int s = 0; s < SetupConfig.Shortcuts && s < kShortcutSlots; ++s)
        CreateShortcutEntry(SetupConfig.Shortcut[s][0], SetupConfig.Shortcut[s][1], SetupConfig.Shortcut[s][2]);
    if (inFront && opened) TakeBackTheForeground();
    return 1;
}
