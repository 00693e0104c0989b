// Shortcut files read and written with the system's own shell objects (Wine's under Wine): what
// the robot's show-link, show-url, make-link and make-url commands use.
#pragma once
#include <windows.h>

#include <string>

struct LinkFields {
    HRESULT result = S_OK;  // of creating the object and loading the file
    std::wstring target, description, icon, arguments, folder;
    int iconIndex = 0;
};

// A shell link (.lnk) as the shell loads it: the target as stored (not resolved).
LinkFields ReadLink(const std::wstring& path);
// The address of an Internet shortcut (.url) as the shell loads it.
HRESULT ReadUrl(const std::wstring& path, std::wstring* url);

// A shell link to target with this description and, when icon is not empty, that icon (index 0).
HRESULT WriteLink(const std::wstring& path, const std::wstring& target, const std::wstring& description,
                  const std::wstring& icon);
HRESULT WriteUrl(const std::wstring& path, const std::wstring& url);
