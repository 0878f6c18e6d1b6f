// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/PasswordInfo.h"
#include "settings/DataProtection.h"
#include "tests/settings/TempRegistry.h"

namespace {

class PasswordInfoTest : public ::testing::Test
{
protected:
    CTempRegistry m_reg;
};

TEST_F(PasswordInfoTest, FieldsAndOrdinals)
{
    CPasswordInfo rec;
    rec.Save("Cached Resources\\X\\", TRUE);
    std::vector<std::string> names;
    std::vector<DWORD> ordinals;
    for (const auto& f : rec.Fields()) {
        names.emplace_back(f.pszName);
        ordinals.push_back(f.nOrdinal);
    }
    // Whole vectors are compared, so a field that is missing, added or out of place fails here
    // just as a wrong name does.
    EXPECT_EQ(names,
              (std::vector<std::string>{"UserName", "UserData", "ResourceName", "ResourceType"}));
    EXPECT_EQ(ordinals, (std::vector<DWORD>{0, 1, 2, 3}));
}

TEST_F(PasswordInfoTest, SaveRecordProtectsAndLeavesTheRecordPlain)
{
    CPasswordInfo rec;
    rec.UserName = "nadia";
    rec.UserData = "north-Pw1!";
    rec.ResourceName = "\\\\NORTH";
    ASSERT_EQ(rec.SaveRecord("Cached Resources\\NORTH\\", TRUE), S_OK);
    // Saving must not change the caller's record: the protected text goes to the registry while
    // UserData stays usable as it is.
    EXPECT_EQ(rec.UserData, "north-Pw1!");
    std::string stored;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "UserData", stored));
    EXPECT_EQ(stored.find("north-Pw1!"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this asks whether the stored text
    // begins with the prefix.
    EXPECT_EQ(stored.rfind(presslet::settings::kProtectedPrefix, 0), 0u);

    CPasswordInfo back;
    ASSERT_EQ(back.LoadRecord("Cached Resources\\NORTH"), S_OK);
    EXPECT_EQ(back.UserName, "nadia");
    EXPECT_EQ(back.UserData, "north-Pw1!");
    EXPECT_EQ(back.ResourceName, "\\\\NORTH");
    EXPECT_EQ(back.ResourceType, 0u);
}

TEST_F(PasswordInfoTest, PasswordsOfEveryLengthAreRemembered)
{
    for (size_t n : {1u, 149u, 150u, 300u, 1024u, 4000u}) {
        SCOPED_TRACE(n);
        std::string password;
        // The characters run from '!' (33) to 'z' (122) and start over after 90, so the text is
        // printable and a cut or shifted copy would show.
        for (size_t i = 0; i < n; ++i)
            password += static_cast<char>('!' + i % 90);
        CPasswordInfo rec;
        rec.UserName = "nadia";
        rec.UserData = password;
        rec.ResourceName = "\\\\NORTH";
        ASSERT_EQ(rec.SaveRecord("Cached Resources\\NORTH\\", TRUE), S_OK);
        CPasswordInfo back;
        ASSERT_EQ(back.LoadRecord("Cached Resources\\NORTH"), S_OK);
        EXPECT_EQ(back.UserData, password);
        // The name stored beside the password is read too, to show that a long password leaves its
        // neighbour intact.
        EXPECT_EQ(back.ResourceName, "\\\\NORTH");
    }
}

TEST_F(PasswordInfoTest, StoredFormsAreTurnedIntoThePlainPassword)
{
    CPasswordInfo rec;
    std::string protectedForm = "secret";
    // ProtectPassword rewrites its argument in place, so from here on the variable holds the
    // stored form that the first case needs.
    ASSERT_EQ(rec.ProtectPassword(protectedForm), S_OK);
    struct Case {
        std::string stored;
        std::string plain;
    };
    const std::vector<Case> cases = {
        {protectedForm, "secret"},      {std::string("\xF7\x8C\x9A\x9C", 4), "sec"},
        {std::string("\xF7", 1), ""},   {"as it stands", "as it stands"},
        {"pp1:damaged", "pp1:damaged"}, {"", ""},
    };
    for (const auto& c : cases) {
        // UnprotectPassword also works in place, and the case is const, so it gets a copy. It
        // gives no result to check: text it cannot turn back, such as "as it stands", simply stays
        // unchanged.
        std::string text = c.stored;
        rec.UnprotectPassword(text);
        EXPECT_EQ(text, c.plain);
    }
    std::string empty;
    EXPECT_EQ(rec.ProtectPassword(empty), S_OK);
    EXPECT_EQ(empty, "");
}

} // namespace
