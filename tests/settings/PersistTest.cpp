// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/Persist.h"
#include "settings/WideString.h"
#include "tests/settings/TempRegistry.h"

using presslet::settings::CWideString;

namespace {

// Drives the persistence base class in both directions, between members and registry values, using
// a probe whose field table each test supplies. Save and Load make the probe describe its fields
// again, then walk the table in order and reach the members through raw pointers. Tests prepare or
// inspect the same key with direct registry calls, so an error made alike in saving and loading
// still shows. The variables behind a table must outlive the probe.
constexpr const char* kProbeKey = "Software\\Probe";

// A persistent object whose field table the test chooses.
class CProbe : public CPersistReg
{
public:
    CProbe() { SetRoot(HKEY_CURRENT_USER, kProbeKey); }
    // m_describe is only the template for the table. The base keeps its own copy, filled through
    // DescribeFields.
    explicit CProbe(std::vector<CPersistField> fields) : m_describe(std::move(fields))
    {
        SetRoot(HKEY_CURRENT_USER, kProbeKey);
    }
    // Called from the base on each Save and Load. Fields are added in m_describe order, which is
    // also the order in which they are stored and read.
    HRESULT DescribeFields() override
    {
        ++m_nDescribed;
        for (const auto& f : m_describe)
            AddField(f.nType, f.pData, f.cbSize, f.nOrdinal, f.pszName);
        return S_OK;
    }
    // Raises the inherited flag by hand, so a test can tell which calls lower it and which leave
    // it alone.
    void SetDirty() { m_bDirty = TRUE; }
    // Holds pointers to variables of the test, not their values, so a change to a variable is seen
    // by the next Save.
    std::vector<CPersistField> m_describe;
    int m_nDescribed = 0;
};

class PersistTest : public ::testing::Test
{
protected:
    // Built anew for each test before its body runs, so no value stored by one test is visible in
    // another.
    CTempRegistry m_reg;
};

// Nothing has been written yet, so the key itself is absent. Load then reports S_FALSE and touches
// no member, unlike a present key that lacks a single value.
TEST_F(PersistTest, LoadingAMissingKeyKeepsTheMembers)
{
    int value = 42;
    std::string text = "default";
    CProbe probe({{REG_DWORD, 4, &value, 0, "Value"}, {PERSIST_TEXT, 0, &text, 0, "Text"}});
    // IsDirty answers S_OK for dirty and S_FALSE for clean. Without raising the flag first, a load
    // that wrongly cleared it would go unnoticed.
    probe.SetDirty();
    EXPECT_EQ(probe.Load(nullptr), S_FALSE);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(probe.IsDirty(), S_OK); // only a successful load clears it
}

struct WidthCase {
    const char* label;
    DWORD width;
    std::int32_t member; // value held in a member of that width
    // The DWORD expected in the registry. One byte is extended with zeros and two bytes with their
    // sign: 0xFF becomes 255, while 0xFFFF becomes 0xFFFFFFFF.
    DWORD stored;
};

TEST_F(PersistTest, IntegersAreWidenedAndNarrowed)
{
    const std::vector<WidthCase> cases = {
        {"1-byte 255", 1, 255, 255u},
        {"1-byte 128 stays unsigned", 1, 128, 128u},
        {"2-byte -1 carries its sign", 2, -1, 0xFFFFFFFFu},
        {"2-byte -32768", 2, -32768, 0xFFFF8000u},
        {"2-byte 1234", 2, 1234, 1234u},
        {"4-byte -2", 4, -2, 0xFFFFFFFEu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All three variables are filled, but the field points only at the one matching c.width.
        // The other two play no part in the case.
        std::uint8_t u8 = static_cast<std::uint8_t>(c.member);
        std::int16_t s16 = static_cast<std::int16_t>(c.member);
        std::int32_t s32 = c.member;
        // The casts give the branches a common type, which the conditional operator needs, because
        // the three pointer types do not convert to one another.
        void* p = c.width == 1   ? static_cast<void*>(&u8)
                  : c.width == 2 ? static_cast<void*>(&s16)
                                 : static_cast<void*>(&s32);
        CProbe probe({{REG_DWORD, c.width, p, 0, "N"}});
        ASSERT_EQ(probe.Save(nullptr, TRUE), S_OK);
        DWORD stored = 0;
        ASSERT_TRUE(ReadRegDword(HKEY_CURRENT_USER, kProbeKey, "N", stored));
        EXPECT_EQ(stored, c.stored);

        // Cleared so that the comparison below can succeed only if Load really writes the member.
        u8 = 0;
        s16 = 0;
        s32 = 0;
        ASSERT_EQ(probe.Load(nullptr), S_OK);
        // The one-byte member is read back through an unsigned type, so 128 returns as 128 and not
        // as -128.
        const std::int32_t back = c.width == 1 ? u8 : c.width == 2 ? s16 : s32;
        EXPECT_EQ(back, c.member);
    }
}

// Two fields of different widths share one value name. Each keeps the low bytes of 0x12345678:
// 0x78 for one byte and 0x5678 for two, with no range error.
TEST_F(PersistTest, StoredIntegerIsNarrowedToTheMember)
{
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, kProbeKey, "N", 0x12345678u));
    std::uint8_t u8 = 0;
    std::int16_t s16 = 0;
    CProbe probe({{REG_DWORD, 1, &u8, 0, "N"}, {REG_DWORD, 2, &s16, 0, "N"}});
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(u8, 0x78);
    EXPECT_EQ(s16, 0x5678);
}

