// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using presslet::win32::RegistryFolder;
using presslet::win32::ResetRegistry;

namespace {

// Drives the Win32 registry calls against real SQLite files, hklm.db and hkcu.db, one for each
// root key. The fixture points PRESSLET_CONFIG_DIR at a fresh folder and calls ResetRegistry,
// which drops the open state so that the next call starts again from the environment and the
// files; tests use the same call to imitate a restart. The checks go from single calls on keys and
// values to file modes, threads, damaged databases and a second process. The environment and the
// registry state belong to the whole process, so these tests cannot run side by side in one
// process.
constexpr const char* kUiKey = "Software\\Vellomar Software\\Presslet\\UI Settings";

// Each test gets a fresh registry folder.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/presslet-reg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // The cfg folder is not made here: the registry has to create it, so its mode is the
        // registry's doing and not that of mkdtemp.
        m_folder = m_dir + "/cfg";
        setenv("PRESSLET_CONFIG_DIR", m_folder.c_str(), 1);
        // The variable must be set before the reset, so that state from an earlier folder is gone
        // when this one is first used.
        ResetRegistry();
    }
    void TearDown() override
    {
        // Reset first, so that the databases are closed before their files are deleted.
        ResetRegistry();
        unsetenv("PRESSLET_CONFIG_DIR");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Makes the key with full access and hands the open handle to the caller, who closes it. On
    // failure the test is marked failed and the handle stays null. EXPECT is needed here because
    // ASSERT cannot be used in a function that returns a value.
    HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr)
    {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &h, disposition),
                  static_cast<LONG>(ERROR_SUCCESS));
        return h;
    }
    static LONG SetString(HKEY h, const char* name, const std::string& v)
    {
        // The size counts the terminating zero, so "one" is stored as 4 bytes.
        return RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                              static_cast<DWORD>(v.size() + 1));
    }
    static LONG SetDword(HKEY h, const char* name, DWORD v)
    {
        return RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    // Collects the direct sub-keys by raising the index from 0 until ERROR_NO_MORE_ITEMS. Another
    // error fails the test and ends the loop too, so that it cannot run forever.
    static std::vector<std::string> SubKeys(HKEY h)
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            // Set again on each round: the call reads the buffer size from cch and writes the
            // name's length, without the zero, back into it.
            DWORD cch = sizeof name;
            const LONG rc = RegEnumKeyExA(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
                break;
            EXPECT_EQ(rc, static_cast<LONG>(ERROR_SUCCESS));
            if (rc != static_cast<LONG>(ERROR_SUCCESS))
                break;
            EXPECT_EQ(cch, std::strlen(name));
            names.emplace_back(name, cch);
        }
        return names;
    }

    std::string m_dir;
    std::string m_folder;
};

constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);

