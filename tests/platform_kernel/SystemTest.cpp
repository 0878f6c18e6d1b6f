// SPDX-License-Identifier: Apache-2.0
// Error texts, dynamic loading, computer name, version and broadcasts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Kernel.h"

namespace {

// Checks error texts, library loading, the computer name, the version and broadcasts by calling
// the platform functions and comparing results, buffers and last error. Small helpers fetch the
// expected values on their own path, such as the host name or the executable's folder, straight
// from the operating system. The broadcast tests register callbacks with a context pointer and use
// the returned cookie to remove them; a context must stay alive until removal returns. Failure
// cases clear the last error beforehand, so that an old code cannot satisfy the check.
std::string SystemText(DWORD dwId)
{
    char buf[260] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwId,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr);
    EXPECT_EQ(n, std::strlen(buf)) << "error " << dwId;
    return buf;
}

TEST(FormatMessageTest, AccessRefusedHasOurWording)
{
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED), "Access is refused.");
}

TEST(FormatMessageTest, NumbersTheProgramMeetsHaveOneLineTexts)
{
    // Eleven numbers, each needing a text of its own; the set catches two that share one.
    const DWORD ids[] = {ERROR_ACCESS_DENIED,        ERROR_DUP_NAME,
                         ERROR_BAD_NETPATH,          ERROR_INVALID_PARAMETER,
                         ERROR_MOD_NOT_FOUND,        ERROR_CANCELLED,
                         ERROR_LOGON_FAILURE,        RPC_S_SERVER_UNAVAILABLE,
                         ERROR_INVALID_PRINTER_NAME, ERROR_PRINTER_ALREADY_EXISTS,
                         ERROR_INVALID_PRINTER_STATE};
    std::set<std::string> seen;
    for (DWORD id : ids) {
        const std::string text = SystemText(id);
        EXPECT_FALSE(text.empty()) << "error " << id;
        // No line break, not even at the end, so a caller can put the text inside a longer message
        // without trimming it.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "error " << id;
        EXPECT_TRUE(seen.insert(text).second) << "error " << id << " repeats " << text;
    }
}