TEST_F(PersistTest, MissingIntegerBecomesZero)
{
    // Any value will do here. It makes the key exist, since with no key Load would stop at S_FALSE
    // and leave 99 in place.
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, kProbeKey, "Other", 1));
    int value = 99;
    CProbe probe({{REG_DWORD, 4, &value, 0, "Missing"}});
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(value, 0);
}

// A DWORD field of width 3 ends the walk with E_UNEXPECTED. Fields ahead of it have been handled
// by then and are not rolled back, later ones are not reached, and the object stays dirty.
TEST_F(PersistTest, OddIntegerWidthStopsSaveAndLoad)
{
    int before = 1, after = 2;
    char odd[3] = {1, 2, 3};
    CProbe probe({{REG_DWORD, 4, &before, 0, "Before"},
                  {REG_DWORD, 3, odd, 0, "Odd"},
                  {REG_DWORD, 4, &after, 0, "After"}});
    probe.SetDirty();
    EXPECT_EQ(probe.Save(nullptr, TRUE), E_UNEXPECTED);
    EXPECT_EQ(probe.IsDirty(), S_OK);
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kProbeKey, "Before"));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kProbeKey, "Odd"));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kProbeKey, "After"));

    // With 7 stored, a load that went past the odd field would change after from 2 to 7.
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, kProbeKey, "After", 7));
    // Save stored 1 under "Before", so finding 1 again proves this field was loaded ahead of the
    // failure.
    before = 0;
    EXPECT_EQ(probe.Load(nullptr), E_UNEXPECTED);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 2); // not reached
    EXPECT_EQ(probe.IsDirty(), S_OK);
}

// Saving an empty text skips the write instead of storing an empty value. The older text therefore
// stays in the registry and returns on the next load.
TEST_F(PersistTest, EmptyTextKeepsTheValueStoredBefore)
{
    std::string text = "Accounting";
    CProbe probe({{PERSIST_TEXT, 0, &text, 0, "Filter"}});
    ASSERT_EQ(probe.Save(nullptr, TRUE), S_OK);
    text.clear();
    ASSERT_EQ(probe.Save(nullptr, TRUE), S_OK);
    std::string stored;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, kProbeKey, "Filter", stored));
    EXPECT_EQ(stored, "Accounting");
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(text, "Accounting");

    // Never stored: the default stays.
    std::string other = "kept";
    // The key already exists from the first half, so this is a missing value and not a missing
    // key. A missing text keeps its member, whereas a missing integer is set to zero.
    CProbe fresh({{PERSIST_TEXT, 0, &other, 0, "Never"}});
    ASSERT_EQ(fresh.Load(nullptr), S_OK);
    EXPECT_EQ(other, "kept");
}

TEST_F(PersistTest, LongTextIsReadWholeAndLoadingGoesOn)
{
    // Lengths just below, at and far above 260, to show that no fixed buffer of that size cuts the
    // text.
    const std::vector<size_t> lengths = {259, 260, 4096};
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string text(n, 'x');
        ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, kProbeKey, "Long", text));
        ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, kProbeKey, "Next", 5));
        std::string read = "mine";
        int next = 0;
        // The integer follows the text in the table, so next becomes 5 only if the long text did
        // not end the walk.
        CProbe probe({{PERSIST_TEXT, 0, &read, 0, "Long"}, {REG_DWORD, 4, &next, 0, "Next"}});
        ASSERT_EQ(probe.Load(nullptr), S_OK);
        EXPECT_EQ(read, text);
        EXPECT_EQ(next, 5);
    }
}

