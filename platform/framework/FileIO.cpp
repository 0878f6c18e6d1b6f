#include "platform/framework/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace presslet::framework {
namespace {

std::mutex g_hookMutex;
std::function<bool(SaveStage)> g_hook;

bool Continue(SaveStage stage)
{
    std::function<bool(SaveStage)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    return !hook || hook(stage);
}

DWORD FromErrno(int e, DWORD fallback)
{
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
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : FromErrno(errno, ERROR_READ_FAULT);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxDocumentBytes) {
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
    bool ok = WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok ? 0 : ERROR_WRITE_FAULT;
}

DWORD WriteFileReplacing(const std::string& pathGiven, const std::string& data)
{
    if (pathGiven.empty())
        return ERROR_PATH_NOT_FOUND;
    // A link stays a link: the file it points to is the one replaced.
    std::string path = pathGiven;
    struct stat lst {
    };
    if (::lstat(pathGiven.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* real = ::realpath(pathGiven.c_str(), nullptr);
        if (real != nullptr) {
            path = real;
            std::free(real);
        }
    }
    mode_t mode = 0644;
    struct stat st {
    };
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return ERROR_ACCESS_DENIED;
        mode = st.st_mode & 07777;
    }
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        const int e = errno;
        if ((e == EACCES || e == EPERM) && ::access(path.c_str(), W_OK) == 0)
            return WriteInPlace(path, data);
        return FromErrno(e, ERROR_WRITE_FAULT);
    }
    std::string tmp(name.data());
    if (!Continue(SaveStage::TempCreated)) {
        ::close(fd);
        return ERROR_WRITE_FAULT;
    }
    const size_t half = data.size() / 2;
    bool ok = WriteAll(fd, data.data(), half);
    if (ok && !Continue(SaveStage::HalfWritten)) {
        ::close(fd);
        return ERROR_WRITE_FAULT;
    }
    ok = ok && WriteAll(fd, data.data() + half, data.size() - half);
    ok = ok && ::fchmod(fd, mode) == 0;
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return ERROR_WRITE_FAULT;
    }
    if (!Continue(SaveStage::Written))
        return ERROR_WRITE_FAULT;
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        DWORD e = FromErrno(errno, ERROR_WRITE_FAULT);
        ::unlink(tmp.c_str());
        return e;
    }
    // Make the rename itself durable.
    int dfd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

} // namespace presslet::framework
