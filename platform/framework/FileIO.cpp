// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/FileIO.h"

#include "platform/win32/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace presslet::framework {
namespace {

// Reads and writes whole document files with POSIX calls and reports failures as Win32 error
// numbers. A save runs through WriteFileAtomically, with WriteInPlace as the second way when
// permissions stop the first. The hook kept here is asked at the stages of the atomic write and
// can stop it there; the in-place write does not ask it.
std::mutex g_hookMutex;
std::function<bool(SaveStage)> g_hook;

bool Continue(SaveStage stage)
{
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // SetSaveFaultHook without locking the mutex twice. With no hook set, every stage goes on.
    std::function<bool(SaveStage)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    return !hook || hook(stage);
}

DWORD FromErrno(int e, DWORD fallback)
{
    // ENOENT counts as a bad path here; ReadWholeFile tests for it first, to report a missing file
    // instead.
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return fallback;
    }
}

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked: with n at 100 and w at 60, p moves on by 60 and
        // the next round writes the other 40.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

void SetSaveFaultHook(std::function<bool(SaveStage)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

DWORD ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : FromErrno(errno, ERROR_READ_FAULT);
    if (!S_ISREG(st.st_mode))
        return ERROR_BAD_FILE_TYPE;
    // Non-blocking, and checked again once open, for a file swapped for a
    // pipe between the two looks.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : FromErrno(errno, ERROR_READ_FAULT);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ERROR_BAD_FILE_TYPE;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxDocumentBytes) {
        ::close(fd);
        return ERROR_INVALID_DATA;
    }
    std::vector<char> buf(64 * 1024);
    for (;;) {
        ssize_t r = ::read(fd, buf.data(), buf.size());
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            out.clear();
            return ERROR_READ_FAULT;
        }
        if (r == 0)
            break;
        out.append(buf.data(), static_cast<size_t>(r));
        // Checked again while reading, because the file can grow after fstat gave its size.
        // Exactly kMaxDocumentBytes is still accepted. Each failure in this loop empties out, so
        // no caller sees half a file.
        if (out.size() > kMaxDocumentBytes) {
            ::close(fd);
            out.clear();
            return ERROR_INVALID_DATA;
        }
    }
    ::close(fd);
    return 0;
}

// Writes over the file itself: for a file in a folder we may not create
// files in. Not crash-safe, but the only way such a file can be saved.
DWORD WriteInPlace(const std::string& path, const std::string& data)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return FromErrno(errno, ERROR_WRITE_FAULT);
    // The result of close counts too, as some file systems report a failed write only there.
    bool ok = WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok ? 0 : ERROR_WRITE_FAULT;
}

DWORD WriteFileReplacing(const std::string& path, const std::string& data)
{
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    presslet::win32::AtomicWriteOptions options;
    options.stage = [](presslet::win32::AtomicWriteStage stage) {
        switch (stage) {
        case presslet::win32::AtomicWriteStage::TempCreated:
            return Continue(SaveStage::TempCreated);
        case presslet::win32::AtomicWriteStage::HalfWritten:
            return Continue(SaveStage::HalfWritten);
        default:
            return Continue(SaveStage::Written);
        }
    };
    const int e = presslet::win32::WriteFileAtomically(path, data, options);
    if (e == 0)
        return 0;
    // The access test looks at the file itself, not its folder. A file that does not exist yet
    // fails it, so EACCES for a new file ends as ERROR_ACCESS_DENIED below.
    if ((e == EACCES || e == EPERM) && ::access(path.c_str(), W_OK) == 0)
        return WriteInPlace(path, data);
    if (e == EISDIR || e == EINVAL)
        return ERROR_ACCESS_DENIED;
    return FromErrno(e, ERROR_WRITE_FAULT);
}

} // namespace presslet::framework
