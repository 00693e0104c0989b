// winsim: the subset of the Win32 ANSI API that the setup program uses, for the host build.
// Names, signatures and constant values are those of Win32; integer types keep their 32-bit
// Windows sizes (DWORD and LONG are 32 bits even on a 64-bit host), pointers and handles are
// the host's. The machine these calls act on is set up and inspected through <winsim/machine.h>.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Calling conventions: the host has one.
#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDMETHODCALLTYPE
// Here the macro is only the return type, while in the Windows headers it also asks for C linkage
// and a calling convention. A function declared with it in the host build therefore has a C++
// mangled name.
#define STDAPI HRESULT

// ---------------------------------------------------------------------------------------------
// Basic types
typedef int BOOL;
// Unsigned, so a lead byte of code page 932 such as 0x83 stays 131. In a plain char it may come
// out negative, which breaks range tests and table lookups.
typedef unsigned char BYTE;
typedef BYTE BOOLEAN;
typedef char CHAR;
typedef uint16_t WORD;
// Fixed at 32 bits because unsigned long has 64 on many 64-bit hosts. The structures below that
// mirror file data, the bitmap headers among them, would change their layout with a wider type.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef unsigned int UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
// The _PTR types are as wide as a pointer, so a pointer survives a trip through LPARAM or a
// window's data. A cast to int or DWORD on the way cuts off its upper half on a 64-bit host.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
// Its size differs between hosts: two bytes on Windows, commonly four elsewhere. Count wide
// buffers in elements, and do not lay this type over UTF-16 data such as the texts in a dialog
// template.
typedef wchar_t WCHAR;  // the host's wide character: L"" literals must be usable
typedef WORD ATOM;
typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
// Signed on purpose: a COM failure has the top bit set, so it is negative, and SUCCEEDED and
// FAILED below test nothing but the sign.
typedef LONG HRESULT;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef char* PSTR;
typedef const char* LPCSTR;
typedef const char* PCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* LPLONG;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef WORD* LPWORD;
typedef INT* LPINT;

#ifndef TRUE
// BOOL is an int and a Win32 call may report success with another nonzero value, so test results
// against zero and not for equality with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// Counts the terminator, so 259 bytes are left for the path itself. These are bytes, not
// characters: in code page 932 that is room for at most 129 two-byte characters.
#define MAX_PATH 260

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The cast to DWORD_PTR lets the macro take a pointer as well as a number. LOWORD(0x12345678) is
// 0x5678 and HIWORD of it is 0x1234; HIWORD means bits 16 to 31, so on a 64-bit host it is not the
// upper part of a pointer.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The low part comes first: MAKEWORD(0x34, 0x12) is 0x34 | 0x12 << 8, that is 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | (((WORD)((BYTE)(b))) << 8)))
// The high word is widened to DWORD before the shift, so a value of 0x8000 or more is not shifted
// into the sign of an int. MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | (((DWORD)((WORD)(b))) << 16)))

// ---------------------------------------------------------------------------------------------
// Handles: distinct pointer types where Windows has them, so a mixed-up handle does not compile.
#define WINSIM_DECLARE_HANDLE(name) \
    struct name##__ {               \
        int unused;                 \
    };                              \
    typedef struct name##__* name
// Files, searches, processes, threads and tokens share this untyped pointer, so the compiler
// cannot tell them apart. The caller has to remember which call releases which: FindClose for a
// search, CloseHandle for the others.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Expands to a struct HWND__ and a typedef HWND for a pointer to it. The macro's body ends without
// a semicolon, so each use supplies its own. Such a pointer converts to HANDLE without a cast, but
// not back.
WINSIM_DECLARE_HANDLE(HWND);
WINSIM_DECLARE_HANDLE(HKEY);
WINSIM_DECLARE_HANDLE(HINSTANCE);
WINSIM_DECLARE_HANDLE(HBITMAP);
WINSIM_DECLARE_HANDLE(HDC);
WINSIM_DECLARE_HANDLE(HICON);
WINSIM_DECLARE_HANDLE(HMENU);
WINSIM_DECLARE_HANDLE(HFONT);
WINSIM_DECLARE_HANDLE(HBRUSH);
WINSIM_DECLARE_HANDLE(HRSRC);
WINSIM_DECLARE_HANDLE(HRGN);
// The same type as HINSTANCE, so the two can be exchanged freely, and a pair of overloads that
// differ only in these would be one function declared twice.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HKEY* PHKEY;
// The signature is a placeholder without parameters. Cast the pointer from GetProcAddress to the
// export's real type before the call, or its arguments cannot be passed.
typedef INT_PTR(WINAPI* FARPROC)();

// The -1 is widened through LONG_PTR, so every bit of the pointer is set on a 64-bit host too.
// CreateFileA and FindFirstFileA report failure with this value and not with null, so a null test
// on their result misses the failure.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// The predefined registry roots.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
// The roots are fixed numbers in a pointer's clothing and must not be dereferenced. The unsigned
// literal is widened with zeros, so on a 64-bit host the upper half is 0; compare with the macro
// and not with a number cast in some other way.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

