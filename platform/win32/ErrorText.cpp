// SPDX-License-Identifier: Apache-2.0
// Error texts for FormatMessageA: our own short wording for every error
// number the layer defines, and LocalFree for the texts it allocates. The
// texts stay English here (the terminal modes' JSON carries them); the
// window shows them translated in the "ErrorText" context.
#include <cstdlib>
#include <cstring>

#include "platform/win32/Kernel.h"
#include "platform/win32/TextMark.h"

namespace {

// Turns an error number into a fixed English sentence and gives it to the caller in one of two
// ways. FormatMessageA checks the flags, has FindText search the table, and then either copies the
// text into the caller's buffer or into a new block whose address it stores there. Such a block
// comes from malloc and goes back through LocalFree. The table is constant, so lookups share no
// changing state and need no lock.
struct ErrorText {
    // The search key. The first entry with a number wins, so a second entry for the same number
    // would never be found.
    DWORD dwId;
    // Points to constant text that must not be changed or freed, which is why FormatMessageA gives
    // out copies.
    const char* pszText;
};

// One line each, no trailing line break: callers print them after a colon.
constexpr ErrorText kTexts[] = {
    {ERROR_SUCCESS, PRESSLET_TEXT_NOOP("ErrorText", "The operation succeeded.")},
    {ERROR_INVALID_FUNCTION, PRESSLET_TEXT_NOOP("ErrorText", "The function is not valid here.")},
    {ERROR_FILE_NOT_FOUND, PRESSLET_TEXT_NOOP("ErrorText", "No such file.")},
    {ERROR_PATH_NOT_FOUND, PRESSLET_TEXT_NOOP("ErrorText", "No such path.")},
    {ERROR_ACCESS_DENIED, PRESSLET_TEXT_NOOP("ErrorText", "Access is refused.")},
    {ERROR_INVALID_HANDLE, PRESSLET_TEXT_NOOP("ErrorText", "The handle is not valid.")},
    {ERROR_NOT_ENOUGH_MEMORY, PRESSLET_TEXT_NOOP("ErrorText", "Out of memory for this operation.")},
    {ERROR_INVALID_DATA, PRESSLET_TEXT_NOOP("ErrorText", "The data is not valid.")},
    {ERROR_OUTOFMEMORY,
     PRESSLET_TEXT_NOOP("ErrorText", "Not enough memory is left to finish the operation.")},
    {ERROR_NOT_SAME_DEVICE,
     PRESSLET_TEXT_NOOP("ErrorText", "It cannot be moved to another server.")},
    {ERROR_WRITE_FAULT, PRESSLET_TEXT_NOOP("ErrorText", "The device could not be written.")},
    {ERROR_READ_FAULT, PRESSLET_TEXT_NOOP("ErrorText", "The device could not be read.")},
    {ERROR_NOT_SUPPORTED, PRESSLET_TEXT_NOOP("ErrorText", "This request is not supported.")},
    {ERROR_REM_NOT_LIST, PRESSLET_TEXT_NOOP("ErrorText", "The remote computer cannot be reached.")},
    {ERROR_DUP_NAME, PRESSLET_TEXT_NOOP("ErrorText", "The name is already in use on the network.")},
    {ERROR_BAD_NETPATH, PRESSLET_TEXT_NOOP("ErrorText", "The network path cannot be found.")},
    {ERROR_NETWORK_BUSY, PRESSLET_TEXT_NOOP("ErrorText", "The network is busy.")},
    {ERROR_BAD_NET_RESP, PRESSLET_TEXT_NOOP("ErrorText", "The server's answer could not be read.")},
    {ERROR_UNEXP_NET_ERR, PRESSLET_TEXT_NOOP("ErrorText", "An unexpected network error happened.")},
    {ERROR_BAD_DEV_TYPE,
     PRESSLET_TEXT_NOOP("ErrorText",
                        "The server answered, but has no printer list this program can read.")},
    {ERROR_BAD_NET_NAME, PRESSLET_TEXT_NOOP("ErrorText", "The network name cannot be found.")},
    {ERROR_INVALID_PASSWORD, PRESSLET_TEXT_NOOP("ErrorText", "The password is wrong.")},
    {ERROR_INVALID_PARAMETER, PRESSLET_TEXT_NOOP("ErrorText", "A parameter is wrong.")},
    {ERROR_BUFFER_OVERFLOW,
     PRESSLET_TEXT_NOOP("ErrorText", "The name is too long for the buffer.")},
    {ERROR_CALL_NOT_IMPLEMENTED,
     PRESSLET_TEXT_NOOP("ErrorText", "This function is not available on this system.")},
    {ERROR_INSUFFICIENT_BUFFER,
     PRESSLET_TEXT_NOOP("ErrorText", "The buffer is too small for the data.")},
    {ERROR_INVALID_NAME, PRESSLET_TEXT_NOOP("ErrorText", "The name is badly formed.")},
    {ERROR_INVALID_LEVEL, PRESSLET_TEXT_NOOP("ErrorText", "The information level is not valid.")},
    {ERROR_MOD_NOT_FOUND, PRESSLET_TEXT_NOOP("ErrorText", "The library cannot be found.")},
    {ERROR_PROC_NOT_FOUND,
     PRESSLET_TEXT_NOOP("ErrorText", "The entry point cannot be found in the library.")},
    {ERROR_BUSY, PRESSLET_TEXT_NOOP("ErrorText", "The resource is busy.")},
    {ERROR_ALREADY_EXISTS, PRESSLET_TEXT_NOOP("ErrorText", "It already exists.")},
    {ERROR_MORE_DATA, PRESSLET_TEXT_NOOP("ErrorText", "There is more data than fits.")},
    {WAIT_TIMEOUT, PRESSLET_TEXT_NOOP("ErrorText", "The wait timed out.")},
    {ERROR_NO_MORE_ITEMS, PRESSLET_TEXT_NOOP("ErrorText", "There are no more items.")},
    {ERROR_MR_MID_NOT_FOUND,
     PRESSLET_TEXT_NOOP("ErrorText", "There is no text for this message number.")},
    {ERROR_BADDB, PRESSLET_TEXT_NOOP("ErrorText", "The settings store is damaged.")},
    {ERROR_BADKEY, PRESSLET_TEXT_NOOP("ErrorText", "The settings key is not valid.")},
    {ERROR_CANTOPEN, PRESSLET_TEXT_NOOP("ErrorText", "The settings key could not be opened.")},
    {ERROR_CANTREAD, PRESSLET_TEXT_NOOP("ErrorText", "The settings key could not be read.")},
    {ERROR_CANTWRITE, PRESSLET_TEXT_NOOP("ErrorText", "The settings key could not be written.")},
    {ERROR_REGISTRY_CORRUPT, PRESSLET_TEXT_NOOP("ErrorText", "The settings store is corrupt.")},
    {ERROR_REGISTRY_IO_FAILED,
     PRESSLET_TEXT_NOOP("ErrorText", "Reading or writing the settings store failed.")},
    {ERROR_KEY_DELETED, PRESSLET_TEXT_NOOP("ErrorText", "The settings key was deleted.")},
    {ERROR_NOT_FOUND, PRESSLET_TEXT_NOOP("ErrorText", "The item was not found.")},
    {ERROR_BAD_DEVICE, PRESSLET_TEXT_NOOP("ErrorText", "The device name is not valid.")},
    {ERROR_CONNECTION_UNAVAIL,
     PRESSLET_TEXT_NOOP("ErrorText", "The remembered connection is not open.")},
    {ERROR_DEVICE_ALREADY_REMEMBERED,
     PRESSLET_TEXT_NOOP("ErrorText", "This device already has a remembered connection.")},
    {ERROR_NO_NET_OR_BAD_PATH,
     PRESSLET_TEXT_NOOP("ErrorText", "No network provider took the path.")},
    {ERROR_BAD_PROVIDER,
     PRESSLET_TEXT_NOOP("ErrorText", "The network provider name is not valid.")},
    {ERROR_EXTENDED_ERROR,
     PRESSLET_TEXT_NOOP("ErrorText", "The network provider reported its own error.")},
    {ERROR_SESSION_CREDENTIAL_CONFLICT,
     PRESSLET_TEXT_NOOP("ErrorText", "This server is already connected under another user name.")},
    {ERROR_NO_NETWORK, PRESSLET_TEXT_NOOP("ErrorText", "No network is present or started.")},
    {ERROR_CANCELLED, PRESSLET_TEXT_NOOP("ErrorText", "The operation was cancelled by the user.")},
    {ERROR_LOGON_FAILURE,
     PRESSLET_TEXT_NOOP("ErrorText", "The user name or the password is wrong.")},
    {ERROR_TIMEOUT, PRESSLET_TEXT_NOOP("ErrorText", "The operation timed out.")},
    {RPC_S_SERVER_UNAVAILABLE, PRESSLET_TEXT_NOOP("ErrorText", "The server does not answer.")},
    {RPC_S_CALL_FAILED, PRESSLET_TEXT_NOOP("ErrorText", "The call to the server failed.")},
    {ERROR_UNKNOWN_PORT, PRESSLET_TEXT_NOOP("ErrorText", "No such port.")},
    {ERROR_UNKNOWN_PRINTER_DRIVER, PRESSLET_TEXT_NOOP("ErrorText", "No such printer driver.")},
    {ERROR_UNKNOWN_PRINTPROCESSOR, PRESSLET_TEXT_NOOP("ErrorText", "No such print processor.")},
    {ERROR_INVALID_PRINTER_NAME, PRESSLET_TEXT_NOOP("ErrorText", "The printer name is not valid.")},
    {ERROR_PRINTER_ALREADY_EXISTS,
     PRESSLET_TEXT_NOOP("ErrorText", "That printer is already there.")},
    {ERROR_INVALID_PRINTER_COMMAND,
     PRESSLET_TEXT_NOOP("ErrorText", "The printer command is not valid.")},
    {ERROR_INVALID_DATATYPE, PRESSLET_TEXT_NOOP("ErrorText", "The data type is not valid.")},
    {ERROR_PRINTER_DELETED, PRESSLET_TEXT_NOOP("ErrorText", "The printer has been deleted.")},
    {ERROR_INVALID_PRINTER_STATE,
     PRESSLET_TEXT_NOOP("ErrorText", "The printer cannot do that in its present state.")},
};

// Walks the table from the top, so the entries need no order and a new one can go anywhere. The
// pointer returned belongs to the table.
const char* FindText(DWORD dwId)
{
    for (const ErrorText& e : kTexts) {
        if (e.dwId == dwId)
            return e.pszText;
    }
    // Null means the number is not listed. ERROR_SUCCESS is listed, so 0 gets a text like the
    // other numbers.
    return nullptr;
}

} // namespace

