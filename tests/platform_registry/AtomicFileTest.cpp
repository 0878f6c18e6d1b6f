// SPDX-License-Identifier: Apache-2.0
// The one temp-then-rename write of the stored files.
#include "platform/win32/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using presslet::win32::AtomicWriteOptions;
using presslet::win32::AtomicWriteStage;
using presslet::win32::WriteFileAtomically;

namespace {

// Checks an atomic file write on a real directory: which mode the result gets, when an existing
// file is replaced or refused, how a link or a directory as target behaves, and that a write
// stopped midway changes nothing. SetUp gives each test its own directory and TearDown removes it
// with its content. The tests judge by the bytes, modes and entries on disk as well as by the
// returned error number, which is 0 on success.
class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/presslet-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        // With an error_code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Bytes(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat st {
        };
        // A missing file gives 0, which matches none of the modes expected below.
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    size_t FileCount() const
    {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            (void)e;
            ++n;
        }
        return n;
    }
    std::string m_dir;
};

TEST_F(AtomicFileTest, ModesAndReplacing)
{
    const std::string path = m_dir + "/f";
    AtomicWriteOptions secret;
    secret.mode = 0600;
    secret.bKeepMode = false;
    secret.bNoReplace = true;
    ASSERT_EQ(WriteFileAtomically(path, "first", secret), 0);
    EXPECT_EQ(Mode(path), 0600u);
    // The first writer wins; the second leaves nothing behind.
    EXPECT_EQ(WriteFileAtomically(path, "second", secret), EEXIST);
    EXPECT_EQ(Bytes(path), "first");

    // 0640 differs from the earlier 0600 and from the default 0644, so the check below can tell a
    // kept mode from a set one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(WriteFileAtomically(path, "third"), 0);
    EXPECT_EQ(Bytes(path), "third");
    EXPECT_EQ(Mode(path), 0640u) << "an existing file keeps its mode";
    AtomicWriteOptions fixed;
    fixed.bKeepMode = false;
    ASSERT_EQ(WriteFileAtomically(path, "fourth", fixed), 0);
    EXPECT_EQ(Mode(path), 0644u);

    // Through a link, the file it points to is replaced.
    const std::string link = m_dir + "/link";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(WriteFileAtomically(link, "fifth"), 0);
    EXPECT_EQ(Bytes(path), "fifth");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(WriteFileAtomically(m_dir, "x"), EISDIR);
    EXPECT_EQ(FileCount(), 2u) << "no temporary file left";
}

TEST_F(AtomicFileTest, AWriteCutShortLeavesTheTargetAsItWas)
{
    const std::string path = m_dir + "/f";
    ASSERT_EQ(WriteFileAtomically(path, "old"), 0);
    for (AtomicWriteStage stop : {AtomicWriteStage::TempCreated, AtomicWriteStage::HalfWritten,
                                  AtomicWriteStage::Written}) {
        for (bool bNoReplace : {false, true}) {
            AtomicWriteOptions cut;
            cut.bNoReplace = bNoReplace;
            // Returning false ends the write at that stage; the stages before it go on.
            cut.stage = [stop](AtomicWriteStage s) { return s != stop; };
            // With bNoReplace the target must be a new name, or EEXIST would pass for the cut.
            const std::string target = bNoReplace ? m_dir + "/new" : path;
            EXPECT_NE(WriteFileAtomically(target, "new bytes", cut), 0);
            EXPECT_EQ(Bytes(path), "old");
            EXPECT_FALSE(fs::exists(m_dir + "/new"));
        }
    }
}

} // namespace
