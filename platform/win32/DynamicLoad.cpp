// SPDX-License-Identifier: Apache-2.0
// Dynamic loading: a platform library name ("NAME.DLL") becomes a shared
// object "libname.so", looked for beside the executable first (the build
// tree), then in the program's private library folder (installed), then
// where the system looks.
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/win32/Kernel.h"

namespace {

// Folder of the running executable, with a trailing slash, or empty.
std::string ExecutableFolder()
{
    char szPath[4096];
    // readlink adds no terminator and returns the length, so the path is built from n and not as a
    // C string.
    ssize_t n = ::readlink("/proc/self/exe", szPath, sizeof szPath - 1);
    if (n <= 0)
        return {};
    std::string path(szPath, static_cast<std::size_t>(n));
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}

// "PrintUI.dll" -> "libprintui.so".
std::string SharedObjectName(const std::string& name)
{
    std::string base;
    base.reserve(name.size());
    for (char c : name)
        base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string ext = ".dll";
    // The strict size test leaves a bare ".dll" uncut, so the base name never becomes empty. A
    // name without the ending is kept whole: "Spool" gives "libspool.so".
    if (base.size() > ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
        base.erase(base.size() - ext.size());
    return "lib" + base + ".so";
}

} // namespace

HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string name = lpLibFileName;
    void* h = nullptr;
    if (name.find('/') != std::string::npos) {
        h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    } else {
        const std::string so = SharedObjectName(name);
        const std::string folder = ExecutableFolder();
        if (!folder.empty()) {
            for (const std::string& dir :
                 {folder, folder + PRESSLET_PRIVATE_LIBDIR_FROM_BIN + "/"}) {
                h = ::dlopen((dir + so).c_str(), RTLD_NOW | RTLD_LOCAL);
                if (h)
                    break;
            }
        }
        if (!h)
            h = ::dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!h) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return h;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (!hModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!lpProcName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* p = ::dlsym(hModule, lpProcName);
    // dlsym can also return null for a symbol that exists with a null value; that counts as not
    // found too.
    if (!p) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // Object and function pointers share one representation on this
    // platform, which is what dlsym relies on.
    FARPROC pfn;
    static_assert(sizeof pfn == sizeof p, "function and object pointers differ in size");
    std::memcpy(&pfn, &p, sizeof pfn);
    return pfn;
}

// dlopen counts its opens, so each successful LoadLibraryA needs its own call here. Pointers from
// GetProcAddress must not be used once the last reference is gone.
BOOL FreeLibrary(HMODULE hLibModule)
{
    if (!hLibModule || ::dlclose(hLibModule) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
