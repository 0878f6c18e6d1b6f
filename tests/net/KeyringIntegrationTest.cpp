// SPDX-License-Identifier: Apache-2.0
// The connection store with the desktop keyring: GNOME Keyring as the
// Secret Service on a private session bus (tests/net/KeyringSession.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "net/Keyring.h"
#include "net/NetConnect.h"
#include "settings/DataProtection.h"
#include "tests/net/KeyringSession.h"
#include "tests/net/NetTestSupport.h"

namespace {

using presslet::test::CKeyringSession;

[[maybe_unused]] const auto* const g_session =
    ::testing::AddGlobalTestEnvironment(&CKeyringSession::Get());

constexpr const char* kNorth = "\\\\NORTH";
constexpr const char* kSouth = "\\\\SOUTH";

class KeyringTest : public NetFixture
{
protected:
    void SetUp() override
    {
        if (!CKeyringSession::Get().Skip().empty())
            GTEST_SKIP() << CKeyringSession::Get().Skip();
        ASSERT_NO_FATAL_FAILURE(NetFixture::SetUp());
        // The keyring outlives each test's registry.
        for (const char* key : {kNorth, kSouth})
            CKeyringSession::Clear(key);
    }

    // A store as the program makes it at start-up; keyring null for one as
    // an older program, or a run without the desktop's keyring, makes it.
    std::unique_ptr<CNetConnect> NewStore(presslet::net::IKeyring* keyring)
    {
        auto store = std::make_unique<CNetConnect>();
        store->SetKeyring(keyring);
        store->SetKeyringFallbackNotice([this](const std::string&) { ++m_nNotes; });
        store->SetPasswordPrompt(&m_prompt);
        store->LoadStore(nullptr);
        return store;
    }
    static presslet::net::IKeyring* Desktop() { return &presslet::net::DesktopKeyring(); }

    // The password the encrypted store holds for the record.
    static std::string EncryptedPassword(const char* key)
    {
        std::string stored, plain;
        ReadRegString(HKEY_LOCAL_MACHINE, (std::string("Cached Resources\\") + key).c_str(),
                      "UserData", stored);
        EXPECT_EQ(stored.rfind(presslet::settings::kProtectedPrefix, 0), 0u) << "not protected";
        EXPECT_TRUE(presslet::settings::UnprotectData(stored, plain));
        return plain;
    }
    static std::string KeyringPassword(const char* key)
    {
        std::string secret;
        CKeyringSession::Lookup(key, secret);
        return secret;
    }
    static bool CopyDone()
    {
        DWORD v = 0;
        return ReadRegDword(HKEY_LOCAL_MACHINE, "Cached Resources", kKeyringCopiedValue, v) &&
               v == 1;
    }
    static std::string PasswordOf(CNetConnect& store, const char* key)
    {
        CPasswordInfo rec;
        EXPECT_TRUE(store.FindRecord(key, rec)) << key;
        return rec.UserData;
    }

    CScriptedPrompt m_prompt;
    int m_nNotes = 0;
};

TEST_F(KeyringTest, ASavedPasswordGoesToTheKeyringAndStaysInTheEncryptedStore)
{
    auto store = NewStore(Desktop());
    m_prompt.PushOk(kNorthUser, kNorthPassword);
    // From a worker, as the start-up's connections are made.
    HRESULT hr = E_FAIL;
    std::thread worker([&] { hr = store->Connect(kNorth, 0, TRUE, TRUE, FALSE); });
    worker.join();
    ASSERT_EQ(hr, S_OK);

    EXPECT_EQ(KeyringPassword(kNorth), kNorthPassword);
    EXPECT_EQ(EncryptedPassword("NORTH"), kNorthPassword);
    EXPECT_EQ(m_reg.AllBytes().find(kNorthPassword), std::string::npos) << "stored in the clear";
    EXPECT_EQ(m_nNotes, 0);

    // A run without the keyring (an older program, or one with no session
    // bus) finds it all the same, and so does the next run with it.
    EXPECT_EQ(PasswordOf(*NewStore(nullptr), "NORTH"), kNorthPassword);
    auto next = NewStore(Desktop());
    EXPECT_EQ(PasswordOf(*next, "NORTH"), kNorthPassword);
    ASSERT_EQ(next->Connect(kNorth, 0, TRUE, TRUE, FALSE), S_OK);
    EXPECT_EQ(m_prompt.AskCount(), 1u);
    EXPECT_EQ(m_nNotes, 0);
}

TEST_F(KeyringTest, EntriesFromBeforeTheKeyringAreCopiedOnceAndNothingIsLost)
{
    {
        // Remembered before there was a keyring.
        auto old = NewStore(nullptr);
        m_prompt.PushOk(kNorthUser, kNorthPassword);
        m_prompt.PushOk(kSouthUser, kSouthPassword);
        ASSERT_EQ(old->Connect(kNorth, 0, TRUE, TRUE, FALSE), S_OK);
        ASSERT_EQ(old->Connect(kSouth, 0, TRUE, TRUE, FALSE), S_OK);
    }
    EXPECT_EQ(KeyringPassword(kNorth), "");
    EXPECT_EQ(KeyringPassword(kSouth), "");
    EXPECT_FALSE(CopyDone());

    // The first run with the keyring copies them.
    NewStore(Desktop());
    EXPECT_EQ(KeyringPassword(kNorth), kNorthPassword);
    EXPECT_EQ(KeyringPassword(kSouth), kSouthPassword);
    EXPECT_TRUE(CopyDone());
    // Copied, not moved.
    EXPECT_EQ(EncryptedPassword("NORTH"), kNorthPassword);
    EXPECT_EQ(EncryptedPassword("SOUTH"), kSouthPassword);

    // Once: an entry taken out of the keyring afterwards is not put back,
    // and its password still comes from the encrypted store.
    ASSERT_TRUE(CKeyringSession::Clear(kNorth));
    auto later = NewStore(Desktop());
    EXPECT_EQ(KeyringPassword(kNorth), "");
    EXPECT_EQ(PasswordOf(*later, "NORTH"), kNorthPassword);
    ASSERT_EQ(later->Connect(kNorth, 0, TRUE, TRUE, FALSE), S_OK);
    EXPECT_EQ(m_prompt.AskCount(), 2u) << "asked again for a password it had";
    EXPECT_EQ(m_nNotes, 0);
}

TEST_F(KeyringTest, TheKeyringsPasswordComesFirst)
{
    {
        auto store = NewStore(Desktop());
        m_prompt.PushOk(kSouthUser, kSouthPassword);
        ASSERT_EQ(store->Connect(kSouth, 0, TRUE, TRUE, FALSE), S_OK);
    }
    ASSERT_EQ(KeyringPassword(kSouth), kSouthPassword);
    // Changed in the desktop's keyring manager.
    ASSERT_TRUE(CKeyringSession::Store(kSouth, "changed-in-the-keyring"));
    EXPECT_EQ(PasswordOf(*NewStore(Desktop()), "SOUTH"), "changed-in-the-keyring");
    EXPECT_EQ(PasswordOf(*NewStore(nullptr), "SOUTH"), kSouthPassword);
}

} // namespace
