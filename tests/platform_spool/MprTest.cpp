// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/Mpr.h"
#include "platform/win32/WinSpool.h"
#include "tests/support/FakeSpooler.h"

using presslet::test::Fake;

namespace {

// The tests drive the WNet enumeration and connection calls against the in-memory fake and check
// return codes, counts, buffer contents and the arguments that reached the fake. SetUp resets the
// fake, then a test opens an enumeration into m_hEnum, directly or through OpenWorkgroup. Next
// pages through it and leaves the buffer, count and size in members for later checks. TearDown
// closes whatever m_hEnum still holds, so a test that closes the handle itself must null it or
// open a new one.
class MprTest : public ::testing::Test
{
protected:
    void SetUp() override { Fake().Reset(); }
    void TearDown() override
    {
        if (m_hEnum)
            WNetCloseEnum(m_hEnum);
    }

    // Overwrites m_hEnum without closing it, so an enumeration that is still open has to be closed
    // first. A failed ASSERT here leaves only this helper; the calling test goes on.
    void OpenWorkgroup()
    {
        NETRESOURCEA parent{};
        char remote[] = "Workgroup";
        parent.dwScope = RESOURCE_GLOBALNET;
        parent.dwUsage = RESOURCEUSAGE_CONTAINER;
        parent.lpRemoteName = remote;
        ASSERT_EQ(NO_ERROR,
                  WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &parent, &m_hEnum));
        ASSERT_NE(nullptr, m_hEnum);
    }

    // One WNetEnumResourceA call into a fresh buffer of cb bytes.
    DWORD Next(DWORD count, DWORD cb, std::vector<std::string>* names = nullptr)
    {
        // The 32 extra bytes are a guard zone: the call is told about cb bytes only, so a changed
        // 0xA5 beyond them means that it wrote too far.
        m_buf.assign(cb + 32, 0xA5);
        m_count = count;
        m_size = cb;
        const DWORD e = WNetEnumResourceA(m_hEnum, &m_count, m_buf.data(), &m_size);
        for (std::size_t i = cb; i < m_buf.size(); ++i)
            EXPECT_EQ(0xA5, m_buf[i]) << "written past the buffer";
        if (e == NO_ERROR && names) {
            const auto* nr = reinterpret_cast<const NETRESOURCEA*>(m_buf.data());
            // The call has replaced the requested limit in m_count with the number of records it
            // delivered. Names are appended, so a test can collect several pages in one vector.
            for (DWORD i = 0; i < m_count; ++i) {
                EXPECT_TRUE(Inside(nr[i].lpRemoteName));
                names->push_back(nr[i].lpRemoteName ? nr[i].lpRemoteName : "(null)");
            }
        }
        return e;
    }

    // Tests only where the string starts, against the size the last call left in m_size. A null
    // pointer fails the test too.
    bool Inside(const char* p) const
    {
        auto* b = reinterpret_cast<const char*>(m_buf.data());
        return p >= b && p < b + m_size;
    }

    HANDLE m_hEnum = nullptr;
    std::vector<BYTE> m_buf;
    DWORD m_count = 0, m_size = 0;
};

constexpr DWORD kAll = 0xFFFFFFFFu;

TEST_F(MprTest, TopLevelAndForwardedArguments)
{
    ASSERT_EQ(NO_ERROR,
              WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, nullptr, &m_hEnum));
    EXPECT_EQ(RESOURCE_GLOBALNET, Fake().Last().netScope);
    EXPECT_EQ(RESOURCETYPE_PRINT, Fake().Last().netType);
    EXPECT_EQ("", Fake().Last().netParent);
    ASSERT_EQ(NO_ERROR, Next(128, 4096));
    ASSERT_EQ(1u, m_count);
    const auto* nr = reinterpret_cast<const NETRESOURCEA*>(m_buf.data());
    EXPECT_STREQ("Workgroup", nr->lpRemoteName);
    EXPECT_STREQ("Presslet Network", nr->lpProvider);
    EXPECT_EQ(nullptr, nr->lpComment);
    EXPECT_EQ(nullptr, nr->lpLocalName);
    EXPECT_EQ(RESOURCEDISPLAYTYPE_DOMAIN, nr->dwDisplayType);
    EXPECT_EQ(RESOURCEUSAGE_CONTAINER, nr->dwUsage);
    // With one record returned, its strings must lie behind the structure and not overlap it.
    EXPECT_GE(reinterpret_cast<const BYTE*>(nr->lpRemoteName), m_buf.data() + sizeof *nr);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, Next(128, 4096));
    EXPECT_EQ(0u, m_count);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, GetLastError());
}

