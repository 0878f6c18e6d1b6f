// SPDX-License-Identifier: Apache-2.0
// Basic types, result codes and error numbers of the platform layer.
// The names follow the platform the console was first written for, so that
// the system code reads the same on every backend.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using BOOLEAN = BYTE;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using HRESULT = std::int32_t;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using SIZE_T = std::size_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPWORD = WORD*;
using PWORD = WORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;

// A handle names a kernel object in the process-wide handle table. Its value
// is a table key, never a pointer to the object, so a closed or foreign handle
// can be refused instead of followed.
using HANDLE = void*;
using LPHANDLE = HANDLE*;
using PHANDLE = HANDLE*;
using HMODULE = void*;
using HINSTANCE = void*;
using HWND = void*;
using FARPROC = void (*)();
using PSECURITY_DESCRIPTOR = void*;

// Accepted so that calls keep their usual shape; CreateThread ignores the pointer it is given.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#ifndef TRUE
// Functions returning BOOL should be tested against zero rather than compared with TRUE, since
// BOOL is a plain int.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, which is not null. CreateThread, OpenPrinterA and AddPrinterA report failure with
// a null handle, so comparing their result with this value would miss it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
// By the platform's convention this count includes the terminating null, leaving 259 characters
// for the path.
#define MAX_PATH 260

// HRESULT values.
constexpr HRESULT S_OK = 0;
// A success code although it is not S_OK: SUCCEEDED(S_FALSE) is true, so a caller that cares about
// the difference must compare with S_OK itself.
constexpr HRESULT S_FALSE = 1;
// The failure values have the top bit set, which makes them negative once cast to the signed
// HRESULT. SUCCEEDED and FAILED rest on that sign alone.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// From here on the values are Win32 errors in HRESULT form: 0x80070005 carries 5,
// ERROR_ACCESS_DENIED, and 0x80070057 carries 87, ERROR_INVALID_PARAMETER. E_OUTOFMEMORY carries
// 14, ERROR_OUTOFMEMORY, and not 8, ERROR_NOT_ENOUGH_MEMORY.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
// Zero stays S_OK; any other number keeps its low 16 bits under 0x8007. For example, 1722 is 0x6BA
// and becomes 0x800706BA. Higher bits are dropped, so pass a Win32 error here, not a value that is
// already an HRESULT.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e)
{
    return e == 0 ? 0 : static_cast<HRESULT>((e & 0x0000FFFFu) | 0x80070000u);
}

// Win32 error numbers the program can meet.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
// Also the answer when the handle table takes no new object or the host cannot start a thread.
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_REM_NOT_LIST = 51;
constexpr DWORD ERROR_DUP_NAME = 52;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_NETWORK_BUSY = 54;
constexpr DWORD ERROR_BAD_NET_RESP = 58;
constexpr DWORD ERROR_UNEXP_NET_ERR = 59;
constexpr DWORD ERROR_BAD_DEV_TYPE = 66;
constexpr DWORD ERROR_BAD_NET_NAME = 67;
constexpr DWORD ERROR_INVALID_PASSWORD = 86;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
// GetComputerNameA reports a short buffer with this number, while GetVersionExA uses
// ERROR_INSUFFICIENT_BUFFER for a wrong structure size; callers must test for the one that fits
// the call.
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_BAD_FILE_TYPE = 222;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
// Serves both as an error number and as a wait result. At 258 it lies above the highest object
// index a wait can return, 63.
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_BAD_DEVICE = 1200;
constexpr DWORD ERROR_CONNECTION_UNAVAIL = 1201;
constexpr DWORD ERROR_DEVICE_ALREADY_REMEMBERED = 1202;
constexpr DWORD ERROR_NO_NET_OR_BAD_PATH = 1203;
constexpr DWORD ERROR_BAD_PROVIDER = 1204;
constexpr DWORD ERROR_EXTENDED_ERROR = 1208;
constexpr DWORD ERROR_SESSION_CREDENTIAL_CONFLICT = 1219;
constexpr DWORD ERROR_NO_NETWORK = 1222;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_LOGON_FAILURE = 1326;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr DWORD RPC_S_CALL_FAILED = 1726;
constexpr DWORD ERROR_UNKNOWN_PORT = 1796;
constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
constexpr DWORD ERROR_UNKNOWN_PRINTPROCESSOR = 1798;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
constexpr DWORD ERROR_INVALID_PRINTER_COMMAND = 1803;
constexpr DWORD ERROR_INVALID_DATATYPE = 1804;
constexpr DWORD ERROR_PRINTER_DELETED = 1905;
constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;

// Wait results and limits.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
// A successful wait returns this plus the index of the object, so the third handle in the array
// gives 2.
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
// The same bits as INFINITE, but the two do not meet: one is a result, the other a timeout
// argument.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// Wait.cpp sizes its local arrays with this and refuses larger counts, so raising it also raises
// the stack use of each wait.
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Months and days count from 1, while wDayOfWeek counts from 0 for Sunday. Conversions ignore an
// incoming wDayOfWeek and compute it afresh for the result.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// One 64-bit count of 100-nanosecond steps since the start of 1601, split in two halves. Join them
// by shifting rather than by casting the pointer, as the structure is only aligned for a DWORD.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;

// Window messages that cross the layer.
constexpr UINT WM_USER = 0x0400;
// System messages lie below WM_USER, where an application's own numbers begin. The two names here
// share one value, so they cannot both be cases of one switch.
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_SETTINGCHANGE = WM_WININICHANGE;
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0xFFFF)))