// Atoms and integer resource names travel in the low word of a string pointer.
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// The number itself becomes the pointer value: 10 gives address 10, not a text. The cast to WORD
// drops higher bits, so 65546 (0x1000A) would also give 10.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// Ask this before reading a resource name or type as text, since an integer name points to no
// readable memory. Null passes as an integer name too, because 0 >> 16 is 0.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// ---------------------------------------------------------------------------------------------
// Structures
typedef struct _FILETIME {
    // The two halves form one count of 100-nanosecond steps: (high << 32) | low. The struct is
    // aligned for DWORDs only, so copy the halves into a ULARGE_INTEGER instead of casting its
    // address to a 64-bit pointer.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // The weekday, with 0 for Sunday, stands between month and day. An initialiser list that
    // leaves it out shifts every later field by one.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

// One 64-bit number seen whole or in halves, low half first as on a little-endian machine. With
// QuadPart = 0x100000002, HighPart is 1 and LowPart is 2. HighPart is signed here, so the value
// can be a negative file distance; in ULARGE_INTEGER below it is unsigned.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half comes before the low one, the reverse of FILETIME. A file of 5 GiB has 1 here
    // and 0x40000000 in nFileSizeLow; code that reads the low half alone takes it for 1 GiB.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    // The bare name of the entry without its folder, so the caller has to put the searched folder
    // in front before passing it to another call.
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // Taken together with nFileIndexHigh and nFileIndexLow this identifies a file: two open
    // handles are on the same file when all three agree, however differently their paths are
    // written. One of the three alone proves nothing.
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

// The classes of SetFileInformationByHandle (Windows Vista), in their documented order.
typedef enum _FILE_INFO_BY_HANDLE_CLASS {
    FileBasicInfo = 0,
    FileStandardInfo = 1,
    FileNameInfo = 2,
    FileRenameInfo = 3,
    FileDispositionInfo = 4,
    FileAllocationInfo = 5,
    FileEndOfFileInfo = 6,
    FileStreamInfo = 7,
    FileCompressionInfo = 8,
    FileAttributeTagInfo = 9,
} FILE_INFO_BY_HANDLE_CLASS, *PFILE_INFO_BY_HANDLE_CLASS;

// Times as FILETIME counts (0: left as they are); attributes 0: left as they are.
typedef struct _FILE_BASIC_INFO {
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    // On a 64-bit host four bytes of padding follow: 4 * 8 + 4 is 36, rounded up to 40 for the
    // alignment of the 64-bit members. Pass sizeof of the struct as the buffer size, not a sum of
    // its fields.
    DWORD FileAttributes;
} FILE_BASIC_INFO, *PFILE_BASIC_INFO;

typedef struct _FILE_DISPOSITION_INFO {
    // A BOOLEAN of one byte, not a four-byte BOOL, so the struct is one byte long. The handle it
    // is set on needs DELETE access, and the file goes when its handles are closed, not at the
    // call.
    BOOLEAN DeleteFile;
} FILE_DISPOSITION_INFO, *PFILE_DISPOSITION_INFO;

typedef struct _STARTUPINFOA {
    // Set to sizeof the struct before the call, with the other fields zeroed. Leftover values in
    // dwFlags would make the system read fields that nobody filled.
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    // Counts only when dwFlags has STARTF_USESHOWWINDOW; otherwise the value is ignored.
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
    // Both handles belong to the caller after a successful CreateProcessA and each needs its own
    // CloseHandle. Closing them does not end the process.
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Sixteen bytes without padding: 4 + 2 + 2 + 8. In the text form the first two bytes of Data4 make
// the fourth group and the other six the last one.
typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, *LPGUID;
typedef GUID IID;
typedef GUID CLSID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const GUID& REFGUID;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    // The three numeric fields are compared first, so most unequal pairs are settled before the
    // loop over the eight bytes.
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// The root of the COM interfaces below. A successful QueryInterface hands out a reference that the
// caller must Release. There is no virtual destructor, so an object is given up through Release
// and not with delete. The order of the methods is COM's function table order; keep it.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

// ---------------------------------------------------------------------------------------------
// Error codes (GetLastError, and the results of the Reg* calls)
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
// The last part of the path is missing, whereas ERROR_PATH_NOT_FOUND means that a folder on the
// way to it is. Code that asks whether something is already gone usually has to accept both.
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_CURRENT_DIRECTORY 16L
#define ERROR_NOT_SAME_DEVICE 17L
// The normal end of a FindNextFileA loop. Any other error there means the listing broke off, so
// the entries seen so far may not be all of them.
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_BAD_LENGTH 24L
#define ERROR_SEEK 25L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
// What CreateFileA gives for CREATE_NEW on an existing file. CreateDirectoryA uses
// ERROR_ALREADY_EXISTS for the same situation, so the two cannot be checked with one constant.
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_FILENAME_EXCED_RANGE 206L
// The buffer was too small. For RegQueryValueExA the size argument then holds the number of bytes
// needed, so the caller can allocate that much and ask again.
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_UNRECOGNIZED_VOLUME 1005L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_CANCELLED 1223L
#define ERROR_PRIVILEGE_NOT_HELD 1314L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_NOT_ENOUGH_QUOTA 1816L

// ---------------------------------------------------------------------------------------------
// HRESULTs and COM
#define S_OK ((HRESULT)0L)
// A success code, although its name reads otherwise: SUCCEEDED(S_FALSE) is true, while a
// comparison with S_OK fails. CoInitialize returns it on a thread that is already initialised, and
// that call needs its CoUninitialize all the same.
#define S_FALSE ((HRESULT)1L)
// The cast makes these negative. Where long has 64 bits, 0x80004001L is 2147500033, and as an
// HRESULT it becomes -2147467263. An uncast literal would therefore not equal the value a call
// returned.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_HANDLE ((HRESULT)0x80070006L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
// The thread already belongs to the other kind of apartment. COM is usable, but this call added no
// initialisation, so it must not be matched by a CoUninitialize.
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Puts a Win32 error in the low 16 bits with facility 7 and the failure bit: 2 becomes 0x80070002,
// 5 becomes E_ACCESSDENIED. Zero stays S_OK, and a value that is already a negative HRESULT passes
// unchanged. The argument is evaluated twice, so it must have no side effects.
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x) & 0x0000FFFF) | (7 << 16) | 0x80000000)))