TEST_F(MprTest, PagingByCountAndByBufferSize)
{
    OpenWorkgroup();
    std::vector<std::string> names;
    // Three servers in pages of two: the first call gives 2, the second gives 1, and the third
    // reports the end.
    ASSERT_EQ(NO_ERROR, Next(2, 4096, &names));
    EXPECT_EQ(2u, m_count);
    ASSERT_EQ(NO_ERROR, Next(2, 4096, &names));
    EXPECT_EQ(1u, m_count);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, Next(2, 4096));
    EXPECT_EQ((std::vector<std::string>{"\\\\printhost", "\\\\annex", "\\\\lab"}), names);
    WNetCloseEnum(m_hEnum);

    // As many as fit: a buffer for exactly the first record gives one.
    OpenWorkgroup();
    // sizeof on a literal counts the terminator, so the strings need 12 + 18 + 17 = 47 bytes. The
    // unset local name adds nothing.
    const DWORD first = sizeof(NETRESOURCEA) + sizeof("\\\\printhost") +
                        sizeof("main print server") + sizeof("Presslet Network");
    names.clear();
    ASSERT_EQ(NO_ERROR, Next(kAll, first, &names));
    EXPECT_EQ(1u, m_count);
    // The two records that did not fit come now, so the position moved on only past the one that
    // was delivered.
    ASSERT_EQ(NO_ERROR, Next(kAll, 4096, &names));
    EXPECT_EQ(2u, m_count);
    EXPECT_EQ(3u, names.size());
}

TEST_F(MprTest, BufferTooSmallForOneRecordAsksForMore)
{
    OpenWorkgroup();
    const DWORD first = sizeof(NETRESOURCEA) + sizeof("\\\\printhost") +
                        sizeof("main print server") + sizeof("Presslet Network");
    SetLastError(0);
    EXPECT_EQ(ERROR_MORE_DATA, Next(128, first - 1));
    EXPECT_EQ(ERROR_MORE_DATA, GetLastError());
    EXPECT_EQ(0u, m_count) << "callers read the count on this error";
    // The size parameter comes back as the number of bytes the next record needs, one more than
    // was offered here.
    EXPECT_EQ(first, m_size);

    // The previous call set the count to 0, and a count of 0 is refused as an invalid parameter,
    // so it is filled again before the null-buffer size query.
    m_count = 128;
    DWORD size = 0;
    EXPECT_EQ(ERROR_MORE_DATA, WNetEnumResourceA(m_hEnum, &m_count, nullptr, &size));
    EXPECT_EQ(first, size);

    std::vector<std::string> names;
    // The first record is still next: neither failed call moved the enumeration on.
    ASSERT_EQ(NO_ERROR, Next(128, first, &names));
    EXPECT_EQ((std::vector<std::string>{"\\\\printhost"}), names);
}

TEST_F(MprTest, EnumerationErrors)
{
    NETRESOURCEA parent{};
    char remote[] = "\\\\nowhere";
    parent.lpRemoteName = remote;
    // Starts as a non-null value, so the null check after the call proves that a failed open
    // clears the output.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(ERROR_BAD_NETPATH,
              WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &parent, &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WNetOpenEnumA(77, RESOURCETYPE_PRINT, 0, nullptr, &h));

    OpenWorkgroup();
    DWORD count = 1, size = 4096;
    BYTE buf[4096];
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WNetEnumResourceA(m_hEnum, nullptr, buf, &size));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WNetEnumResourceA(m_hEnum, &count, buf, nullptr));
    count = 0;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WNetEnumResourceA(m_hEnum, &count, buf, &size));
}

