// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace presslet::win32 {
namespace {

// Puts a string on disk through a temporary file in the target's own folder. WriteFileAtomically
// settles the real path and the mode first, then creates the file, sets its mode, writes the data
// in two halves and flushes it, and only then renames or links it into place. WriteAll carries on
// after short writes and interrupted calls, and DirectoryOf names the folder to flush last.
bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string DirectoryOf(const std::string& path)
{
    // "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result is never empty.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

int WriteFileAtomically(const std::string& pathGiven, const std::string& data,
                        const AtomicWriteOptions& options)
{
    if (pathGiven.empty())
        return ENOENT;
    const auto go_on = [&](AtomicWriteStage s) { return !options.stage || options.stage(s); };
    std::string path = pathGiven;
    struct stat lst {
    };
    if (::lstat(pathGiven.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(pathGiven.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    mode_t mode = options.mode;
    struct stat st {
    };
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return EINVAL;
        if (options.bNoReplace)
            return EEXIST;
        if (options.bKeepMode)
            mode = st.st_mode & 07777;
    }

    // Built from the resolved path, so the later rename or link stays within one folder. mkstemp
    // overwrites the X's in place, which is why the name is copied into a writable, terminated
    // buffer.
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno;
    const std::string tmp(name.data());
    if (!go_on(AtomicWriteStage::TempCreated)) {
        ::close(fd);
        return EINTR;
    }
    // The mode first, so that a secret is never readable by others.
    bool ok = ::fchmod(fd, mode) == 0;
    // Five bytes split into 2 and 3; with none or one the first half is empty and WriteAll returns
    // true at once.
    const size_t half = data.size() / 2;
    ok = ok && WriteAll(fd, data.data(), half);
    if (ok && !go_on(AtomicWriteStage::HalfWritten)) {
        ::close(fd);
        return EINTR;
    }
    ok = ok && WriteAll(fd, data.data() + half, data.size() - half);
    ok = ok && ::fsync(fd) == 0;
    // Saved before close and unlink, which can change errno.
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return e != 0 ? e : EIO;
    }
    if (!go_on(AtomicWriteStage::Written))
        return EINTR;
    if (options.bNoReplace) {
        // A hard link never takes a name that exists.
        const int rc = ::link(tmp.c_str(), path.c_str());
        e = rc == 0 ? 0 : errno;
        ::unlink(tmp.c_str());
        if (rc != 0)
            return e;
    } else if (::rename(tmp.c_str(), path.c_str()) != 0) {
        e = errno;
        ::unlink(tmp.c_str());
        return e;
    }
    // Make the new name itself durable.
    const int dfd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

} // namespace presslet::win32