// Zero, so it cannot be found with a bit test; it is the absence of COINIT_APARTMENTTHREADED.
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// ---------------------------------------------------------------------------------------------
// Files
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
// A macro with a very plain name: an enumerator or constant called DELETE in code that includes
// this header is replaced by the number.
#define DELETE 0x00010000u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u

#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
// Lets others delete or rename the file while this handle is open. A share mode of 0 refuses every
// further open for reading, writing or deleting until the handle is closed.
#define FILE_SHARE_DELETE 0x4

#define CREATE_NEW 1
// Empties an existing file at the open, before anything is written, so a later write error has
// already cost the old contents. The dispositions are plain numbers and not flags; they cannot be
// combined.
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
// Meaningful only by itself. SetFileAttributesA replaces the whole set, so to drop one attribute
// read the current ones first and write back the rest.
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_TEMPORARY 0x100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
// Compare with this before testing single bits. It has all bits set, so a missing path would
// otherwise pass for a folder, a read-only file and a reparse point at once.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
// CreateFileA needs this flag to open a folder; without it the call fails on one.
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
// Opens the link or mount point itself. Without it the handle leads to the target, and a deletion
// or attribute change through that handle would hit the target instead.
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u

// The reparse tag FindFirstFileA reports in dwReserved0 for an entry with
// FILE_ATTRIBUTE_REPARSE_POINT.
#define IO_REPARSE_TAG_MOUNT_POINT 0xA0000003u
#define IO_REPARSE_TAG_SYMLINK 0xA000000Cu

// GetFinalPathNameByHandleA's flags: the form of the name, and of the volume.
#define FILE_NAME_NORMALIZED 0x0
#define FILE_NAME_OPENED 0x8
#define VOLUME_NAME_DOS 0x0
#define VOLUME_NAME_GUID 0x1
#define VOLUME_NAME_NT 0x2
#define VOLUME_NAME_NONE 0x4

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// Also a possible low half of a real size when the high half is asked for. In that case only the
// last error separates failure from a huge file; the same holds for INVALID_SET_FILE_POINTER.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#define MOVEFILE_REPLACE_EXISTING 0x1
#define MOVEFILE_COPY_ALLOWED 0x2
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x4
#define MOVEFILE_WRITE_THROUGH 0x8

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
// The type belongs to the drive and not to its medium: a CD-ROM drive reports this with no disc in
// it, so whether a disc can be read needs a separate check.
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#define FILE_CASE_SENSITIVE_SEARCH 0x1
#define FILE_CASE_PRESERVED_NAMES 0x2
#define FILE_UNICODE_ON_DISK 0x4
#define FILE_READ_ONLY_VOLUME 0x00080000

// ---------------------------------------------------------------------------------------------
// Registry
#define REG_NONE 0
// The stored size normally includes the terminator, but the registry does not enforce one. A
// reader should leave a spare byte and terminate the text itself before using string calls on it.
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
// The sum of 0x20000 (the right to read the key's security) and the query 0x1, enumerate 0x8 and
// notify 0x10 rights. KEY_WRITE is 0x20000 with 0x2 and 0x4, so it does not include reading
// values.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_OPTION_VOLATILE 0x1
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

// ---------------------------------------------------------------------------------------------
// Windows and message boxes
#define MB_OK 0x0
#define MB_OKCANCEL 0x1
#define MB_ABORTRETRYIGNORE 0x2
#define MB_YESNOCANCEL 0x3
#define MB_YESNO 0x4
#define MB_RETRYCANCEL 0x5
#define MB_CANCELTRYCONTINUE 0x6
#define MB_ICONHAND 0x10
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x20
#define MB_ICONEXCLAMATION 0x30
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x40
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0
#define MB_DEFBUTTON2 0x100
#define MB_DEFBUTTON3 0x200
#define MB_DEFBUTTON4 0x300
#define MB_APPLMODAL 0x0
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_SETFOREGROUND 0x10000
#define MB_TOPMOST 0x40000
// The style word is divided into fields, each holding a number. MB_OK | MB_ICONERROR |
// MB_TASKMODAL is 0x2010: this mask gives 0, an OK box, and MB_ICONMASK gives 0x10. Single bits
// mislead, since MB_YESNOCANCEL (3) contains the bit of MB_OKCANCEL (1).
#define MB_TYPEMASK 0xF
#define MB_ICONMASK 0xF0
#define MB_DEFMASK 0xF00

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
// No button has the number 0, which MessageBoxA returns on failure. Say also returns 0 in
// AutoMode, and that is why RunUninstaller tests AutoMode before it compares the answer with
// IDYES.
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_USER 0x0400