TEST(FormatMessageTest, UnknownNumberFailsWithMessageNotFound)
{
    char buf[260] = "untouched";
    SetLastError(0);
    EXPECT_EQ(
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buf, sizeof buf, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(FormatMessageTest, BufferMustHoldTextAndZero)
{
    const std::string text = SystemText(ERROR_ACCESS_DENIED);
    // "Access is refused." has 18 characters, so the smallest size that fits is 19. The cases try
    // 0, 5 and 18, which must fail, and 19, which must return 18, the length without the zero.
    const DWORD cchFit = static_cast<DWORD>(text.size() + 1);
    struct Case {
        DWORD nSize;
        DWORD expected;
        DWORD dwError;
    };
    const Case cases[] = {
        {0, 0, ERROR_INSUFFICIENT_BUFFER},
        {5, 0, ERROR_INSUFFICIENT_BUFFER},
        {cchFit - 1, 0, ERROR_INSUFFICIENT_BUFFER},
        {cchFit, cchFit - 1, 0},
    };
    for (const Case& c : cases) {
        char buf[260];
        // The fill gives the check at the end of the loop a known byte to look for just past the
        // stated size.
        std::memset(buf, 'x', sizeof buf);
        SetLastError(0);
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buf,
                                 c.nSize, nullptr);
        EXPECT_EQ(n, c.expected) << "size " << c.nSize;
        // On success the expected code is 0, which means the call left the last error as it was
        // set above.
        EXPECT_EQ(GetLastError(), c.dwError) << "size " << c.nSize;
        if (c.expected != 0) {
            EXPECT_EQ(std::string(buf), text);
        }
        // With size 19 the terminating zero lands at index 18 and index 19 must still be 'x'. With
        // size 0 not even the first byte may change.
        EXPECT_EQ(buf[c.nSize], 'x') << "wrote past the buffer, size " << c.nSize;
    }
}

TEST(FormatMessageTest, AllocatingFormHandsOutAFreshText)
{
    // In the allocating form the buffer argument is really the address of this pointer, hence the
    // cast below, and the size of 0 asks for no minimum. The caller owns the text and gives it
    // back with LocalFree, which returns null on success.
    char* p = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, ERROR_DUP_NAME, 0, reinterpret_cast<LPSTR>(&p), 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(n, std::strlen(p));
    EXPECT_EQ(std::string(p), SystemText(ERROR_DUP_NAME));
    EXPECT_EQ(LocalFree(p), nullptr);
}

TEST(FormatMessageTest, OtherSourcesAreRefused)
{
    // Adding the system flag does not make another source acceptable, and naming no source at all
    // is refused too.
    const DWORD flags[] = {FORMAT_MESSAGE_FROM_STRING, FORMAT_MESSAGE_FROM_HMODULE,
                           FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_STRING, 0};
    for (DWORD f : flags) {
        char buf[260] = {};
        SetLastError(0);
        EXPECT_EQ(FormatMessageA(f, "text", ERROR_ACCESS_DENIED, 0, buf, sizeof buf, nullptr), 0u)
            << "flags " << f;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "flags " << f;
    }
}

using PFN_ANSWER = int (*)();

int CallAnswer(HMODULE h)
{
    // The name must match the extern "C" function in TestMod.cpp, which is exported without C++
    // name mangling.
    FARPROC p = GetProcAddress(h, "PressletTestModAnswer");
    EXPECT_NE(p, nullptr);
    // A missing symbol gives -1, so the caller's comparison fails as well instead of calling
    // through null.
    return p ? reinterpret_cast<PFN_ANSWER>(p)() : -1;
}

// Gives the folder with its trailing slash, so a file name can be appended directly: "/build/run"
// becomes "/build/". The result is empty if the link cannot be read.
std::string ExecutableFolder()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating zero, so the string is built from the returned length.
    std::string s(path, static_cast<std::size_t>(n));
    return s.substr(0, s.rfind('/') + 1);
}

TEST(LoadLibraryTest, PlatformNamesFindTheLibraryBesideTheExecutable)
{
    // Letter case and a missing extension make no difference to the lookup. The last entry shows
    // the real file name and must load by its full path.
    const std::string names[] = {"TESTMOD.DLL", "TestMod.dll", "testmod",
                                 ExecutableFolder() + "libtestmod.so"};
    for (const std::string& name : names) {
        HMODULE h = LoadLibraryA(name.c_str());
        ASSERT_NE(h, nullptr) << name << ": " << GetLastError();
        EXPECT_EQ(CallAnswer(h), 42) << name;
        EXPECT_TRUE(FreeLibrary(h)) << name;
    }
}

TEST(LoadLibraryTest, PlatformNamesFindTheLibraryInThePrivateFolderAfterTheExecutables)
{
    // Copies of the test module are built with different answers, so the number returned tells
    // which folder the library came from.
    const struct {
        const char* pszName;
        int nAnswer;
    } cases[] = {
        {"PRIVMOD.DLL", 7},  // only in ../lib/presslet/
        {"ORDERMOD.DLL", 1}, // in both: the executable's folder comes first
    };
    for (const auto& c : cases) {
        HMODULE h = LoadLibraryA(c.pszName);
        ASSERT_NE(h, nullptr) << c.pszName << ": " << GetLastError();
        EXPECT_EQ(CallAnswer(h), c.nAnswer) << c.pszName;
        EXPECT_TRUE(FreeLibrary(h)) << c.pszName;
    }
}

