// SPDX-License-Identifier: Apache-2.0
// The connection store with the desktop keyring where no session bus
// answers, as under a service manager: the encrypted store serves alone
// and the note is given once.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/Keyring.h"
#include "net/NetConnect.h"
#include "settings/DataProtection.h"
#include "tests/net/NetTestSupport.h"

namespace {

// The application object the keyring needs, on a bus address that leads
// nowhere (set before anything reads it).
class NoBusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/presslet-no-bus", 1);
        ::unsetenv("DISPLAY");
        static int argc = 1;
        static char name[] = "keyring_fallback_test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

[[maybe_unused]] const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new NoBusEnvironment);

class KeyringFallbackTest : public NetFixture
{
protected:
    std::unique_ptr<CNetConnect> NewStore()
    {
        auto store = std::make_unique<CNetConnect>();
        store->SetKeyring(&presslet::net::DesktopKeyring());
        store->SetKeyringFallbackNotice(
            [this](const std::string& note) { m_notes.push_back(note); });
        store->SetPasswordPrompt(&m_prompt);
        store->LoadStore(nullptr);
        return store;
    }

    CScriptedPrompt m_prompt;
    std::vector<std::string> m_notes;
};

TEST_F(KeyringFallbackTest, WithoutAKeyringTheEncryptedStoreServesAndSaysSoOnce)
{
    auto store = NewStore();
    // An empty store has nothing to put in a keyring yet.
    EXPECT_TRUE(m_notes.empty());

    m_prompt.PushOk(kNorthUser, kNorthPassword);
    ASSERT_EQ(store->Connect("\\\\NORTH", 0, TRUE, TRUE, FALSE), S_OK);
    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_EQ(m_notes[0], presslet::net::KeyringFallbackNote());
    EXPECT_FALSE(m_notes[0].empty());
    EXPECT_EQ(m_notes[0].find(kNorthPassword), std::string::npos);

    // A second password saved, and the first used again: nothing more said.
    m_prompt.PushOk(kSouthUser, kSouthPassword);
    ASSERT_EQ(store->Connect("\\\\SOUTH", 0, TRUE, TRUE, FALSE), S_OK);
    ASSERT_EQ(store->Connect("\\\\NORTH", 0, TRUE, TRUE, FALSE), S_OK);
    EXPECT_EQ(m_notes.size(), 1u);
    EXPECT_EQ(m_prompt.AskCount(), 2u);

    // Both are in the encrypted store, and the copy into a keyring is still
    // to be done when one answers.
    for (const auto& [key, password] :
         {std::pair<const char*, const char*>{"NORTH", kNorthPassword},
          {"SOUTH", kSouthPassword}}) {
        SCOPED_TRACE(key);
        std::string stored, plain;
        ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE,
                                  (std::string("Cached Resources\\") + key).c_str(), "UserData",
                                  stored));
        ASSERT_TRUE(presslet::settings::UnprotectData(stored, plain));
        EXPECT_EQ(plain, password);
    }
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, "Cached Resources", kKeyringCopiedValue));

    // The next run finds them there, and says so once again.
    m_notes.clear();
    auto next = NewStore();
    CPasswordInfo rec;
    ASSERT_TRUE(next->FindRecord("SOUTH", rec));
    EXPECT_EQ(rec.UserData, kSouthPassword);
    ASSERT_EQ(next->Connect("\\\\NORTH", 0, TRUE, TRUE, FALSE), S_OK);
    EXPECT_EQ(m_prompt.AskCount(), 2u);
    EXPECT_EQ(m_notes.size(), 1u);
}

} // namespace