#define EWX_LOGOFF 0x0
#define EWX_SHUTDOWN 0x1
#define EWX_REBOOT 0x2
#define EWX_FORCE 0x4
#define EWX_POWEROFF 0x8
#define EWX_FORCEIFHUNG 0x10

// ---------------------------------------------------------------------------------------------
// Processes and threads
#define STARTF_USESHOWWINDOW 0x1
#define STARTF_USESIZE 0x2
#define STARTF_USEPOSITION 0x4
#define STARTF_USESTDHANDLES 0x100

#define DEBUG_PROCESS 0x1
#define DEBUG_ONLY_THIS_PROCESS 0x2
// The main thread does not run until ResumeThread is called, which gives time to set priorities. A
// caller that fails in between leaves a process that sits there and never starts.
#define CREATE_SUSPENDED 0x4
#define DETACHED_PROCESS 0x8
#define CREATE_NEW_CONSOLE 0x10
#define NORMAL_PRIORITY_CLASS 0x20
#define IDLE_PRIORITY_CLASS 0x40
#define HIGH_PRIORITY_CLASS 0x80
#define REALTIME_PRIORITY_CLASS 0x100
#define CREATE_NEW_PROCESS_GROUP 0x200
#define CREATE_UNICODE_ENVIRONMENT 0x400
// The class values are not in order of priority: this one is 0x4000, above HIGH_PRIORITY_CLASS
// with 0x80. Test them for equality, not with less or greater.
#define BELOW_NORMAL_PRIORITY_CLASS 0x4000
#define ABOVE_NORMAL_PRIORITY_CLASS 0x8000
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define CREATE_NO_WINDOW 0x08000000

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
// Far outside the range of real priorities, since 0 and the negative numbers are valid answers of
// GetThreadPriority and could not signal an error.
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x0u
#define WAIT_TIMEOUT 0x102u
#define WAIT_FAILED 0xFFFFFFFFu
// This is 259, an ordinary number that a process may also exit with. To learn whether a process
// has ended, wait on its handle; the exit code alone cannot tell the two apart.
#define STILL_ACTIVE 0x103u

// ---------------------------------------------------------------------------------------------
// Global heap
#define GMEM_FIXED 0x0
// GlobalAlloc then returns a handle and not an address; the block has to be pinned with GlobalLock
// before use. With GPTR the result can be used as a pointer directly.
#define GMEM_MOVEABLE 0x2
#define GMEM_ZEROINIT 0x40
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// ---------------------------------------------------------------------------------------------
// Shell file operations
#define FO_MOVE 0x1
#define FO_COPY 0x2
// The operations are numbers, not bits: 3 is also FO_MOVE | FO_COPY, so compare with equality. The
// FOF_ values below are true flags.
#define FO_DELETE 0x3
#define FO_RENAME 0x4

#define FOF_MULTIDESTFILES 0x1
#define FOF_CONFIRMMOUSE 0x2
#define FOF_SILENT 0x4
#define FOF_RENAMEONCOLLISION 0x8
#define FOF_NOCONFIRMATION 0x10
#define FOF_WANTMAPPINGHANDLE 0x20
#define FOF_ALLOWUNDO 0x40
#define FOF_FILESONLY 0x80
#define FOF_SIMPLEPROGRESS 0x100
#define FOF_NOCONFIRMMKDIR 0x200
#define FOF_NOERRORUI 0x400
#define FOF_NOCOPYSECURITYATTRIBS 0x800

typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom;  // a list: each name ends with a NUL, the list with one more
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    // Check this as well as the return value. It is set when part of the work was cancelled, so a
    // result of 0 alone does not show that every file was handled.
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA;

// Special folders
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_STARTMENU 0x000B
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_FLAG_CREATE 0x8000

// Code pages
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x1
// Despite the prefix this is a conversion flag and not a message box style. With it
// MultiByteToWideChar fails on a malformed byte sequence instead of letting it through altered.
#define MB_ERR_INVALID_CHARS 0x8

// Resource types
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_MANIFEST MAKEINTRESOURCEA(24)

// ---------------------------------------------------------------------------------------------
// Dialogs and controls, cursors, GDI bitmaps, the folder browser, the shutdown privilege
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The LONG goes through DWORD before it is widened, so its top bit is not copied into the upper
// half on a 64-bit host: MAKEWPARAM(1, 0x8000) is 0x80000001. For WM_COMMAND the low word is the
// control id and the high word the notification, as in MAKEWPARAM(5, EN_CHANGE), 0x03000005.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
// Two bits, WS_BORDER and WS_DLGFRAME together. A window with a border alone also gives nonzero
// under this mask, so a test for a caption has to compare with the whole value.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
// Marks the first control of a group, which runs up to the next control with this style. Automatic
// radio buttons uncheck each other within such a group, so a missing mark joins two sets of
// choices.
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u

#define DS_ABSALIGN 0x01
#define DS_SYSMODAL 0x02
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define DS_CENTER 0x0800

#define BS_PUSHBUTTON 0x0
#define BS_DEFPUSHBUTTON 0x1
#define BS_CHECKBOX 0x2
#define BS_AUTOCHECKBOX 0x3
#define BS_RADIOBUTTON 0x4
#define BS_3STATE 0x5
#define BS_AUTO3STATE 0x6
#define BS_GROUPBOX 0x7
#define BS_AUTORADIOBUTTON 0x9
// The button kinds are numbers in the low four bits. A style of 0x50010003 (child, visible, tab
// stop) masks to 3, BS_AUTOCHECKBOX; a bit test for BS_DEFPUSHBUTTON would be true for it as well.
#define BS_TYPEMASK 0xF
#define BS_MULTILINE 0x2000
#define BST_UNCHECKED 0x0
#define BST_CHECKED 0x1
#define BST_INDETERMINATE 0x2