TEST_F(RegistryTest, FolderComesFromTheEnvironmentAndIsOwnerOnly)
{
    EXPECT_EQ(std::string(RegistryFolder()), m_folder);
    struct stat st {
    };
    // No key has been opened yet, so the folder must exist without waiting for a database to be
    // made.
    ASSERT_EQ(stat(m_folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, FolderFallsBackToXdgThenHome)
{
    // The fixture's variable comes first in the search, so it has to go before the fallbacks can
    // be seen.
    unsetenv("PRESSLET_CONFIG_DIR");
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may not outlive the setenv and unsetenv
    // calls below.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    setenv("XDG_CONFIG_HOME", (m_dir + "/xdg").c_str(), 1);
    ResetRegistry();
    EXPECT_EQ(std::string(RegistryFolder()), m_dir + "/xdg/presslet");

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (m_dir + "/home").c_str(), 1);
    // Each change of the environment needs its own reset, or the folder found before would still
    // be in use.
    ResetRegistry();
    EXPECT_EQ(std::string(RegistryFolder()), m_dir + "/home/.config/presslet");
    EXPECT_TRUE(fs::is_directory(m_dir + "/home/.config/presslet"));

    // The fixture restores just its own variable, so this test puts these back itself. The checks
    // above are EXPECT, so a failed one still reaches these lines.
    setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

struct TypedCase {
    const char* label;
    DWORD type;
    // The bytes handed in, and below them the bytes that must come back. They differ in one case:
    // a REG_SZ given as 3 bytes without a zero is read back as 4, with the zero added.
    std::vector<BYTE> set;
    std::vector<BYTE> expected;
};

TEST_F(RegistryTest, TypedValuesRoundTrip)
{
    const DWORD dw = 0xA1B2C3D4u;
    // The DWORD is compared as raw bytes in the machine's own order, so the case holds on either
    // byte order.
    const auto* dwBytes = reinterpret_cast<const BYTE*>(&dw);
    const std::vector<TypedCase> cases = {
        {"sz with zero", REG_SZ, {'a', 'b', 'c', 0}, {'a', 'b', 'c', 0}},
        {"sz without zero", REG_SZ, {'a', 'b', 'c'}, {'a', 'b', 'c', 0}},
        {"empty sz", REG_SZ, {0}, {0}},
        {"expand sz", REG_EXPAND_SZ, {'%', 'H', '%', 0}, {'%', 'H', '%', 0}},
        {"dword", REG_DWORD, {dwBytes, dwBytes + 4}, {dwBytes, dwBytes + 4}},
        {"binary with zeros", REG_BINARY, {0, 0xF7, 0, 0xFF, 1}, {0, 0xF7, 0, 0xFF, 1}},
        {"multi sz as bytes", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}, {'a', 0, 'b', 0, 0}},
        {"other type as bytes", 11, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"none, empty", REG_NONE, {}, {}},
    };
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Types");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(
            RegSetValueExA(h, c.label, 0, c.type, c.set.data(), static_cast<DWORD>(c.set.size())),
            kOk);
        // The type and the buffer start with values that no case expects, so an output the call
        // left untouched cannot pass for a right one.
        DWORD type = 0xFFFF;
        BYTE buf[64];
        std::memset(buf, 0xCC, sizeof buf);
        DWORD cb = sizeof buf;
        ASSERT_EQ(RegQueryValueExA(h, c.label, nullptr, &type, buf, &cb), kOk);
        EXPECT_EQ(type, c.type);
        // cb now holds the stored size, so the comparison covers the length too; the empty
        // REG_NONE must give 0.
        EXPECT_EQ(std::vector<BYTE>(buf, buf + cb), c.expected);
    }
    // A later set replaces type and data.
    ASSERT_EQ(SetDword(h, "sz with zero", 7), kOk);
    DWORD type = 0, v = 0, cb = sizeof v;
    ASSERT_EQ(RegQueryValueExA(h, "sz with zero", nullptr, &type, reinterpret_cast<BYTE*>(&v), &cb),
              kOk);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(v, 7u);
    RegCloseKey(h);
}

TEST_F(RegistryTest, DefaultValueAndValueNamesIgnoreCase)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Names");
    // A null name here and the empty name in the query below mean the same value, the key's
    // default one.
    ASSERT_EQ(SetString(h, nullptr, "default"), kOk);
    ASSERT_EQ(SetString(h, "MixedCase", "one"), kOk);
    // Differs from the line before in case alone, so it must overwrite "one" and not add a second
    // value.
    ASSERT_EQ(SetString(h, "MIXEDCASE", "two"), kOk);
    char buf[32];
    DWORD cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(h, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb), kOk);
    EXPECT_STREQ(buf, "default");
    // The last query left the length of "default" here, 8 with the zero. It must be the buffer
    // size again before each call.
    cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(h, "mixedcase", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb),
              kOk);
    EXPECT_STREQ(buf, "two");
    // Outside text goes in as data, never as SQL.
    const char* odd = "x'); DROP TABLE vals; --";
    ASSERT_EQ(SetString(h, odd, "still here"), kOk);
    cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(h, odd, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb), kOk);
    EXPECT_STREQ(buf, "still here");
    cb = sizeof buf;
    // Reading an older value once more shows that the table outlived the odd name.
    EXPECT_EQ(RegQueryValueExA(h, "MixedCase", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb),
              kOk);
    RegCloseKey(h);
}

