// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "settings/DataProtection.h"
#include "tests/settings/TempRegistry.h"

using namespace presslet::settings;

namespace {

class DataProtectionTest : public ::testing::Test
{
protected:
    CTempRegistry m_reg;
};

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DataProtectionTest, RoundTripIsTextAndHidesThePlainValue)
{
    const std::string plain = "S3cret-Pa55word";
    std::string a, b;
    ASSERT_TRUE(ProtectData(plain, a));
    ASSERT_TRUE(ProtectData(plain, b));
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with the
    // prefix".
    EXPECT_EQ(a.rfind(kProtectedPrefix, 0), 0u);
    EXPECT_NE(a, b); // a fresh nonce each time
    EXPECT_EQ(a.find(plain), std::string::npos);
    // Bytes from 0x80 up fail as well: where char is signed they are negative and miss the lower
    // bound, otherwise they miss the upper one.
    for (char c : a)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
    std::string back;
    ASSERT_TRUE(UnprotectData(a, back));
    EXPECT_EQ(back, plain);
    ASSERT_TRUE(UnprotectData(b, back));
    EXPECT_EQ(back, plain);
    ASSERT_TRUE(ProtectData("", a));
    ASSERT_TRUE(UnprotectData(a, back));
    EXPECT_EQ(back, "");
}

TEST_F(DataProtectionTest, KeyIsMadeOnceInItsOwnOwnerOnlyFile)
{
    std::string stored;
    ASSERT_TRUE(ProtectData("x", stored));
    const std::string keyPath = ProtectionKeyPath();
    EXPECT_EQ(keyPath.rfind(m_reg.Folder() + "/", 0), 0u);
    EXPECT_EQ(keyPath.find(".db"), std::string::npos);
    struct stat st {
    };
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    // The mask drops the file type bits that stat also reports and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string key = FileBytes(keyPath);
    ASSERT_TRUE(ProtectData("y", stored));
    // The second call must reuse the key; a new one would make values stored earlier unreadable.
    EXPECT_EQ(FileBytes(keyPath), key);
}

TEST_F(DataProtectionTest, DamagedOrForeignValuesAreRefused)
{
    std::string good;
    ASSERT_TRUE(ProtectData("password", good));
    std::string flipped = good;
    // Swapping to 'B' when the character is already 'A' guarantees a real change, whatever the
    // random output holds.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const std::vector<std::string> bad = {
        "",
        "password",
        "pp1:",
        "pp1:!!!not base64!!!",
        "pp1:QUJD", // too short for nonce and tag
        good.substr(0, good.size() - 4),
        flipped,
        good + "AAAA",
        std::string("\xF7\x8F\x9E", 3),
    };
    for (const auto& v : bad) {
        // A refused value must leave the output alone, so a caller can keep a default in it.
        std::string plain = "untouched";
        EXPECT_FALSE(UnprotectData(v, plain)) << v;
        EXPECT_EQ(plain, "untouched");
    }
}

TEST_F(DataProtectionTest, ValueFromAnotherInstallationIsRefused)
{
    std::string stored;
    ASSERT_TRUE(ProtectData("password", stored));
    CTempRegistry other; // another folder, another key
    std::string plain;
    EXPECT_FALSE(UnprotectData(stored, plain));
}

TEST_F(DataProtectionTest, KeyFileOthersCanReadIsNotUsed)
{
    std::string stored;
    ASSERT_TRUE(ProtectData("password", stored));
    CTempRegistry other;
    std::string path = ProtectionKeyPath();
    {
        // The planted key has the accepted length of 32 bytes, so only its mode can be the reason
        // for refusal.
        std::ofstream out(path, std::ios::binary);
        out << std::string(32, 'k');
    }
    // The mode is set explicitly because the one ofstream creates depends on the umask.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_FALSE(ProtectData("password", stored));
}

// Global because the handler is a plain function pointer and cannot capture a local.
std::vector<std::string> g_problems;
void CatchProblem(const char* text)
{
    g_problems.emplace_back(text);
}

TEST_F(DataProtectionTest, ADamagedKeyFileIsMovedAsideAndANewKeyMade)
{
    // Sizes on both sides of the valid 32 bytes, including an empty file.
    for (size_t size : {0u, 5u, 33u}) {
        SCOPED_TRACE(size);
        CTempRegistry fresh;
        const std::string path = ProtectionKeyPath();
        const std::string damaged(size, 'k');
        {
            std::ofstream out(path, std::ios::binary);
            out << damaged;
        }
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        g_problems.clear();
        presslet::win32::SetStorageProblemHandler(&CatchProblem);
        std::string stored, plain;
        EXPECT_TRUE(ProtectData("password", stored));
        EXPECT_TRUE(UnprotectData(stored, plain));
        presslet::win32::SetStorageProblemHandler(nullptr);
        EXPECT_EQ(plain, "password");
        // One message for two calls: ProtectData reports and replaces the file, and UnprotectData
        // then finds the new key in place.
        ASSERT_EQ(g_problems.size(), 1u);
        EXPECT_NE(g_problems[0].find("damaged"), std::string::npos) << g_problems[0];
        // The damaged file is kept, byte for byte, under the name given.
        const size_t at = g_problems[0].find(path + ".damaged-");
        ASSERT_NE(at, std::string::npos) << g_problems[0];
        // The name runs from the path to the next space, or to the end of the message if no space
        // follows.
        const std::string aside = g_problems[0].substr(at, g_problems[0].find(' ', at) - at);
        EXPECT_EQ(FileBytes(aside), damaged);
        EXPECT_EQ(FileBytes(path).size(), 32u);
    }
}

TEST_F(DataProtectionTest, TwoProcessesAgreeOnOneKey)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // No key exists yet at the fork, so both processes may try to create it at the same time.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::string stored;
        if (!ProtectData("from the child", stored))
            _exit(1);
        const ssize_t n = write(fds[1], stored.data(), stored.size());
        // _exit skips destructors and the test runner's cleanup; a normal exit path could delete
        // the folder the parent still uses.
        _exit(n == static_cast<ssize_t>(stored.size()) ? 0 : 2);
    }
    // The parent must close its copy of the write end, or the read loop below would never see end
    // of file.
    close(fds[1]);
    std::string mine;
    ASSERT_TRUE(ProtectData("from the parent", mine));
    std::string theirs;
    char buf[256];
    ssize_t n;
    // The pipe is drained before waitpid, so the child cannot block on a full pipe while the
    // parent waits for it.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        theirs.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string plain;
    ASSERT_TRUE(UnprotectData(theirs, plain));
    EXPECT_EQ(plain, "from the child");
}

TEST_F(DataProtectionTest, WipeSecretEmptiesTheText)
{
    std::string s = "secret";
    WipeSecret(s);
    EXPECT_TRUE(s.empty());
}

} // namespace