#define SS_LEFT 0x0
#define SS_CENTER 0x1
#define SS_ICON 0x3
#define SS_BITMAP 0xE
#define SS_TYPEMASK 0x1F
#define SS_NOTIFY 0x100

#define ES_LEFT 0x0
#define ES_MULTILINE 0x4
#define ES_AUTOHSCROLL 0x80

#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_GETTEXTLENGTH 0x000E
#define WM_SETCURSOR 0x0020
#define WM_NEXTDLGCTL 0x0028
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
// A program's own messages are best numbered from here. WM_USER and the numbers just above it are
// taken in dialogs, where WM_USER + 0 is DM_GETDEFID.
#define WM_APP 0x8000

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Found in the high word of the answer to DM_GETDEFID when the dialog has a default button, whose
// id is then the low word. Without this check an answer of 0 would be read as an id.
#define DC_HASDEFID 0x534B
// A dialog procedure returns only whether it handled a message. For messages whose result matters,
// WM_SETCURSOR among them, it stores the result at this index with SetWindowLongPtrA and then
// returns TRUE.
#define DWLP_MSGRESULT 0
#define GWL_STYLE (-16)
#define GWL_ID (-12)

#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
// The filters occupy the upper word of PeekMessageA's last argument, so they combine with
// PM_REMOVE in the lower: (0x08 | 0x80 | 0x10) << 16 is 0x00980000. The parentheses matter, as the
// shift binds tighter than the OR.
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define PM_QS_PAINT (QS_PAINT << 16)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)

#define BN_CLICKED 0
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define EN_CHANGE 0x0300
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
// Limits what the user can type, not what the program puts in with SetWindowTextA or
// SetDlgItemTextA. Code that reads the edit must still be ready for a longer text.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
// The control only shows the bitmap it is given; the program still owns it and has to delete it
// after the control stops using it.
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define HTCLIENT 1

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

// A dialog template's header in memory (the items follow it, each on a DWORD boundary); it is
// packed on two bytes, as a template is laid out.
#pragma pack(push, 2)
typedef struct {
    // Packed on two bytes the header has 4 + 4 + 5 * 2 = 18 bytes; with normal alignment sizeof
    // would be 20, and what follows in the template would be read two bytes too late.
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA;
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;

// Bitmaps: the file header is packed on two bytes (14 bytes), as the file holds it.
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
    // Without the packing bfSize would move from offset 2 to offset 4 and the struct would grow to
    // 16 bytes, so a header read straight from a file would be misread from its second field on.
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    // Distance from the start of the file, not from the end of the headers, to the pixels. It
    // comes from the file, so check it against the size actually read before using it.
    DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive for rows stored from the bottom up, negative for top down; take the absolute value
    // for size calculations. Each row is padded to four bytes: 10 pixels of 24 bits are 240 bits,
    // (240 + 31) / 32 * 4 = 32 bytes, not 30.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero does not mean an empty colour table at 8 bits or fewer, but the full one: 256 entries
    // for 8 bits per pixel. A reader that takes it literally looks for the pixels where the
    // colours are.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry but used as a table of varying length. An 8-bit bitmap needs memory
    // for 40 + 256 * 4 = 1064 bytes; a plain BITMAPINFO variable has room for a single colour.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// The shell's folder browser and its item id lists.
typedef struct _SHITEMID {
    // The item's size in bytes including this field, so adding it to the address leads to the next
    // item. An item with 0 here ends the list.
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

typedef int(CALLBACK* BFFCALLBACK)(HWND window, UINT message, LPARAM lParam, LPARAM data);

typedef struct _browseinfoA {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    // Receives the name the shell displays and not a path. The path comes from
    // SHGetPathFromIDListA with the returned list.
    LPSTR pszDisplayName;  // MAX_PATH bytes
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_EDITBOX 0x0010
#define BIF_NEWDIALOGSTYLE 0x0040

struct IMalloc : IUnknown {
    virtual void* STDMETHODCALLTYPE Alloc(SIZE_T size) = 0;
    virtual void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T size) = 0;
    virtual void STDMETHODCALLTYPE Free(void* block) = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetSize(void* block) = 0;
    virtual int STDMETHODCALLTYPE DidAlloc(void* block) = 0;
    virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

// Access tokens and privileges.
typedef struct _LUID {
    DWORD LowPart;
    LONG HighPart;
} LUID, *PLUID;
typedef struct _LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES, *PLUID_AND_ATTRIBUTES;
typedef struct _TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    // One entry is built in, enough for a single privilege with PrivilegeCount 1. For more, the
    // caller has to provide a larger block.
    LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

#define TOKEN_QUERY 0x0008
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define SE_PRIVILEGE_ENABLED_BY_DEFAULT 0x1
#define SE_PRIVILEGE_ENABLED 0x2
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"
// AdjustTokenPrivileges succeeds even when the token lacks the privilege and leaves this as the
// last error. Its return value alone therefore does not show that a privilege is now enabled.
#define ERROR_NOT_ALL_ASSIGNED 1300L
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L

// The DirectX setup library's entry point (dsetup.dll, looked up by name).
typedef INT(WINAPI* LPDIRECTXSETUP)(HWND window, LPSTR rootPath, DWORD flags);

// ---------------------------------------------------------------------------------------------
// The calls
// kernel32: errors
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

// kernel32: profile (INI) files
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                      LPSTR buffer, DWORD size, LPCSTR fileName);
UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// A null value deletes the key and a null key deletes the whole section, so a pointer that is null
// by accident removes settings instead of failing.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// kernel32: files and folders
DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
BOOL WINAPI SetFileAttributesA(LPCSTR fileName, DWORD attributes);
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);
// Success with zero bytes read is the end of the file. A short read is also a success, so code
// that needs a full structure must compare bytesRead with the size it asked for.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer,
                             DWORD moveMethod);