TEST_F(MprTest, ClosedAndForeignEnumHandlesAreRefused)
{
    OpenWorkgroup();
    HANDLE closed = m_hEnum;
    ASSERT_EQ(NO_ERROR, WNetCloseEnum(closed));
    // The local copy keeps the stale value for the checks below, while the null stops TearDown
    // from closing the handle a second time.
    m_hEnum = nullptr;

    HANDLE printer = nullptr;
    char name[] = "Alpha";
    ASSERT_TRUE(OpenPrinterA(name, &printer, nullptr));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const std::pair<const char*, HANDLE> handles[] = {
        {"closed", closed}, {"printer", printer}, {"event", event}, {"null", nullptr}};
    for (const auto& h : handles) {
        // Both are in/out parameters, so each handle gets fresh, valid values and only the handle
        // can be the reason for the refusal.
        DWORD count = 1, size = 4096;
        BYTE buf[4096];
        EXPECT_EQ(ERROR_INVALID_HANDLE, WNetEnumResourceA(h.second, &count, buf, &size)) << h.first;
        EXPECT_EQ(ERROR_INVALID_HANDLE, WNetCloseEnum(h.second)) << h.first;
    }
    EXPECT_TRUE(ClosePrinter(printer)) << "the printer handle survived WNetCloseEnum";
    CloseHandle(event);
}

TEST_F(MprTest, AddConnectionChecksAndForwards)
{
    NETRESOURCEA nr{};
    char remote[] = "\\\\printhost";
    nr.dwScope = RESOURCE_GLOBALNET;
    nr.dwType = RESOURCETYPE_ANY;
    nr.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    nr.dwUsage = RESOURCEUSAGE_CONTAINER;
    nr.lpRemoteName = remote;
    ASSERT_EQ(NO_ERROR, WNetAddConnection2A(&nr, "s3cret", "admin", 0));
    auto last = Fake().Last();
    EXPECT_EQ("\\\\printhost", last.connResource.RemoteName.value_or("?"));
    EXPECT_FALSE(last.connResource.LocalName.has_value());
    EXPECT_EQ(RESOURCEDISPLAYTYPE_SERVER, last.connResource.dwDisplayType);
    EXPECT_EQ("s3cret", last.connPassword);
    EXPECT_EQ("admin", last.connUser);

    SetLastError(0);
    EXPECT_EQ(ERROR_LOGON_FAILURE, WNetAddConnection2A(&nr, "wrong", "admin", 0));
    EXPECT_EQ(ERROR_LOGON_FAILURE, GetLastError());

    ASSERT_EQ(NO_ERROR, WNetAddConnection2A(&nr, nullptr, nullptr, CONNECT_UPDATE_PROFILE));
    last = Fake().Last();
    // The flags tell a null argument from an empty string, which the recorded text alone could not
    // show.
    EXPECT_FALSE(last.connHadPassword);
    EXPECT_FALSE(last.connHadUser);
    EXPECT_EQ(CONNECT_UPDATE_PROFILE, last.connFlags);

    const int calls = Fake().nAddConnection;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WNetAddConnection2A(nullptr, "pw", "u", 0));
    // In turn: no leading backslashes, only one, two with no server name, and an empty server name
    // before a share.
    const char* badNames[] = {"printhost", "\\printhost", "\\\\", "\\\\\\share"};
    for (const char* bad : badNames) {
        // lpRemoteName is not const, so the literal is copied into a writable string. That copy
        // dies with the iteration, which is why a lasting name is put back after the loop.
        std::string copy = bad;
        nr.lpRemoteName = copy.data();
        EXPECT_EQ(ERROR_BAD_NET_NAME, WNetAddConnection2A(&nr, "pw", "u", 0)) << bad;
    }
    nr.lpRemoteName = remote;
    nr.dwType = 9;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WNetAddConnection2A(&nr, "pw", "u", 0));
    EXPECT_EQ(calls, Fake().nAddConnection.load()) << "refused calls never reach the backend";
}

} // namespace