TEST(LoadLibraryTest, MissingSymbolFailsWithProcNotFound)
{
    HMODULE h = LoadLibraryA("TESTMOD.DLL");
    ASSERT_NE(h, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "NoSuchEntryPoint"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    FreeLibrary(h);

    // A null module is an error of its own, distinct from a symbol that a loaded library lacks.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(nullptr, "PressletTestModAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(LoadLibraryTest, MissingLibraryFailsWithModNotFound)
{
    // A platform name and a full path must fail with the same code.
    const std::string names[] = {"NOSUCHMOD.DLL", ExecutableFolder() + "libnosuchmod.so"};
    for (const std::string& name : names) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
}

std::string ShortHostName()
{
    // The array is zeroed and its last byte kept out of the call, so the name is terminated even
    // if it fills the space.
    char host[HOST_NAME_MAX + 1] = {};
    EXPECT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string s(host);
    // Without a dot find gives npos and the whole name stays; "host.lan" becomes "host". The cut
    // to the maximum length comes after that, so the domain never uses up any of it.
    s = s.substr(0, s.find('.'));
    return s.substr(0, MAX_COMPUTERNAME_LENGTH);
}

TEST(ComputerNameTest, GivesTheShortHostName)
{
    const std::string expected = ShortHostName();
    char buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // The count goes in as the buffer size with room for the zero and comes out as the length
    // without it.
    DWORD cch = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &cch)) << GetLastError();
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(cch, expected.size());
    EXPECT_LE(cch, MAX_COMPUTERNAME_LENGTH);
    EXPECT_EQ(std::string(buf).find('.'), std::string::npos);
}

TEST(ComputerNameTest, SmallBufferReportsTheSizeNeeded)
{
    const std::string expected = ShortHostName();
    ASSERT_FALSE(expected.empty());
    const DWORD cchNeeded = static_cast<DWORD>(expected.size() + 1);

    char buf[MAX_COMPUTERNAME_LENGTH + 1];
    std::memset(buf, 'x', sizeof buf);
    // One short means room for the text but not for its zero. A four-letter name needs 5: passing
    // 4 fails and sets the count to 5, and the second call then succeeds and sets it to 4.
    DWORD cch = cchNeeded - 1;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(buf, &cch));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(cch, cchNeeded);

    // The size it reported is enough.
    ASSERT_TRUE(GetComputerNameA(buf, &cch));
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(cch, cchNeeded - 1);
}

TEST(VersionTest, ReportsTheNtFamily)
{
    OSVERSIONINFOA vi{};
    // The size field must be filled in before the call, which checks it; one byte less is refused
    // below.
    vi.dwOSVersionInfoSize = sizeof vi;
    ASSERT_TRUE(GetVersionExA(&vi));
    EXPECT_EQ(vi.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(vi.dwMajorVersion, 10u);
    EXPECT_EQ(vi.dwMinorVersion, 0u);

    OSVERSIONINFOA bad{};
    bad.dwOSVersionInfoSize = sizeof bad - 1;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(&bad));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

} // namespace

namespace {

// Record appends under the lock; the tests read messages without it, once the sending call has
// returned.
struct Received {
    std::mutex lock;
    std::vector<std::string> messages;
};

// Turns a message into text such as "26 0 Windows". The last parameter must point to a terminated
// string, so a broadcast with 0 there must not reach this listener.
void Record(UINT msg, WPARAM wParam, LPARAM lParam, void* ctx)
{
    auto* r = static_cast<Received*>(ctx);
    std::lock_guard<std::mutex> guard(r->lock);
    r->messages.push_back(std::to_string(msg) + " " + std::to_string(wParam) + " " +
                          reinterpret_cast<const char*>(lParam));
}

TEST(BroadcastTest, ReachesEveryListenerUntilRemoved)
{
    Received a;
    Received b;
    const int ca = AddBroadcastListener(Record, &a);
    const int cb = AddBroadcastListener(Record, &b);
    ASSERT_GE(ca, 0);
    ASSERT_GE(cb, 0);
    EXPECT_NE(ca, cb);

    EXPECT_TRUE(SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0,
                                   reinterpret_cast<LPARAM>("Windows")));
    // WM_WININICHANGE is 26. The comparison follows at once, so delivery must be complete when the
    // sending call returns.
    const std::vector<std::string> once = {"26 0 Windows"};
    EXPECT_EQ(a.messages, once);
    EXPECT_EQ(b.messages, once);

