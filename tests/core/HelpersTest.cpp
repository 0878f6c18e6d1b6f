// SPDX-License-Identifier: Apache-2.0
// Path helpers, owned strings and the platform family.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Helpers.h"
#include "platform/win32/Kernel.h"

namespace {

struct PathCase {
    const char* name;
    const char* last;
    const char* head;
};

// The separator belongs to neither part. Without a backslash the whole name is the last component
// and the head is empty; a trailing backslash empties the last component, a leading one the head.
const PathCase kPathCases[] = {
    {"\\\\PRINTSRV\\Laser 4", "Laser 4", "\\\\PRINTSRV"},
    {"Laser 4", "Laser 4", ""},
    {"a\\b\\c", "c", "a\\b"},
    {"ends\\", "", "ends"},
    {"\\lead", "lead", ""},
};

} // namespace

TEST(PathHelpersTest, LastComponentAndHeadOfEveryName)
{
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.name);
        // Prefilled so that rows expecting "" prove the function wrote an empty string and did not
        // merely skip the buffer.
        char last[64] = "unchanged";
        EXPECT_EQ(GetLastPathComponent(c.name, last, sizeof last), S_OK);
        EXPECT_STREQ(last, c.last);

        char path[64];
        std::strcpy(path, c.name);
        char head[64] = "unchanged";
        EXPECT_EQ(StripLastPathComponent(path, head, sizeof head), S_OK);
        EXPECT_STREQ(head, c.head);
        EXPECT_STREQ(path, c.name) << "the path stays as it was when an output is given";

        EXPECT_EQ(GetLastPathComponent(std::string(c.name)), c.last);
        EXPECT_EQ(StripLastPathComponent(std::string(c.name)), c.head);
    }
}

TEST(PathHelpersTest, StripInPlaceCutsAtTheLastBackslash)
{
    char remote[] = "\\\\PRINTSRV\\Laser 4";
    EXPECT_EQ(StripLastPathComponent(remote, nullptr, 0), S_OK);
    EXPECT_STREQ(remote, "\\\\PRINTSRV");

    // Without a backslash the in-place form keeps the whole name, whereas the form with an output
    // reports an empty head for the same input.
    char local[] = "Laser 4";
    EXPECT_EQ(StripLastPathComponent(local, nullptr, 0), S_OK);
    EXPECT_STREQ(local, "Laser 4");
}

TEST(PathHelpersTest, EmptySourceLeavesTheDestinationAlone)
{
    char dest[16] = "before";
    EXPECT_EQ(GetLastPathComponent("", dest, sizeof dest), S_OK);
    EXPECT_STREQ(dest, "before");
}

TEST(PathHelpersTest, NullArgumentsAreRefused)
{
    char dest[16] = "before";
    EXPECT_EQ(GetLastPathComponent(nullptr, dest, sizeof dest), E_INVALIDARG);
    EXPECT_EQ(GetLastPathComponent("a\\b", nullptr, 16), E_INVALIDARG);
    EXPECT_STREQ(dest, "before");
    EXPECT_EQ(StripLastPathComponent(nullptr, dest, sizeof dest), E_INVALIDARG);
}

TEST(PathHelpersTest, OutputsAreTruncatedToTheirSize)
{
    // Five bytes hold four characters and the terminator, so "LongPrinterName" comes back as
    // "Long". Truncation still counts as S_OK.
    char last[5] = {};
    EXPECT_EQ(GetLastPathComponent("\\\\S\\LongPrinterName", last, sizeof last), S_OK);
    EXPECT_STREQ(last, "Long");

    char path[] = "\\\\LONGSERVERNAME\\P";
    char head[6] = {};
    EXPECT_EQ(StripLastPathComponent(path, head, sizeof head), S_OK);
    EXPECT_STREQ(head, "\\\\LON");
}

// The result is 0 when a copy was stored and 1 when a null source left the pointer null. The
// pointer starts as null because the call also reads it as the old value.
TEST(ReplaceStringTest, CopiesFreesAndClears)
{
    char* owned = nullptr;
    char source[] = "first";
    EXPECT_EQ(ReplaceString(&owned, source), 0);
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned, source) << "a copy, not the caller's text";
    // Changing the source afterwards shows that the copy shares no memory with it.
    source[0] = 'X';
    EXPECT_STREQ(owned, "first");

    EXPECT_EQ(ReplaceString(&owned, "second"), 0);
    EXPECT_STREQ(owned, "second");

    EXPECT_EQ(ReplaceString(&owned, nullptr), 1);
    EXPECT_EQ(owned, nullptr);
    // Clearing a pointer that is already null is allowed and gives the same result.
    EXPECT_EQ(ReplaceString(&owned, nullptr), 1);

    // An empty string is a value, not a clear: it gets its own allocated copy.
    EXPECT_EQ(ReplaceString(&owned, ""), 0);
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned, "");
    // Releases the last copy, as the test owns it.
    ReplaceString(&owned, nullptr);
}

TEST(IsWindowsNTTest, FollowsThePlatformId)
{
    OSVERSIONINFOA info{};
    // GetVersionExA checks this size to tell which structure it was given, so it must be set
    // before the call.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(IsWindowsNT(), info.dwPlatformId == VER_PLATFORM_WIN32_NT);
}
