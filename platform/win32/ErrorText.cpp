// SPDX-License-Identifier: Apache-2.0
// Error texts for FormatMessageA: our own short wording for every error
// number the layer defines, and LocalFree for the texts it allocates.
#include <cstdlib>
#include <cstring>

#include "platform/win32/Kernel.h"

namespace {

struct ErrorText {
    DWORD dwId;
    const char* pszText;
};

// One line each, no trailing line break: callers print them after a colon.
constexpr ErrorText kTexts[] = {
    {ERROR_SUCCESS, "The operation succeeded."},
    {ERROR_INVALID_FUNCTION, "The function is not valid here."},
    {ERROR_FILE_NOT_FOUND, "No such file."},
    {ERROR_PATH_NOT_FOUND, "No such path."},
    {ERROR_ACCESS_DENIED, "Access is refused."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Out of memory for this operation."},
    {ERROR_INVALID_DATA, "The data is not valid."},
    {ERROR_OUTOFMEMORY, "Not enough memory is left to finish the operation."},
    {ERROR_WRITE_FAULT, "The device could not be written."},
    {ERROR_READ_FAULT, "The device could not be read."},
    {ERROR_NOT_SUPPORTED, "This request is not supported."},
    {ERROR_REM_NOT_LIST, "The remote computer cannot be reached."},
    {ERROR_DUP_NAME, "The name is already in use on the network."},
    {ERROR_BAD_NETPATH, "The network path cannot be found."},
    {ERROR_NETWORK_BUSY, "The network is busy."},
    {ERROR_BAD_NET_RESP, "The server's answer could not be read."},
    {ERROR_UNEXP_NET_ERR, "An unexpected network error happened."},
    {ERROR_BAD_DEV_TYPE, "The server answered, but has no printer list this program can read."},
    {ERROR_BAD_NET_NAME, "The network name cannot be found."},
    {ERROR_INVALID_PASSWORD, "The password is wrong."},
    {ERROR_INVALID_PARAMETER, "A parameter is wrong."},
    {ERROR_BUFFER_OVERFLOW, "The name is too long for the buffer."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not available on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data."},
    {ERROR_INVALID_NAME, "The name is badly formed."},
    {ERROR_INVALID_LEVEL, "The information level is not valid."},
    {ERROR_MOD_NOT_FOUND, "The library cannot be found."},
    {ERROR_PROC_NOT_FOUND, "The entry point cannot be found in the library."},
    {ERROR_BUSY, "The resource is busy."},
    {ERROR_ALREADY_EXISTS, "It already exists."},
    {ERROR_MORE_DATA, "There is more data than fits."},
    {WAIT_TIMEOUT, "The wait timed out."},
    {ERROR_NO_MORE_ITEMS, "There are no more items."},
    {ERROR_MR_MID_NOT_FOUND, "There is no text for this message number."},
    {ERROR_BADDB, "The settings store is damaged."},
    {ERROR_BADKEY, "The settings key is not valid."},
    {ERROR_CANTOPEN, "The settings key could not be opened."},
    {ERROR_CANTREAD, "The settings key could not be read."},
    {ERROR_CANTWRITE, "The settings key could not be written."},
    {ERROR_REGISTRY_CORRUPT, "The settings store is corrupt."},
    {ERROR_REGISTRY_IO_FAILED, "Reading or writing the settings store failed."},
    {ERROR_KEY_DELETED, "The settings key was deleted."},
    {ERROR_NOT_FOUND, "The item was not found."},
    {ERROR_BAD_DEVICE, "The device name is not valid."},
    {ERROR_CONNECTION_UNAVAIL, "The remembered connection is not open."},
    {ERROR_DEVICE_ALREADY_REMEMBERED, "This device already has a remembered connection."},
    {ERROR_NO_NET_OR_BAD_PATH, "No network provider took the path."},
    {ERROR_BAD_PROVIDER, "The network provider name is not valid."},
    {ERROR_EXTENDED_ERROR, "The network provider reported its own error."},
    {ERROR_SESSION_CREDENTIAL_CONFLICT,
     "This server is already connected under another user name."},
    {ERROR_NO_NETWORK, "No network is present or started."},
    {ERROR_CANCELLED, "The operation was cancelled by the user."},
    {ERROR_LOGON_FAILURE, "The user name or the password is wrong."},
    {ERROR_TIMEOUT, "The operation timed out."},
    {RPC_S_SERVER_UNAVAILABLE, "The server does not answer."},
    {RPC_S_CALL_FAILED, "The call to the server failed."},
    {ERROR_UNKNOWN_PORT, "No such port."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "No such printer driver."},
    {ERROR_UNKNOWN_PRINTPROCESSOR, "No such print processor."},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is not valid."},
    {ERROR_PRINTER_ALREADY_EXISTS, "That printer is already there."},
    {ERROR_INVALID_PRINTER_COMMAND, "The printer command is not valid."},
    {ERROR_INVALID_DATATYPE, "The data type is not valid."},
    {ERROR_PRINTER_DELETED, "The printer has been deleted."},
    {ERROR_INVALID_PRINTER_STATE, "The printer cannot do that in its present state."},
};

const char* FindText(DWORD dwId)
{
    for (const ErrorText& e : kTexts) {
        if (e.dwId == dwId)
            return e.pszText;
    }
    return nullptr;
}

} // namespace

// Inserts and arguments are ignored: none of our texts has any.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                     va_list*)
{
    const DWORD dwServed =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    // The low byte is the line width setting, which our one-line texts ignore.
    const DWORD dwSource = dwFlags & ~(dwServed | 0xFFu);
    if (dwSource != 0 || !(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* pszText = FindText(dwMessageId);
    if (!pszText) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const std::size_t cch = std::strlen(pszText);

    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // nSize is then the least number of characters to allocate.
        const std::size_t cb = (cch + 1 > nSize ? cch + 1 : nSize);
        char* p = static_cast<char*>(std::malloc(cb));
        if (!p) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(p, pszText, cch + 1);
        *reinterpret_cast<char**>(lpBuffer) = p;
        return static_cast<DWORD>(cch);
    }

    if (cch + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, pszText, cch + 1);
    return static_cast<DWORD>(cch);
}

HANDLE LocalFree(HANDLE hMem)
{
    std::free(hMem);
    return nullptr;
}