TEST_F(PersistTest, TextIsReadUpToItsFirstZero)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProbeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &h, nullptr),
              0);
    // Stored as REG_BINARY, so a text field does not insist on a string type. Of the four bytes,
    // those before the zero are taken, giving "ab".
    const BYTE bytes[] = {'a', 'b', 0, 'c'};
    ASSERT_EQ(RegSetValueExA(h, "T", 0, REG_BINARY, bytes, sizeof bytes), 0);
    // One byte, the terminator alone. The value is present but empty, so it replaces "was", where
    // a missing value would have kept it.
    ASSERT_EQ(RegSetValueExA(h, "Empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), 0);
    RegCloseKey(h);
    std::string t, empty = "was";
    CProbe probe({{PERSIST_TEXT, 0, &t, 0, "T"}, {PERSIST_TEXT, 0, &empty, 0, "Empty"}});
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(t, "ab");
    EXPECT_EQ(empty, "");
}

struct PathCase {
    const char* base;
    const char* sub;
    const char* expected;
};

// A separator is added only where needed: "Base" with "Sub" gets one, and a backslash already on
// either side is reused. An empty base adds nothing in front, a null sub key returns the base as
// it is, and an empty sub key still appends the backslash.
TEST_F(PersistTest, SubKeyPathsAreJoinedWithOneBackslash)
{
    const std::vector<PathCase> cases = {
        {"Base", "Sub", "Base\\Sub"},   {"Base", "\\Sub", "Base\\Sub"},
        {"Base\\", "Sub", "Base\\Sub"}, {"", "Sub", "Sub"},
        {"", "\\Sub", "\\Sub"},         {"Base", nullptr, "Base"},
        {"Base", "", "Base\\"},         {"Cached Resources", "srv\\", "Cached Resources\\srv\\"},
    };
    for (const auto& c : cases) {
        CProbe probe;
        probe.SetKeyPath(c.base);
        // A null sub key is printed as "-", because streaming a null character pointer is not
        // allowed.
        EXPECT_EQ(probe.JoinKeyPath(c.sub), c.expected) << c.base << " + " << (c.sub ? c.sub : "-");
    }
    // The joined path is the key saved to.
    int v = 3;
    CProbe probe({{REG_DWORD, 4, &v, 0, "V"}});
    // The sub key applies to this call and is joined to the probe's own path, with both levels
    // created as needed.
    ASSERT_EQ(probe.Save("Child\\Grand", TRUE), S_OK);
    DWORD stored = 0;
    EXPECT_TRUE(ReadRegDword(HKEY_CURRENT_USER, "Software\\Probe\\Child\\Grand", "V", stored));
    EXPECT_EQ(stored, 3u);
}

// Wide text is stored as UTF-8: U+00FC becomes C3 BC and U+20AC becomes E2 82 AC.
TEST_F(PersistTest, WideStringsRoundTripAndEmptyBecomesNull)
{
    CWideString wide(L"Dr\u00FCcker \u20AC");
    CProbe probe({{PERSIST_WSTRING, 1, &wide, 0, "W"}});
    ASSERT_EQ(probe.Save(nullptr, TRUE), S_OK);
    std::string stored;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, kProbeKey, "W", stored));
    // The literal is split because "c" is a hexadecimal digit and would otherwise be taken into
    // the escape before it.
    EXPECT_EQ(stored, "Dr\xC3\xBC"
                      "cker \xE2\x82\xAC");
    wide = CWideString(L"old");
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(wide, CWideString(L"Dr\u00FCcker \u20AC"));

    // A size of 0 writes nothing.
    CWideString unsaved(L"zzz");
    CProbe noSize({{PERSIST_WSTRING, 0, &unsaved, 0, "Unsaved"}});
    ASSERT_EQ(noSize.Save(nullptr, TRUE), S_OK);
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kProbeKey, "Unsaved"));
    // Missing and empty values make the member null.
    ASSERT_EQ(noSize.Load(nullptr), S_OK);
    // The size of 0 holds back only the save. Load still handles the field, and as the value is
    // missing, "zzz" is lost.
    EXPECT_TRUE(unsaved.IsNull());
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, kProbeKey, "W", ""));
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_TRUE(wide.IsNull());
}

TEST_F(PersistTest, WideStringFromBrokenBytesDoesNotFail)
{
    // C3 opens a two-byte sequence that never continues, and FF is not valid in UTF-8 at all. Each
    // gives one U+FFFD, and the good letters around them survive.
    const CWideString w = CWideString::FromNarrow(std::string("a\xC3", 2) + "\xFF" + "b");
    ASSERT_FALSE(w.IsNull());
    EXPECT_EQ(std::wstring(w.c_str()), std::wstring(L"a\uFFFD\uFFFDb"));
}

