// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/UISettings.h"
#include "tests/settings/TempRegistry.h"

namespace {

// Checks the settings object over whole program runs, each played by one object: construction
// loads the stored values over the defaults, and destruction saves them. Inner braces end a run,
// so that the registry can be inspected or a second object can load what the first one left. The
// order matters, because nothing reaches the registry from the object until its scope closes.
class UISettingsTest : public ::testing::Test
{
protected:
    CTempRegistry m_reg;
};

TEST_F(UISettingsTest, FirstRunHasTheDefaults)
{
    CTolvUISettings s;
    // Colours are laid out as 0x00BBGGRR, so 0x000000FF is pure red and 0x00FF0000 pure blue.
    EXPECT_EQ(s.crPrinterError, 0x000000FFu);
    EXPECT_EQ(s.crPrinterDocMax, 0x00FF0000u);
    EXPECT_EQ(s.crFolderDocMax, 0x00FF0000u);
    EXPECT_EQ(s.nPrinterDocMax, 25);
    EXPECT_EQ(s.nFolderDocMax, 250);
    EXPECT_EQ(s.bEnableErrorTrapping, TRUE);
    EXPECT_EQ(s.bFilterIsGroup, TRUE);
    EXPECT_EQ(s.sCurrentFilter, "");
    // Only the end of the address is compared, so the test does not depend on the host or folder
    // in front of it.
    const std::string tail = std::string("derudid.htm?version=") + presslet::identity::kVersion;
    // Stops the test before the subtraction below could wrap around and make substr throw.
    ASSERT_GT(s.sdErudidURL.size(), tail.size());
    EXPECT_EQ(s.sdErudidURL.substr(s.sdErudidURL.size() - tail.size()), tail);
    std::string path;
    s.GetKeyPath(path);
    EXPECT_EQ(path, "Software\\Vellomar Software\\Presslet\\UI Settings");
}

TEST_F(UISettingsTest, FieldsAreDescribedInTheirStoredOrder)
{
    CTolvUISettings s;
    std::vector<std::string> names;
    // The table is already filled here, because the load during construction described the fields.
    for (const auto& f : s.Fields()) {
        names.emplace_back(f.pszName);
        EXPECT_EQ(f.nOrdinal, 0u);
        // Text fields are recognised by the member they point at and not by name, so an entry tied
        // to the wrong member is noticed.
        const bool bText = f.pData == &s.sCurrentFilter || f.pData == &s.sdErudidURL ||
                           f.pData == &s.sAlertProgram;
        EXPECT_EQ(f.nType, bText ? PERSIST_TEXT : REG_DWORD);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"crPrinterError", "crPrinterDocMax", "crFolderDocMax",
                                        "nFolderDocMax", "nPrinterDocMax", "bEnableErrorTrapping",
                                        "sCurrentFilter", "bFilterIsGroup", "sdErudidURL",
                                        // the alerts, after the original fields
                                        "bAlertPrinterErrors", "bAlertTonerLow", "bAlertJobWaiting",
                                        "nAlertJobWaitMinutes", "bAlertServerDown",
                                        "nAlertQuietSeconds", "sAlertProgram"}));
}

TEST_F(UISettingsTest, NormalEndWritesEveryValueButAnEmptyText)
{
    {
        // No setting is touched. Leaving the scope is enough to write the defaults.
        CTolvUISettings s;
    }
    const char* key = kUISettingsKey;
    const std::vector<std::pair<const char*, DWORD>> dwords = {
        {"crPrinterError", 0xFFu},    {"crPrinterDocMax", 0xFF0000u}, {"crFolderDocMax", 0xFF0000u},
        {"nFolderDocMax", 250u},      {"nPrinterDocMax", 25u},        {"bEnableErrorTrapping", 1u},
        {"bFilterIsGroup", 1u},       {"bAlertPrinterErrors", 1u},    {"bAlertTonerLow", 0u},
        {"bAlertJobWaiting", 1u},     {"nAlertJobWaitMinutes", 15u},  {"bAlertServerDown", 1u},
        {"nAlertQuietSeconds", 120u},
    };
    for (const auto& [name, expected] : dwords) {
        DWORD v = 0;
        EXPECT_TRUE(ReadRegDword(HKEY_CURRENT_USER, key, name, v)) << name;
        EXPECT_EQ(v, expected) << name;
    }
    std::string url;
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "sdErudidURL", url));
    EXPECT_EQ(url, kDefaultErudidURL);
    // Both texts are empty by default, and an empty text is not written, so the values do not
    // exist at all.
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key, "sCurrentFilter"));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key, "sAlertProgram"));
}