    RemoveBroadcastListener(ca);
    EXPECT_TRUE(SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 1,
                                   reinterpret_cast<LPARAM>("Devices")));
    EXPECT_EQ(a.messages, once);
    const std::vector<std::string> twice = {"26 0 Windows", "26 1 Devices"};
    EXPECT_EQ(b.messages, twice);

    RemoveBroadcastListener(cb);
    RemoveBroadcastListener(cb); // a second removal is harmless
    // Sending succeeds even with no listener left.
    EXPECT_TRUE(SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 2,
                                   reinterpret_cast<LPARAM>("Windows")));
    EXPECT_EQ(b.messages, twice);
}

TEST(BroadcastTest, OnlyTheBroadcastWindowIsServed)
{
    Received a;
    const int ca = AddBroadcastListener(Record, &a);
    // Null and an arbitrary window value are both refused, and the registered listener must not
    // hear of either.
    const HWND others[] = {nullptr, reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x1234))};
    for (HWND h : others) {
        SetLastError(0);
        EXPECT_FALSE(SendNotifyMessageA(h, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("x")));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(a.messages.empty());
    RemoveBroadcastListener(ca);
    // A null callback gives -1, which cannot be mistaken for a cookie, as those are zero or more.
    EXPECT_EQ(AddBroadcastListener(nullptr, &a), -1);
}

struct SelfRemover {
    int nCookie = -1;
    int nCalls = 0;
};

// Removal normally waits for a running call to end. Here the caller is that very call, so waiting
// would never finish, and removal has to recognise this.
void RemoveSelf(UINT, WPARAM, LPARAM, void* ctx)
{
    auto* s = static_cast<SelfRemover*>(ctx);
    ++s->nCalls;
    RemoveBroadcastListener(s->nCookie);
}

TEST(BroadcastTest, ListenerMayRemoveItselfDuringItsCall)
{
    SelfRemover s;
    // The cookie is known only once registration returns, so it must be stored before the first
    // broadcast, or the listener would try to remove -1.
    s.nCookie = AddBroadcastListener(RemoveSelf, &s);
    EXPECT_TRUE(SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, 0));
    EXPECT_TRUE(SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, 0));
    // The first broadcast makes the one call, which removes the listener; the second finds nobody.
    EXPECT_EQ(s.nCalls, 1);
}

// A listener blocked inside its call on another thread.
struct Blocking {
    // The listener sets bEntered on arrival and bFinished as its last act; the test sets bRelease
    // to let it go on.
    std::atomic<bool> bEntered{false};
    std::atomic<bool> bRelease{false};
    std::atomic<bool> bFinished{false};
};

void Block(UINT, WPARAM, LPARAM, void* ctx)
{
    auto* b = static_cast<Blocking*>(ctx);
    b->bEntered = true;
    while (!b->bRelease)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    b->bFinished = true;
}

TEST(BroadcastTest, RemovalWaitsForACallInProgress)
{
    // The owner frees its context right after removal, so removal must not
    // return while another thread is still inside the listener.
    Blocking b;
    const int cookie = AddBroadcastListener(Block, &b);
    std::thread sender([] { SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, 0); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!b.bEntered && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The listener must be inside its call before removal starts, or there would be nothing for
    // removal to wait for.
    ASSERT_TRUE(b.bEntered);

    std::atomic<bool> bFinishedAtReturn{false};
    // Removal blocks until the listener is released, so it needs a thread of its own; on this one
    // bRelease would never be set. The flag is copied the moment removal returns, as a later look
    // could find it true in any case.
    std::thread remover([&] {
        RemoveBroadcastListener(cookie);
        bFinishedAtReturn = b.bFinished.load();
    });
    // Give a faulty removal the chance to return early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    b.bRelease = true;
    remover.join();
    sender.join();
    EXPECT_TRUE(bFinishedAtReturn);
}

} // namespace
