// SPDX-License-Identifier: Apache-2.0
// Stored settings and secrets that were damaged while the program was not
// running: each damaged file is found, kept aside and reported once, and
// the program goes on with a fresh one; a first run is told from damage by
// what earlier runs left, and says nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/win32/Registry.h"
#include "settings/DataProtection.h"

using namespace presslet::settings;
namespace fs = std::filesystem;

namespace {

constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);
constexpr const char* kSettingKey = "Software\\Presslet Test\\Settings";
constexpr const char* kSecretKey = "Cached Resources\\NORTH";

std::vector<std::string> g_problems;
void CatchProblem(const char* text)
{
    g_problems.emplace_back(text);
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool WriteString(HKEY root, const char* key, const char* name, const std::string& value)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != kOk)
        return false;
    const LONG e = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return e == kOk;
}

// The value, or "<none>" when the key or value is not there.
std::string ReadString(HKEY root, const char* key, const char* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != kOk)
        return "<none>";
    char buf[512] = {};
    DWORD cb = sizeof buf - 1;
    const LONG e = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb);
    RegCloseKey(h);
    return e == kOk ? std::string(buf) : "<none>";
}

// Points the registry at a folder; the key cache is per path, so a folder
// of its own also gives a key read afresh.
void UseFolder(const std::string& folder)
{
    ::setenv("PRESSLET_CONFIG_DIR", folder.c_str(), 1);
    presslet::win32::ResetRegistry();
}

class DamagedStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/presslet-damage-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // An installation as a run of the program leaves it: a setting, a
        // remembered password, and everything closed.
        m_installed = m_dir + "/installed";
        UseFolder(m_installed);
        std::string stored;
        ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, kSettingKey, "Kept", "yes"));
        ASSERT_TRUE(ProtectData("secret", stored));
        ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kSecretKey, "UserData", stored));
        presslet::win32::ResetRegistry();
    }

    void TearDown() override
    {
        presslet::win32::SetStorageProblemHandler(nullptr);
        presslet::win32::ResetRegistry();
        ::unsetenv("PRESSLET_CONFIG_DIR");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A copy of the installation in a folder of its own.
    std::string CopyOfInstallation(const std::string& name) const
    {
        const std::string folder = m_dir + "/" + name;
        fs::copy(m_installed, folder);
        return folder;
    }

    // The stored password as the program reads it back.
    static std::string Password()
    {
        const std::string stored = ReadString(HKEY_LOCAL_MACHINE, kSecretKey, "UserData");
        if (stored == "<none>")
            return stored;
        std::string plain;
        return UnprotectData(stored, plain) ? plain : "<unreadable>";
    }

    std::string m_dir, m_installed;
};

} // namespace

TEST_F(DamagedStoreTest, EachDamagedFileIsKeptAsideAndReportedOnce)
{
    const std::string garbage(5000, '\x5a');
    const std::string otherKey(32, '\x42');
    struct Case {
        const char* what;
        bool fromInstallation; // a copy of a used installation, else an empty folder
        const char* file;      // the file damaged, in the folder; empty: none
        std::string bytes;     // what it is made to hold
        const char* setting;   // what reads back afterwards
        const char* password;
    } cases[] = {
        {"hkcu.db emptied", true, "hkcu.db", "", "<none>", "secret"},
        {"hklm.db emptied", true, "hklm.db", "", "yes", "<none>"},
        {"garbage in hkcu.db-wal", true, "hkcu.db-wal", garbage, "yes", "secret"},
        {"garbage in hklm.db-wal", true, "hklm.db-wal", garbage, "yes", "secret"},
        {"key file holds 32 other bytes", true, "presslet-data.key", otherKey, "yes",
         "<unreadable>"},
        // A first run makes its stores on the spot; one cut short leaves
        // an empty machine store and nothing else.
        {"first run", false, "", "", "<none>", "<none>"},
        {"first run cut short", false, "hklm.db", "", "<none>", "<none>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "case" + std::to_string(n++);
        std::string folder = m_dir + "/" + name;
        if (c.fromInstallation)
            folder = CopyOfInstallation(name);
        else
            fs::create_directories(folder);
        const std::string damaged = *c.file ? folder + "/" + c.file : std::string();
        if (!damaged.empty()) {
            WriteBytes(damaged, c.bytes);
            ASSERT_EQ(::chmod(damaged.c_str(), 0600), 0);
        }

        g_problems.clear();
        presslet::win32::SetStorageProblemHandler(&CatchProblem);
        UseFolder(folder);
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kSettingKey, "Kept"), c.setting);
        EXPECT_EQ(Password(), c.password);
        // The program goes on: new settings and secrets are kept.
        std::string stored, plain;
        ASSERT_TRUE(ProtectData("fresh", stored));
        ASSERT_TRUE(UnprotectData(stored, plain));
        EXPECT_EQ(plain, "fresh");
        EXPECT_TRUE(WriteString(HKEY_CURRENT_USER, kSettingKey, "New", "1"));
        EXPECT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kSecretKey, "UserData", stored));
        EXPECT_EQ(Password(), "fresh");
        // Once: reading again, or after the stores were closed and opened
        // again, says nothing more.
        presslet::win32::ResetRegistry();
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kSettingKey, "New"), "1");
        EXPECT_EQ(Password(), "fresh");
        presslet::win32::SetStorageProblemHandler(nullptr);

        const bool bDamage = c.fromInstallation;
        EXPECT_EQ(g_problems.size(), bDamage ? 1u : 0u);
        if (!bDamage || g_problems.size() != 1)
            continue;
        EXPECT_NE(g_problems[0].find(damaged), std::string::npos) << g_problems[0];
        // The damaged file is kept byte for byte under the name reported.
        int nAside = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(std::string(c.file) + ".damaged-", 0) != 0)
                continue;
            ++nAside;
            EXPECT_EQ(FileBytes(entry.path().string()), c.bytes);
            EXPECT_NE(g_problems[0].find(entry.path().string()), std::string::npos)
                << g_problems[0];
        }
        EXPECT_EQ(nAside, 1);
    }
}

TEST_F(DamagedStoreTest, TheJournalOfAStoreAnotherProcessHasOpenIsLeftAlone)
{
    // Whatever a look at the journal of a store in use finds, the journal
    // is the other process's: never moved away under it.
    const std::string folder = CopyOfInstallation("shared");
    UseFolder(folder);
    presslet::win32::ResetRegistry(); // the child must not inherit a connection
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const bool ok = WriteString(HKEY_CURRENT_USER, kSettingKey, "Child", "1");
        char b = ok ? 'y' : 'n';
        if (::write(ready[1], &b, 1) != 1 || ::read(done[0], &b, 1) != 1)
            _exit(2);
        _exit(ok ? 0 : 1);
    }
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ASSERT_EQ(b, 'y');
    const std::string wal = folder + "/hkcu.db-wal";
    {
        std::fstream f(wal, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        f.write(std::string(32, '\x5a').data(), 32);
    }
    g_problems.clear();
    presslet::win32::SetStorageProblemHandler(&CatchProblem);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kSettingKey, "Kept"), "yes");
    presslet::win32::SetStorageProblemHandler(nullptr);
    EXPECT_TRUE(g_problems.empty()) << g_problems.front();
    EXPECT_TRUE(fs::exists(wal));
    presslet::win32::ResetRegistry();
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