BOOL WINAPI SetEndOfFile(HANDLE file);
BOOL WINAPI FlushFileBuffers(HANDLE file);
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                        const FILETIME* lastWrite);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
// Windows Vista and later: a program for older systems looks them up in kernel32.dll.
DWORD WINAPI GetFinalPathNameByHandleA(HANDLE file, LPSTR filePath, DWORD filePathSize, DWORD flags);
BOOL WINAPI SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS informationClass,
                                       LPVOID information, DWORD bufferSize);
BOOL WINAPI DeleteFileA(LPCSTR fileName);
BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
// Removes only an empty folder and otherwise fails with ERROR_DIR_NOT_EMPTY. A cleanup must
// therefore go from the innermost folder outwards, and files added by someone else keep their
// folder in place.
BOOL WINAPI RemoveDirectoryA(LPCSTR pathName);
BOOL WINAPI MoveFileA(LPCSTR existingName, LPCSTR newName);
BOOL WINAPI MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags);
// With unique 0 the call also creates the file, to reserve the name. The caller has to delete or
// replace it, or an empty file stays behind.
UINT WINAPI GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
BOOL WINAPI CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);
HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL WINAPI FindClose(HANDLE find);

// kernel32: drives and well-known folders
UINT WINAPI GetDriveTypeA(LPCSTR rootPathName);
DWORD WINAPI GetLogicalDrives();
BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                                PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
BOOL WINAPI GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                                  LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                                  DWORD fileSystemNameSize);
BOOL WINAPI GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                              LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters);
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
// Here the size comes first and the buffer second, the reverse of GetWindowsDirectoryA. The
// returned path ends with a backslash, so a file name can be appended as it is.
DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR pathName);

// advapi32: registry
LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                            REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                            LPDWORD disposition);
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD dataSize);
LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                           DWORD dataSize);
LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName);
// Fails on a key that still has subkeys, so a tree is deleted from its leaves upwards.
LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
// nameSize is the buffer's size going in and the name's length without terminator coming out, so
// set it again before each call. Deleting subkeys moves the later ones down: a loop that deletes
// as it goes should keep asking for index 0.
LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                          LPSTR className, LPDWORD classSize, PFILETIME lastWriteTime);
LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize,
                          LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG WINAPI RegCloseKey(HKEY key);

// user32 / kernel32: texts in the ANSI code page (932)
LPSTR WINAPI CharNextA(LPCSTR current);
// Needs the start of the text because a byte of code page 932 cannot be judged alone: the second
// byte of a two-byte character may be 0x5C, the backslash. Testing the last byte of a path
// directly can find a separator that is not there.
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current);
BOOL WINAPI IsDBCSLeadByte(BYTE testChar);
int WINAPI lstrlenA(LPCSTR text);
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
// maxLength includes the terminator: with 5, "abcdefg" becomes "abcd". The cut is counted in bytes
// and may fall inside a two-byte character.
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxLength);
LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
// Takes no buffer size and may write up to 1024 bytes, terminator included, so a smaller buffer is
// in danger from long arguments. It has no WINAPI because a function with variable arguments
// cannot use that convention on 32-bit Windows.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments);

// user32: windows
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI GetForegroundWindow();
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason);

// kernel32: processes and threads
BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                           DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                           LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);
DWORD WINAPI ResumeThread(HANDLE thread);
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
int WINAPI GetThreadPriority(HANDLE thread);
BOOL WINAPI SetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD WINAPI GetPriorityClass(HANDLE process);
HANDLE WINAPI GetCurrentThread();
HANDLE WINAPI GetCurrentProcess();
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Declared noreturn, so the compiler may drop code after a call. The simulated one throws
// ProcessExit, which means that a catch-all handler around it would swallow the end of the
// program.
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);

// time
DWORD WINAPI timeGetTime();
// Wraps to 0 after about 49.7 days. Measure spans by subtracting as DWORD, which stays right
// across the wrap: 5 - 0xFFFFFFFB is 10. Comparing two tick values directly does not.
DWORD WINAPI GetTickCount();
void WINAPI Sleep(DWORD milliseconds);
void WINAPI GetLocalTime(LPSYSTEMTIME time);
void WINAPI GetSystemTime(LPSYSTEMTIME time);
void WINAPI GetSystemTimeAsFileTime(LPFILETIME time);
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b);

// ole32: COM
HRESULT WINAPI CoInitialize(LPVOID reserved);
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
void WINAPI CoUninitialize();
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                LPVOID* object);

// gdi32
BOOL WINAPI DeleteObject(HGDIOBJ object);