TEST_F(UISettingsTest, ChangedValuesComeBackNextRun)
{
    {
        CTolvUISettings s;
        s.crPrinterError = 0x00123456;
        // A negative number travels through a DWORD: -3 is stored as 0xFFFFFFFD and must return as
        // -3. The zero and FALSE values below show that a stored zero is not mistaken for a
        // missing one and replaced by the default.
        s.nPrinterDocMax = -3;
        s.nFolderDocMax = 0;
        s.bEnableErrorTrapping = FALSE;
        s.bFilterIsGroup = FALSE;
        s.sCurrentFilter = "\\\\printhost\\Laser 4";
        s.sdErudidURL = "https://updates.example.net/x";
    }
    // Reopens the registry layer, so the second object depends on what was really kept in the
    // folder.
    presslet::win32::ResetRegistry();
    CTolvUISettings s;
    EXPECT_EQ(s.crPrinterError, 0x00123456u);
    EXPECT_EQ(s.nPrinterDocMax, -3);
    EXPECT_EQ(s.nFolderDocMax, 0);
    EXPECT_EQ(s.bEnableErrorTrapping, FALSE);
    EXPECT_EQ(s.bFilterIsGroup, FALSE);
    EXPECT_EQ(s.sCurrentFilter, "\\\\printhost\\Laser 4");
    EXPECT_EQ(s.sdErudidURL, "https://updates.example.net/x");
}

// An update address stored by an earlier build as its default follows this
// build's default; one the user chose stays.
TEST_F(UISettingsTest, StoredDefaultOfAnEarlierBuildFollowsThisBuildsDefault)
{
    const std::string page = presslet::identity::kUpdatePage;
    const std::string former = presslet::identity::kFormerUpdatePages[0];
    // Only a known page followed by "?version=" and a plain version is replaced on load. An extra
    // parameter, an empty version or the bare page makes the address count as the user's own, and
    // it stays as stored.
    const struct {
        std::string sStored;
        std::string sLoaded;
    } cases[] = {
        {page + "?version=1.0.11", kDefaultErudidURL},
        {former + "?version=0.9-beta+2", kDefaultErudidURL},
        {kDefaultErudidURL, kDefaultErudidURL},
        {"https://updates.example.net/x", "https://updates.example.net/x"},
        {page + "?version=1.0.11&lang=de", page + "?version=1.0.11&lang=de"},
        {page + "?version=", page + "?version="},
        {page, page},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, kUISettingsKey, "sdErudidURL", c.sStored));
        presslet::win32::ResetRegistry();
        {
            CTolvUISettings s;
            EXPECT_EQ(s.sdErudidURL, c.sLoaded) << c.sStored;
        }
        std::string stored;
        EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, kUISettingsKey, "sdErudidURL", stored));
        // The object has gone out of scope, so a replaced address must also have been written
        // back, not just used in memory.
        EXPECT_EQ(stored, c.sLoaded) << c.sStored;
    }
}

// Needs no fixture, as the function works only on the address and the page list it is given.
TEST(UpdateAddressTest, BuiltInAddressesAreAKnownPageWithAVersion)
{
    const std::vector<std::string> pages = {"https://old.example.com/derudid.htm",
                                            "https://new.example.net/u/derudid.htm"};
    // The page must match in full, scheme included, so "http" fails against "https". The version
    // must not be empty, and a space or a slash in it is refused, while the "~" in "2.0~rc1" is
    // accepted.
    const struct {
        const char* pszAddress;
        bool bBuiltIn;
    } cases[] = {
        {"https://old.example.com/derudid.htm?version=1.0.12", true},
        {"https://new.example.net/u/derudid.htm?version=2.0~rc1", true},
        {"https://old.example.com/derudid.htm?version=", false},
        {"https://old.example.com/derudid.htm", false},
        {"https://old.example.com/derudid.htm?version=1.0 ", false},
        {"https://old.example.com/derudid.htm?version=1.0/../x", false},
        {"https://old.example.com/other.htm?version=1.0.12", false},
        {"http://old.example.com/derudid.htm?version=1.0.12", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBuiltInUpdateAddress(c.pszAddress, pages), c.bBuiltIn) << c.pszAddress;
    // With no known pages, even a well-formed address does not match.
    EXPECT_FALSE(IsBuiltInUpdateAddress("https://old.example.com/derudid.htm?version=1", {}));
}

TEST_F(UISettingsTest, EmptyFilterKeepsTheOneStoredBefore)
{
    {
        CTolvUISettings s;
        s.sCurrentFilter = "Accounting";
    }
    {
        CTolvUISettings s;
        ASSERT_EQ(s.sCurrentFilter, "Accounting");
        // The cleared filter is not written when this scope ends, so the third object still loads
        // "Accounting".
        s.sCurrentFilter.clear();
    }
    CTolvUISettings s;
    EXPECT_EQ(s.sCurrentFilter, "Accounting");
}

} // namespace
