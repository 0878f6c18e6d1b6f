// SPDX-License-Identifier: Apache-2.0
// Small helpers shared by every subsystem.
#include "core/Helpers.h"

#include <cstring>

#include "platform/win32/Kernel.h"

namespace {

// Copies at most cchDest - 1 characters and terminates.
void CopyTruncated(char* dest, size_t cchDest, const char* source, size_t length)
{
    // cchDest must be at least 1, because cchDest - 1 would wrap around at 0. With cchDest 4,
    // "printer" becomes "pri".
    if (length >= cchDest)
        length = cchDest - 1;
    std::memcpy(dest, source, length);
    dest[length] = '\0';
}

} // namespace

bool IsWindowsNT()
{
    static const bool s_bIsNT = [] {
        OSVERSIONINFOA info{};
        // GetVersionExA refuses a structure whose size is not filled in.
        info.dwOSVersionInfoSize = sizeof info;
        return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }();
    return s_bIsNT;
}

HRESULT GetLastPathComponent(const char* source, char* dest, size_t cchDest)
{
    if (source == nullptr || dest == nullptr || cchDest == 0)
        return E_INVALIDARG;
    if (*source == '\0')
        return S_OK;
    const char* slash = std::strrchr(source, '\\');
    const char* last = slash != nullptr ? slash + 1 : source;
    // A source that ends in a backslash gives an empty dest, and a name cut to fit still returns
    // S_OK.
    CopyTruncated(dest, cchDest, last, std::strlen(last));
    return S_OK;
}

HRESULT StripLastPathComponent(char* path, char* output, size_t cchOutput)
{
    if (path == nullptr || (output != nullptr && cchOutput == 0))
        return E_INVALIDARG;
    // \\SRV1\Q1-0 becomes \\SRV1. With an output buffer path itself stays untouched; without one,
    // the terminator is written over the last backslash.
    char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) {
        if (output != nullptr)
            output[0] = '\0';
        return S_OK;
    }
    if (output != nullptr)
        CopyTruncated(output, cchOutput, path, static_cast<size_t>(slash - path));
    else
        *slash = '\0';
    return S_OK;
}

std::string GetLastPathComponent(const std::string& source)
{
    const size_t slash = source.rfind('\\');
    return slash == std::string::npos ? source : source.substr(slash + 1);
}

std::string StripLastPathComponent(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int ReplaceString(char** owned, const char* source)
{
    if (owned == nullptr)
        return 1;
    char* copy = nullptr;
    if (source != nullptr) {
        const size_t length = std::strlen(source);
        copy = new char[length + 1];
        std::memcpy(copy, source, length + 1);
    }
    // The copy is already made, so source may point into the old string. delete[] accepts the null
    // of a string that was never set.
    delete[] * owned;
    *owned = copy;
    return copy != nullptr ? 0 : 1;
}