// debugging
void WINAPI OutputDebugStringA(LPCSTR text);
void WINAPI OutputDebugStringW(LPCWSTR text);

// global heap
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
LPVOID WINAPI GlobalLock(HGLOBAL memory);
// Returns zero when the last lock is released, which is the normal case; only the last error tells
// it from a failure.
BOOL WINAPI GlobalUnlock(HGLOBAL memory);
SIZE_T WINAPI GlobalSize(HGLOBAL memory);

// shell32
int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA operation);
BOOL WINAPI SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);

// code page conversions (the ANSI code page is 932)
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);
// A length of -1 means up to and including the terminator. With an explicit length no terminator
// is written, so the caller has to add one. For CP_UTF8 the last two arguments must be null.
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                               LPCSTR defaultChar, LPBOOL usedDefaultChar);

// libraries
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
BOOL WINAPI FreeLibrary(HMODULE module);

// resources of the running module
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL resourceData);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// =============================================================================================
// COM objects the program creates: shell links, Internet shortcuts, Game Explorer, WMI; the
// OLE automation strings and variants they pass; RegFlushKey. (machine.h scripts them.)

// ---- OLE automation: strings, variants, GUID text
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// The length lies in front of the address, and this typedef is an ordinary wide pointer, so the
// compiler accepts any writable wide string here. One without the prefix gives SysStringLen and
// SysFreeString memory that is not theirs.
typedef OLECHAR* BSTR;  // a length-prefixed string from SysAllocString
typedef unsigned short VARTYPE;
// Automation's true is -1 and not 1, so test for nonzero instead of comparing with TRUE.
typedef short VARIANT_BOOL;

#define VT_EMPTY 0
#define VT_NULL 1
#define VT_I2 2
#define VT_I4 3
#define VT_BSTR 8
#define VT_BOOL 11
#define VT_UI4 19

typedef struct tagVARIANT {
    // Says which member of the union is valid; read it before touching one. VariantInit must set
    // it before first use, since VariantClear goes by it and would free a random pointer as a
    // string if it held garbage.
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        SHORT iVal;
        BYTE bVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        void* byref;
    };
} VARIANT, *LPVARIANT, VARIANTARG;

BSTR WINAPI SysAllocString(const OLECHAR* text);
void WINAPI SysFreeString(BSTR text);
UINT WINAPI SysStringLen(BSTR text);
void WINAPI VariantInit(VARIANT* value);
HRESULT WINAPI VariantClear(VARIANT* value);
// Writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and its terminator; the count written, or 0
// when the buffer is shorter than 39.
int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// The COM task allocator (what IUniformResourceLocatorA::GetURL hands out).
LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes);
void WINAPI CoTaskMemFree(LPVOID memory);

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L

extern const IID IID_IUnknown;
extern const IID IID_IPersist;
extern const IID IID_IPersistFile;

struct IPersist : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) = 0;
};

struct IPersistFile : public IPersist {
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD mode) = 0;
    // The name is a wide string, so a path kept in code page 932 must be converted first.
    // Properties set on a link object reach the disk only with this call.
    virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR fileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName) = 0;
};

// ---- shell links (CLSID_ShellLink): the methods the program and its tests use
extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkA;

#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
#define INFOTIPSIZE 1024

struct IShellLinkA : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATAA* data, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR folder, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR folder) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR arguments, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR arguments) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR iconPath, int size, int* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR iconPath, int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) = 0;
};

// ---- Internet shortcuts (CLSID_InternetShortcut)
extern const CLSID CLSID_InternetShortcut;
extern const IID IID_IUniformResourceLocatorA;

#define IURL_SETURL_FL_GUESS_PROTOCOL 0x1
#define IURL_SETURL_FL_USE_DEFAULT_PROTOCOL 0x2

struct IUniformResourceLocatorA : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetURL(LPCSTR url, DWORD flags) = 0;
    // *url: a copy from CoTaskMemAlloc, or null when none is set (S_FALSE).
    virtual HRESULT STDMETHODCALLTYPE GetURL(LPSTR* url) = 0;
};

// ---- Game Explorer (gameux): CLSID_GameExplorer {9A5EA990-3034-4D6F-9128-01F3C61022BC},
// IID_IGameExplorer {E7B2FB72-D728-49B3-A5F2-18EBF5F1349E}
extern const CLSID CLSID_GameExplorer;
extern const IID IID_IGameExplorer;

typedef enum GAME_INSTALL_SCOPE {
    GIS_NOT_INSTALLED = 1,
    GIS_CURRENT_USER = 2,
    GIS_ALL_USERS = 3,
} GAME_INSTALL_SCOPE;

struct IGameExplorer : public IUnknown {
    // Registers the game whose definition the file carries; writes its instance GUID.
    virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR definitionPath, BSTR installDirectory,
                                              GAME_INSTALL_SCOPE scope, GUID* instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateGame(GUID instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR definitionPath, BOOL* hasAccess) = 0;
};

// ---- WMI (wbemprox): the locator, a namespace, a query's enumerator and its objects
extern const CLSID CLSID_WbemLocator;
extern const IID IID_IWbemLocator;

typedef LONG CIMTYPE;
typedef void* RPC_AUTH_IDENTITY_HANDLE;