// Inserts and arguments are ignored: none of our texts has any.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                     va_list*)
{
    // The flags this function acts on or can ignore without harm. A bit outside them, the line
    // width byte aside, makes the call fail instead of being dropped in silence.
    const DWORD dwServed =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    // The low byte is the line width setting, which our one-line texts ignore.
    const DWORD dwSource = dwFlags & ~(dwServed | 0xFFu);
    // With the usual flag values, 0x1300 leaves nothing in dwSource and passes. 0x1800 also asks
    // for a module's own messages, leaves 0x800 and is refused. 0x0100 leaves nothing either, but
    // is refused because it does not name the system as the source. The buffer pointer is needed
    // in both modes, since the allocating one stores an address through it.
    if (dwSource != 0 || !(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* pszText = FindText(dwMessageId);
    if (!pszText) {
        // No general text is made up for an unlisted number. The caller gets 0 with this error and
        // has to word the message itself.
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Leaves out the closing zero, so each size check and copy below uses cch + 1, while the
    // returned length is cch.
    const std::size_t cch = std::strlen(pszText);

    // In this mode lpBuffer is not a text buffer but the address of a char pointer, passed under
    // another type. The caller must pass the pointer's address with a cast and free the result
    // with LocalFree.
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // nSize is then the least number of characters to allocate.
        const std::size_t cb = (cch + 1 > nSize ? cch + 1 : nSize);
        // "No such file." has 13 characters, so an nSize of 0 allocates 14 bytes and an nSize of
        // 64 allocates 64. The return value is 13 in both cases.
        char* p = static_cast<char*>(std::malloc(cb));
        if (!p) {
            // The caller's pointer has not been written at this point, so after a failure it must
            // not be used or freed unless the caller had set it.
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // Copies the closing zero too. Bytes past it, when nSize asked for more, are left unset.
        std::memcpy(p, pszText, cch + 1);
        *reinterpret_cast<char**>(lpBuffer) = p;
        return static_cast<DWORD>(cch);
    }

    // The text is never cut short: for 13 characters an nSize of 13 fails and 14 is just enough. A
    // failed call leaves the buffer as it was, so the caller can try again with a larger one.
    if (cch + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The closing zero is part of the copy, so the buffer can be used as a C string right away.
    std::memcpy(lpBuffer, pszText, cch + 1);
    return static_cast<DWORD>(cch);
}

// Releases what FormatMessageA allocated. It passes the pointer straight to free, so it must be
// given only memory from malloc, and only once; null is allowed and does nothing.
HANDLE LocalFree(HANDLE hMem)
{
    std::free(hMem);
    // Null is the success value of this call. free reports no failure, so there is no other result
    // and the last error is not set.
    return nullptr;
}
