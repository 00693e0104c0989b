// The one header through which the program reaches its platform. On Windows it is the SDK;
// in the host build it is winsim, our simulation of the same subset of Win32.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <oleauto.h>
#include <intshcut.h>
#include <wbemcli.h>
#include "platform/mingw_extras.h"
#else
#include <winsim/win32.h>
#endif