#define WBEM_S_NO_ERROR ((HRESULT)0L)
// Next returns this when it delivers fewer objects than asked for, which marks the end of the
// list. It is a success code, so a loop that tests only SUCCEEDED does not end; test the count
// returned too.
#define WBEM_S_FALSE ((HRESULT)1L)
#define WBEM_S_TIMEDOUT ((HRESULT)0x40004L)
#define WBEM_E_FAILED ((HRESULT)0x80041001L)
#define WBEM_E_NOT_FOUND ((HRESULT)0x80041002L)
#define WBEM_E_INVALID_PARAMETER ((HRESULT)0x80041008L)
#define WBEM_E_INVALID_NAMESPACE ((HRESULT)0x8004100EL)
#define WBEM_E_INVALID_CLASS ((HRESULT)0x80041010L)
#define WBEM_E_INVALID_QUERY ((HRESULT)0x80041017L)
#define WBEM_E_INVALID_QUERY_TYPE ((HRESULT)0x80041018L)
#define WBEM_FLAG_RETURN_IMMEDIATELY 0x10
#define WBEM_FLAG_FORWARD_ONLY 0x20
// As the LONG timeout of Next this becomes -1, a wait without limit.
#define WBEM_INFINITE 0xFFFFFFFF

#define RPC_C_AUTHN_NONE 0
#define RPC_C_AUTHN_WINNT 10
#define RPC_C_AUTHN_DEFAULT 0xFFFFFFFF
#define RPC_C_AUTHZ_NONE 0
#define RPC_C_AUTHN_LEVEL_DEFAULT 0
#define RPC_C_AUTHN_LEVEL_NONE 1
#define RPC_C_AUTHN_LEVEL_CONNECT 2
#define RPC_C_AUTHN_LEVEL_CALL 3
#define RPC_C_IMP_LEVEL_DEFAULT 0
#define RPC_C_IMP_LEVEL_ANONYMOUS 1
#define RPC_C_IMP_LEVEL_IDENTIFY 2
#define RPC_C_IMP_LEVEL_IMPERSONATE 3
#define EOAC_NONE 0

extern const IID IID_IWbemServices;
extern const IID IID_IEnumWbemClassObject;
extern const IID IID_IWbemClassObject;

// Types of the properties (CIMTYPE)
#define CIM_STRING 8
#define CIM_UINT32 19

struct IWbemContext;  // never made by the program: always passed as null

struct IWbemClassObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type,
                                          LONG* flavor) = 0;
};

struct IEnumWbemClassObject : public IUnknown {
    // Each object delivered carries a reference that the caller must Release before reusing the
    // pointer for the next round.
    virtual HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects,
                                           ULONG* returned) = 0;
};

struct IWbemServices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR language, const BSTR query, LONG flags,
                                                IWbemContext* context, IEnumWbemClassObject** result) = 0;
};

struct IWbemLocator : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR networkResource, const BSTR user,
                                                    const BSTR password, const BSTR locale, LONG securityFlags,
                                                    const BSTR authority, IWbemContext* context,
                                                    IWbemServices** services) = 0;
};

// The settings belong to the one proxy passed in. A services pointer from ConnectServer therefore
// gets its blanket before ExecQuery is called through it.
HRESULT WINAPI CoSetProxyBlanket(IUnknown* proxy, DWORD authentication, DWORD authorisation,
                                 OLECHAR* principalName, DWORD authenticationLevel, DWORD impersonationLevel,
                                 RPC_AUTH_IDENTITY_HANDLE identity, DWORD capabilities);

// ---- registry: writing a key's changes out
LONG WINAPI RegFlushKey(HKEY key);

// user32: dialogs and controls
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam);
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC dialogProc, LPARAM initParam);
// Only marks the dialog as finished: the dialog procedure goes on to its end and the modal loop
// closes the window afterwards. Return right after the call if the code below it expects a dialog
// that is still in use.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG message);
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
BOOL WINAPI RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags);
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
HWND WINAPI GetDlgItem(HWND dialog, int controlId);
int WINAPI GetDlgCtrlID(HWND control);
BOOL WINAPI SetDlgItemTextA(HWND dialog, int controlId, LPCSTR text);
UINT WINAPI GetDlgItemTextA(HWND dialog, int controlId, LPSTR text, int size);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
int WINAPI GetWindowTextA(HWND window, LPSTR text, int size);
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
BOOL WINAPI CheckDlgButton(HWND dialog, int controlId, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int controlId);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message and returns at once, whereas SendMessageA waits until it is handled. A
// pointer to a local variable must not be posted, because it may be gone by the time the message
// is read.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus();

// user32: cursors
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();

// gdi32 / user32: device contexts and DIB sections
HDC WINAPI GetDC(HWND window);
// Takes the same window that GetDC was given, and the context must not be used afterwards.
int WINAPI ReleaseDC(HWND window, HDC dc);
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);

// shell32: the folder browser and the shell's allocator
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA info);
BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE idList, LPSTR path);
// Gives the allocator that frees the id lists of SHBrowseForFolderA. The allocator itself is a
// reference too: free the list first, then Release it.
HRESULT WINAPI SHGetMalloc(LPMALLOC* allocator);

// advapi32: the process token and its privileges
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// Turns a privilege name into the number this system uses for it. The number may differ after a
// restart, so look it up on each run instead of storing it.
BOOL WINAPI LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid);
BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                                  PTOKEN_PRIVILEGES previousState, PDWORD returnLength);

// kernel32: the full form of a path
DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);

// The program's entry point, which the program defines and tests call.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