TEST_F(PersistTest, BinaryBlocksAndCharacterBuffers)
{
    BYTE block[4] = {1, 2, 3, 4};
    char buffer[8] = "abc"; // the whole buffer is written
    CProbe probe({{REG_BINARY, 4, block, 0, "Block"}, {REG_SZ, 8, buffer, 0, "Buffer"}});
    ASSERT_EQ(probe.Save(nullptr, TRUE), S_OK);
    std::string stored;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, kProbeKey, "Buffer", stored));
    EXPECT_EQ(stored, "abc");

    std::memset(block, 0, sizeof block);
    std::strcpy(buffer, "xyz");
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(std::vector<BYTE>(block, block + 4), (std::vector<BYTE>{1, 2, 3, 4}));
    EXPECT_STREQ(buffer, "xyz"); // character buffers are not read back

    // A smaller stored block fills the start; a larger one leaves the member.
    BYTE small[2] = {9, 9};
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kProbeKey, 0, KEY_WRITE, &h), 0);
    // Written directly, since saving through the probe would store all four bytes of the member.
    ASSERT_EQ(RegSetValueExA(h, "Block", 0, REG_BINARY, small, 2), 0);
    RegCloseKey(h);
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(std::vector<BYTE>(block, block + 4), (std::vector<BYTE>{9, 9, 3, 4}));
    BYTE tiny[1] = {7};
    // Two bytes are stored and the member holds one. Nothing is copied, not even the part that
    // would fit, and Load still succeeds.
    CProbe tooSmall({{REG_BINARY, 1, tiny, 0, "Block"}});
    ASSERT_EQ(tooSmall.Load(nullptr), S_OK);
    EXPECT_EQ(tiny[0], 7);
}

// An unknown type is passed over without an error, unlike a bad integer width, so the field after
// it is still saved.
TEST_F(PersistTest, UnknownTypeCodesAreSkipped)
{
    int a = 1, b = 2;
    CProbe probe({{REG_DWORD, 4, &a, 0, "A"}, {55, 4, &b, 0, "B"}, {REG_DWORD, 4, &b, 0, "C"}});
    ASSERT_EQ(probe.Save(nullptr, TRUE), S_OK);
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kProbeKey, "B"));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kProbeKey, "C"));
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, kProbeKey, "B", 9));
    ASSERT_EQ(probe.Load(nullptr), S_OK);
    EXPECT_EQ(b, 2);
}

TEST_F(PersistTest, TableIsRebuiltOnEverySaveAndLoad)
{
    int v = 1;
    CProbe probe({{REG_DWORD, 4, &v, 7, "V"}});
    probe.Save(nullptr, TRUE);
    probe.Load(nullptr);
    probe.Save("x", TRUE);
    // One description for each of the three calls. The table still has a single entry, so the old
    // one is emptied before each rebuild.
    EXPECT_EQ(probe.m_nDescribed, 3);
    ASSERT_EQ(probe.Fields().size(), 1u);
    EXPECT_EQ(probe.Fields()[0].nOrdinal, 7u);
    int copy = 0;
    v = 1234;
    // The last argument is a position in the table, not the ordinal, which is 7 here. The copy
    // comes from the live member, so it shows 1234 although 1 was the value last saved.
    EXPECT_EQ(probe.CopyField(&copy, sizeof copy, 0), S_OK);
    EXPECT_EQ(copy, 1234);
    EXPECT_EQ(probe.CopyField(&copy, sizeof copy, 1), E_INVALIDARG);
    EXPECT_EQ(probe.ClearFields(), S_OK);
    EXPECT_TRUE(probe.Fields().empty());
}

TEST_F(PersistTest, DirtyFlagRootAndReservedSlots)
{
    CProbe probe;
    EXPECT_EQ(probe.IsDirty(), S_FALSE);
    probe.SetDirty();
    // The second argument decides whether a successful save lowers the flag. With FALSE the object
    // stays dirty.
    EXPECT_EQ(probe.Save(nullptr, FALSE), S_OK);
    EXPECT_EQ(probe.IsDirty(), S_OK);
    EXPECT_EQ(probe.Save(nullptr, TRUE), S_OK);
    EXPECT_EQ(probe.IsDirty(), S_FALSE);
    EXPECT_EQ(probe.Reserved1(nullptr), E_NOTIMPL);
    EXPECT_EQ(probe.Reserved2(nullptr, nullptr), E_NOTIMPL);

    std::string path;
    probe.SetRoot(HKEY_LOCAL_MACHINE, "Ignored");
    probe.GetKeyPath(path);
    EXPECT_EQ(path, kProbeKey); // kept: a path was set already
    // SetRoot fills in a path only while none is set, so emptying it here lets the next call
    // supply "Taken". SetKeyPath replaces whatever is there.
    probe.SetKeyPath("");
    probe.SetRoot(HKEY_LOCAL_MACHINE, "Taken");
    probe.GetKeyPath(path);
    EXPECT_EQ(path, "Taken");
    probe.SetKeyPath("Replaced");
    probe.GetKeyPath(path);
    EXPECT_EQ(path, "Replaced");
}

} // namespace