TEST_F(RegistryTest, MissingKeysValuesAndBadHandles)
{
    // Starts as a non-null value, so the null check below proves that a failed open clears the
    // handle.
    HKEY h = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nowhere", 0, KEY_READ, &h),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Nowhere", 0, KEY_READ, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));

    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Here");
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(k, "absent", nullptr, nullptr, nullptr, &cb),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteValueA(k, "absent"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteKeyA(k, "absent"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // A data buffer without a size is refused before the name is looked up: the value is absent,
    // yet the error is not ERROR_FILE_NOT_FOUND.
    BYTE b = 0;
    EXPECT_EQ(RegQueryValueExA(k, "absent", nullptr, nullptr, &b, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    // Null data is refused here because the size claims 4 bytes.
    EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_BINARY, nullptr, 4),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    // Empty names inside a path are refused.
    for (const char* path : {"a\\\\b", "\\\\srv\\q", "\\a"})
        EXPECT_EQ(RegOpenKeyExA(k, path, 0, KEY_READ, &h),
                  static_cast<LONG>(ERROR_INVALID_PARAMETER))
            << path;

    ASSERT_EQ(RegCloseKey(k), kOk);
    // Three kinds of bad handle: one that was open until the line above, one made up, and null.
    // The handle must be checked before the other arguments, since "v" does not exist either.
    const HKEY bad[] = {k, reinterpret_cast<HKEY>(0x1234), nullptr};
    for (HKEY x : bad) {
        EXPECT_EQ(RegCloseKey(x), static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SetDword(x, "v", 1), static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(RegQueryValueExA(x, "v", nullptr, nullptr, nullptr, nullptr),
                  static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(RegOpenKeyExA(x, "v", 0, KEY_READ, &h), static_cast<LONG>(ERROR_INVALID_HANDLE));
        char name[16];
        DWORD cch = sizeof name;
        EXPECT_EQ(RegEnumKeyExA(x, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
                  static_cast<LONG>(ERROR_INVALID_HANDLE));
    }
    // A root key can be closed without having been opened, and the call succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), kOk);
}

TEST_F(RegistryTest, NestedCreationKeepsCaseAndMatchesWithoutIt)
{
    DWORD disp = 0;
    HKEY ui = Create(HKEY_CURRENT_USER, kUiKey, &disp);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetDword(ui, "Width", 640), kOk);

    // Other letter case and a trailing backslash must still lead to the same key, so the
    // disposition says opened and not created.
    HKEY again =
        Create(HKEY_CURRENT_USER, "software\\VELLOMAR SOFTWARE\\presslet\\ui settings\\", &disp);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
    DWORD v = 0, cb = sizeof v;
    ASSERT_EQ(RegQueryValueExA(again, "width", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
              kOk);
    // Written through the first handle and read through the second: both stand for one stored key.
    EXPECT_EQ(v, 640u);

    HKEY vendor = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\vellomar software", 0, KEY_READ, &vendor),
              kOk);
    // The names come back as first created; neither the second Create nor the open in other case
    // has changed the spelling.
    EXPECT_EQ(SubKeys(vendor), std::vector<std::string>{"Presslet"});
    HKEY presslet = nullptr;
    // The path is taken relative to the open vendor key, not to the root.
    ASSERT_EQ(RegOpenKeyExA(vendor, "Presslet", 0, KEY_READ, &presslet), kOk);
    EXPECT_EQ(SubKeys(presslet), std::vector<std::string>{"UI Settings"});

    // The other root is a separate tree.
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUiKey, 0, KEY_READ, &h),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // ui and again name the same key but are separate handles, so each needs its own close.
    for (HKEY k : {ui, again, vendor, presslet})
        EXPECT_EQ(RegCloseKey(k), kOk);
}

TEST_F(RegistryTest, SubKeyEnumerationIsSortedAndEnds)
{
    HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Cached Resources");
    // "Gamma\\q" creates Gamma on the way to q. The parent must list Gamma alone, since q lies one
    // level deeper.
    for (const char* n : {"zeta", "Alpha", "beta", "Gamma\\q"}) {
        HKEY k = Create(parent, n);
        RegCloseKey(k);
    }
    // The order ignores case: by plain byte values "Gamma" would come before "beta".
    EXPECT_EQ(SubKeys(parent), (std::vector<std::string>{"Alpha", "beta", "Gamma", "zeta"}));

    // "Alpha" needs 5 characters and a zero, so 3 are too few. On this failure cch gives the room
    // needed, 6 with the zero, while on success it gives the length without it.
    char small[3];
    DWORD cch = sizeof small;
    EXPECT_EQ(RegEnumKeyExA(parent, 0, small, &cch, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(cch, 6u);
    FILETIME ft{};
    char name[16];
    cch = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(parent, 1, name, &cch, nullptr, nullptr, nullptr, &ft), kOk);
    EXPECT_STREQ(name, "beta");
    // A FILETIME counts 100-nanosecond steps from the year 1601, so a present-day time has a high
    // half that is not zero.
    EXPECT_NE(ft.dwHighDateTime, 0u);
    cch = sizeof name;
    // Four sub-keys take the indexes 0 to 3, so 5 lies past the end.
    EXPECT_EQ(RegEnumKeyExA(parent, 5, name, &cch, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    RegCloseKey(parent);
}

TEST_F(RegistryTest, ValueEnumerationKeepsFirstSetOrder)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Enum");
    ASSERT_EQ(SetDword(h, "b", 1), kOk);
    ASSERT_EQ(SetString(h, "a", "text"), kOk);
    ASSERT_EQ(SetDword(h, "B", 2), kOk); // update keeps its place and first name
    std::vector<std::string> names;
    std::vector<DWORD> types;
    for (DWORD i = 0;; ++i) {
        char name[16];
        // Both sizes are declared inside the loop because each call overwrites them.
        DWORD cch = sizeof name, type = 0;
        BYTE data[16];
        DWORD cb = sizeof data;
        const LONG rc = RegEnumValueA(h, i, name, &cch, nullptr, &type, data, &cb);
        if (rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            break;
        ASSERT_EQ(rc, kOk);
        names.emplace_back(name);
        types.push_back(type);
        // Index 0 is still "b", now with the 2 that was set under the name "B".
        if (i == 0) {
            DWORD v = 0;
            // Copied out because a byte array need not be aligned for a DWORD.
            std::memcpy(&v, data, sizeof v);
            EXPECT_EQ(v, 2u);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(types, (std::vector<DWORD>{REG_DWORD, REG_SZ}));

    char name[16];
    DWORD cch = sizeof name;
    // Index 1 is "a" with "text", 4 letters and a zero, so 2 bytes are too few and cb must come
    // back as 5.
    BYTE tiny[2];
    DWORD cb = sizeof tiny;
    EXPECT_EQ(RegEnumValueA(h, 1, name, &cch, nullptr, nullptr, tiny, &cb),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(cb, 5u);
    RegCloseKey(h);
}

TEST_F(RegistryTest, TooSmallBufferGivesNeededSize)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Sizes");
    const std::string text = "\\\\printhost\\Accounting Laser";
    ASSERT_EQ(SetString(h, "Name", text), kOk);
    // The text has 28 characters, so 29 bytes are needed with the zero.
    const DWORD need = static_cast<DWORD>(text.size() + 1);

    DWORD type = 0, cb = 0;
    // With no data buffer the call succeeds and reports type and size, which lets a caller
    // allocate first.
    ASSERT_EQ(RegQueryValueExA(h, "Name", nullptr, &type, nullptr, &cb), kOk);
    EXPECT_EQ(cb, need);
    EXPECT_EQ(type, REG_SZ);

    // One byte short: all the letters would fit and just the zero would not, yet this must still
    // fail with the full size in cb.
    std::vector<BYTE> buf(need - 1, 0xAB);
    cb = static_cast<DWORD>(buf.size());
    EXPECT_EQ(RegQueryValueExA(h, "Name", nullptr, &type, buf.data(), &cb),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(cb, need);

    buf.assign(need, 0xAB);
    cb = need;
    ASSERT_EQ(RegQueryValueExA(h, "Name", nullptr, nullptr, buf.data(), &cb), kOk);
    EXPECT_EQ(cb, need);
    // The string is built up to the first zero, so this also needs the terminator to be in the
    // buffer.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data())), text);
    RegCloseKey(h);
}

TEST_F(RegistryTest, DeleteValueAndKey)
{
    // Creates Del as well, as the parent on the way; the refused deletion below depends on that.
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Del\\Child");
    ASSERT_EQ(SetDword(h, "keep", 1), kOk);
    ASSERT_EQ(SetDword(h, "drop", 2), kOk);
    ASSERT_EQ(RegDeleteValueA(h, "DROP"), kOk);
    // Without data and size pointers the query merely asks whether the value exists.
    EXPECT_EQ(RegQueryValueExA(h, "drop", nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegQueryValueExA(h, "keep", nullptr, nullptr, nullptr, nullptr), kOk);

    // A key with sub-keys stays.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del"),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del\\Child"), kOk);
    // The open handle now names a deleted key.
    EXPECT_EQ(SetDword(h, "keep", 3), static_cast<LONG>(ERROR_KEY_DELETED));
    // Use of the handle fails once its key is deleted, but it is still open and must be closed as
    // usual.
    EXPECT_EQ(RegCloseKey(h), kOk);

    // A new key of the same name starts empty.
    HKEY again = Create(HKEY_CURRENT_USER, "Software\\Del\\Child");
    // Deleting the key must have removed its values too, or "keep" would turn up again here.
    EXPECT_EQ(RegQueryValueExA(again, "keep", nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(again);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

TEST_F(RegistryTest, ValuesSurviveAReopen)
{
    HKEY h = Create(HKEY_LOCAL_MACHINE, kUiKey);
    ASSERT_EQ(SetString(h, "Server", "\\\\printhost"), kOk);
    ASSERT_EQ(SetDword(h, "Count", 3), kOk);
    // Stands for a restart: what is read below can come just from the file.
    ResetRegistry();
    // Handles from before the reset are gone, but may still be closed.
    EXPECT_EQ(SetDword(h, "Count", 4), static_cast<LONG>(ERROR_INVALID_HANDLE));
    // An old handle is told apart from a made-up one, whose close gives ERROR_INVALID_HANDLE. Code
    // that cleans up after a reset thus sees no error.
    EXPECT_EQ(RegCloseKey(h), kOk);

    HKEY r = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUiKey, 0, KEY_READ, &r), kOk);
    char buf[32];
    DWORD cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(r, "Server", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb),
              kOk);
    EXPECT_STREQ(buf, "\\\\printhost");
    DWORD v = 0;
    cb = sizeof v;
    ASSERT_EQ(RegQueryValueExA(r, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
              kOk);
    EXPECT_EQ(v, 3u);
    RegCloseKey(r);
}

// Both databases hold what others must not read: remembered credentials
// (machine) and the user's profile and server addresses (user).
struct OwnerOnlyRoot {
    HKEY root;
    // Starts with a slash because it is appended directly to the folder.
    const char* file;
};
const OwnerOnlyRoot kOwnerOnlyRoots[] = {{HKEY_LOCAL_MACHINE, "/hklm.db"},
                                         {HKEY_CURRENT_USER, "/hkcu.db"}};

TEST_F(RegistryTest, DatabasesAreOwnerOnlyFromTheStart)
{
    for (const OwnerOnlyRoot& r : kOwnerOnlyRoots) {
        SCOPED_TRACE(r.file);
        // A strict umask could hide a file created with too wide a mode. With 0 the mode on disk
        // is the one asked for. The umask belongs to the whole process, so the old one is kept and
        // put back.
        const mode_t old = umask(0);
        HKEY h = Create(r.root, "Software\\Secret");
        ASSERT_EQ(SetString(h, "v", "x"), kOk);
        umask(old);
        // The side files carry database content as well. They are checked while the key is open,
        // since SQLite removes them when the last connection closes.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            struct stat st {
            };
            ASSERT_EQ(stat((m_folder + r.file + suffix).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        RegCloseKey(h);
    }
}

// A database an older program made, or one copied in, with a wider mode.
TEST_F(RegistryTest, DatabaseModeIsNarrowedWhenReopened)
{
    for (const OwnerOnlyRoot& r : kOwnerOnlyRoots) {
        SCOPED_TRACE(r.file);
        HKEY h = Create(r.root, "Software\\Secret");
        RegCloseKey(h);
        // Closes the database, so that the open below is a true reopen and meets the changed mode.
        ResetRegistry();
        ASSERT_EQ(chmod((m_folder + r.file).c_str(), 0644), 0);
        // Opening for reading is enough to narrow the mode; no write is needed.
        ASSERT_EQ(RegOpenKeyExA(r.root, "Software\\Secret", 0, KEY_READ, &h), kOk);
        // SQLite gives its side files the mode of the main file, so a mode left at 0644 would
        // spread to them.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            struct stat st {
            };
            ASSERT_EQ(stat((m_folder + r.file + suffix).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        RegCloseKey(h);
    }
}

TEST_F(RegistryTest, HandlesAreNeverReused)
{
    std::vector<HKEY> seen;
    for (int i = 0; i < 50; ++i) {
        HKEY h = nullptr;
        // A null path opens the root key again, which gives a new handle each time.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &h), kOk);
        // All earlier handles are closed by now, so an equal value would mean reuse, and a stale
        // handle could then reach someone else's key.
        for (HKEY old : seen)
            ASSERT_NE(old, h);
        seen.push_back(h);
        ASSERT_EQ(RegCloseKey(h), kOk);
    }
}

TEST_F(RegistryTest, HandleAccessIsChecked)
{
    // The key has to exist first, since RegOpenKeyExA does not create it.
    HKEY w = Create(HKEY_CURRENT_USER, "Software\\Rights");
    RegCloseKey(w);
    HKEY r = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &r), kOk);
    // The rights belong to the handle and not to the key: w had full access to the same key.
    EXPECT_EQ(SetDword(r, "v", 1), static_cast<LONG>(ERROR_ACCESS_DENIED));
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(r, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(r);
}

TEST_F(RegistryTest, ThreadsWriteAtOnce)
{
    constexpr int kThreads = 4, kValues = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the thread runs.
        threads.emplace_back([t] {
            const std::string path = "Software\\Threads\\T" + std::to_string(t);
            HKEY h = nullptr;
            // The threads race to create the shared parent Threads as well as their own key below
            // it.
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &h, nullptr),
                      kOk);
            for (int i = 0; i < kValues; ++i)
                ASSERT_EQ(SetDword(h, ("v" + std::to_string(i)).c_str(), static_cast<DWORD>(i)),
                          kOk);
            RegCloseKey(h);
        });
    }
    for (auto& th : threads)
        th.join();
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Threads", 0, KEY_READ, &root), kOk);
    // Four keys under one parent: none was lost and none was made twice in the race.
    ASSERT_EQ(SubKeys(root).size(), static_cast<std::size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t) {
        HKEY h = nullptr;
        ASSERT_EQ(RegOpenKeyExA(root, ("T" + std::to_string(t)).c_str(), 0, KEY_READ, &h), kOk);
        DWORD v = 0, cb = sizeof v;
        // v39 is the last of the 40 values, so finding it shows that the thread wrote to the end.
        EXPECT_EQ(RegQueryValueExA(h, "v39", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
                  kOk);
        EXPECT_EQ(v, 39u);
        RegCloseKey(h);
    }
    RegCloseKey(root);
}

// Gives 0 for a missing file too, so a removed log counts as empty.
off_t FileSize(const std::string& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Whether a copy of the .db file alone, without its side files, holds the
// value.
bool CopyOfDatabaseHolds(const std::string& folder, const std::string& copyFolder,
                         const char* value)
{
    // Each call needs a copyFolder of its own, because copy_file throws when the target file
    // exists.
    fs::create_directories(copyFolder);
    fs::copy_file(folder + "/hklm.db", copyFolder + "/hklm.db");
    ::chmod((copyFolder + "/hklm.db").c_str(), 0600);
    // Points the registry at the copy for a while. The reset must follow, or the original would
    // stay open and answer the query.
    setenv("PRESSLET_CONFIG_DIR", copyFolder.c_str(), 1);
    ResetRegistry();
    HKEY h = nullptr;
    bool found = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Copied", 0, KEY_READ, &h) == kOk) {
        DWORD v = 0, cb = sizeof v;
        found =
            RegQueryValueExA(h, value, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb) == kOk;
        RegCloseKey(h);
    }
    // Puts the fixture's folder back before the result is returned, so the test can go on with the
    // original.
    setenv("PRESSLET_CONFIG_DIR", folder.c_str(), 1);
    ResetRegistry();
    return found;
}

TEST_F(RegistryTest, TheDatabaseFileAloneHoldsEverythingAfterCloseAndAtExit)
{
    // Closed by the program.
    HKEY h = Create(HKEY_LOCAL_MACHINE, "Software\\Copied");
    ASSERT_EQ(SetDword(h, "closed", 1), kOk);
    RegCloseKey(h);
    // Closing the last connection lets SQLite move the log into the main file.
    ResetRegistry();
    EXPECT_EQ(FileSize(m_folder + "/hklm.db-wal"), 0);
    EXPECT_TRUE(CopyOfDatabaseHolds(m_folder, m_dir + "/copy1", "closed"));

    // A process that simply ends.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HKEY c = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Copied", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &c, nullptr) != kOk ||
            SetDword(c, "exited", 2) != kOk)
            _exit(1);
        // exit runs the handlers and destructors registered for the end of a process, while _exit
        // skips them. The child neither closes its key nor resets, so the log can be emptied just
        // by that exit work.
        std::exit(0);
    }
    int status = 0;
    // The files may be looked at once the child has ended, not before.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileSize(m_folder + "/hklm.db-wal"), 0);
    EXPECT_TRUE(CopyOfDatabaseHolds(m_folder, m_dir + "/copy2", "exited"));
}

// Global because the handler is a plain function and cannot carry a test object with it.
std::vector<std::string> g_problems;
void CatchProblem(const char* text)
{
    g_problems.emplace_back(text);
}

TEST_F(RegistryTest, ADamagedDatabaseIsMovedAsideAndAFreshOneUsed)
{
    // A real database with its page of values overwritten.
    {
        HKEY h = Create(HKEY_CURRENT_USER, kUiKey);
        // 200 values of 101 bytes make over 20,000 bytes, well past the 8192 required below.
        for (int i = 0; i < 200; ++i)
            SetString(h, ("v" + std::to_string(i)).c_str(), std::string(100, 'v'));
        RegCloseKey(h);
        // Brings everything into hkcu.db, which is read below as a plain file without its log.
        ResetRegistry();
    }
    std::string realDb;
    {
        std::ifstream in(m_folder + "/hkcu.db", std::ios::binary);
        realDb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(realDb.size(), 8192u);
    std::string brokenPages = realDb;
    // The first 4096 bytes stay, and with them the SQLite header. The file still looks like a
    // database, and the damage shows when later pages are read.
    for (size_t i = 4096; i < brokenPages.size(); ++i)
        brokenPages[i] = static_cast<char>(0xA5);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a database at all", std::string(5000, 'x')},
        {"pages overwritten", brokenPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRegistry();
        // Clears side files and the set-aside file of the case before, so that the count of 1
        // below belongs to this case alone.
        for (const auto& entry : fs::directory_iterator(m_folder))
            fs::remove(entry.path());
        {
            std::ofstream out(m_folder + "/hkcu.db", std::ios::binary);
            out << c.bytes;
        }
        g_problems.clear();
        // Must be in place before Create, because the damage is found when the database is first
        // used.
        presslet::win32::SetStorageProblemHandler(&CatchProblem);
        HKEY h = Create(HKEY_CURRENT_USER, kUiKey);
        EXPECT_EQ(SetDword(h, "Fresh", 1), kOk);
        RegCloseKey(h);
        // Taken off before the ASSERT below can leave the test.
        presslet::win32::SetStorageProblemHandler(nullptr);
        // One damaged file gives one report, although several calls were made.
        ASSERT_EQ(g_problems.size(), 1u);
        EXPECT_NE(g_problems[0].find("damaged"), std::string::npos) << g_problems[0];
        int nAside = 0;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            // rfind from position 0 tests for the prefix. Side files that were moved along are
            // skipped, so just the main file is counted and compared.
            if (name.rfind("hkcu.db.damaged-", 0) != 0 || name.find("-wal") != std::string::npos ||
                name.find("-shm") != std::string::npos)
                continue;
            ++nAside;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string kept((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, c.bytes) << "kept as it was";
            EXPECT_NE(g_problems[0].find(name), std::string::npos) << "the message names it";
        }
        EXPECT_EQ(nAside, 1);
    }
}

TEST_F(RegistryTest, TwoProcessesShareOneDatabase)
{
    constexpr int kValues = 60;
    // The child must not inherit an open connection.
    ResetRegistry();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports by exit code, since a failed EXPECT there would not reach the parent: 2
    // when the key cannot be made, 1 when a write failed, 0 when all went well.
    if (pid == 0) {
        int bad = 0;
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared\\Child", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &h, nullptr) != kOk)
            _exit(2);
        for (int i = 0; i < kValues; ++i)
            bad += SetDword(h, ("c" + std::to_string(i)).c_str(), static_cast<DWORD>(i)) != kOk;
        _exit(bad ? 1 : 0);
    }
    // Parent and child now write to the same hklm.db at once. A write that finds the file locked
    // by the other must wait its turn and still succeed.
    HKEY h = Create(HKEY_LOCAL_MACHINE, "Software\\Shared\\Parent");
    for (int i = 0; i < kValues; ++i)
        EXPECT_EQ(SetDword(h, ("p" + std::to_string(i)).c_str(), static_cast<DWORD>(i)), kOk);
    int status = 0;
    // After this the child's writes are complete and can be read without a race.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Read through the parent's own connection, which must see what the other process stored.
    HKEY c = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared\\Child", 0, KEY_READ, &c), kOk);
    for (int i = 0; i < kValues; ++i) {
        DWORD v = 0, cb = sizeof v;
        ASSERT_EQ(RegQueryValueExA(c, ("c" + std::to_string(i)).c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&v), &cb),
                  kOk);
        EXPECT_EQ(v, static_cast<DWORD>(i));
    }
    RegCloseKey(c);
    RegCloseKey(h);
}

} // namespace
