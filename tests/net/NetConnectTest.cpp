// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <thread>

#include "diag/CoolDebug.h"
#include "net/NetConnect.h"
#include "platform/win32/Kernel.h"
#include "settings/DataProtection.h"
#include "tests/diag/LogFile.h"
#include "tests/net/NetTestSupport.h"

namespace {

// Runs the connection store against the fixture's test network and registry, with scripted answers
// standing in for the password question. A typical test seeds the registry or queues answers,
// builds a store that loads its records, connects, and then compares the return code,
// m_dwLastError, the questions asked, the records in memory and the values written to the
// registry. Stores made in one test share the fixture's prompt and registry, which is how a later
// run of the program is played. Tests that change a server's credentials on the network put them
// back as their last step, since other tests rely on them.
constexpr const char* kCached = "Cached Resources";

class NetConnectTest : public NetFixture
{
protected:
    // A store as the program makes it at start-up.
    std::unique_ptr<CNetConnect> NewStore()
    {
        // The store gets the address of the fixture's prompt, so all stores made here draw on one
        // queue of answers and their questions add up in AskCount. Records put in the registry by
        // Remember must be there before this call, because loading happens here.
        auto store = std::make_unique<CNetConnect>();
        store->SetPasswordPrompt(&m_prompt);
        store->LoadStore(nullptr);
        return store;
    }
    static HRESULT ConnectAsTheProgramDoes(CNetConnect& store, const char* resource)
    {
        // As the cases below show, the first flag lets the store ask before it tries a blank
        // record, the second lets it keep the record, and the third makes it ask even where a
        // record is known.
        return store.Connect(resource, 0, TRUE, TRUE, FALSE);
    }
    // A remembered record written the way an earlier run wrote it.
    static void Remember(const char* key, const char* user, const std::string& storedPassword,
                         const char* resource)
    {
        // Writes straight to the registry, past the store, so the password lands exactly as given:
        // protected, scrambled or plain. A failed ASSERT leaves only this helper, not the test
        // that called it.
        const std::string path = std::string(kCached) + "\\" + key;
        ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, path.c_str(), "UserName", user));
        ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, path.c_str(), "UserData", storedPassword));
        ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, path.c_str(), "ResourceName", resource));
        ASSERT_TRUE(WriteRegDword(HKEY_LOCAL_MACHINE, path.c_str(), "ResourceType", 0));
    }
    // Gives the value as it lies in the registry, so a test can tell whether a save has rewritten
    // it; Plain undoes the protection.
    static std::string StoredPassword(const char* key)
    {
        std::string v;
        const std::string path = std::string(kCached) + "\\" + key;
        ReadRegString(HKEY_LOCAL_MACHINE, path.c_str(), "UserData", v);
        return v;
    }
    static std::string Plain(const std::string& stored)
    {
        std::string plain;
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. A value that is
        // not protected is recorded as a failure and the test goes on.
        EXPECT_TRUE(presslet::settings::UnprotectData(stored, plain)) << "not protected";
        return plain;
    }

    CScriptedPrompt m_prompt;
};

TEST_F(NetConnectTest, UnknownServerIsAskedOnceThenRemembered)
{
    // Shows that the printer is closed to begin with, so that opening it later proves the
    // connection was made by the store.
    EXPECT_FALSE(CanOpen("\\\\NORTH\\North Laser"));
    auto store = NewStore();
    m_prompt.PushOk(kNorthUser, kNorthPassword);
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    EXPECT_EQ(store->m_dwLastError, ERROR_SUCCESS);
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{"\\\\NORTH"});
    EXPECT_EQ(m_prompt.SaveDefaults(), std::vector<BOOL>{TRUE});
    EXPECT_TRUE(CanOpen("\\\\NORTH\\North Laser"));

    CPasswordInfo rec;
    // The record is filed under the name without its leading backslashes, while ResourceName keeps
    // the name in full.
    ASSERT_TRUE(store->FindRecord("NORTH", rec));
    EXPECT_EQ(rec.UserName, kNorthUser);
    EXPECT_EQ(rec.UserData, kNorthPassword);
    EXPECT_EQ(rec.ResourceName, "\\\\NORTH");

    // Saved at once, the password protected.
    std::string v;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "UserName", v));
    EXPECT_EQ(v, kNorthUser);
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "ResourceName", v));
    EXPECT_EQ(v, "\\\\NORTH");
    // Starts at a value other than the expected 0, so a read that left it untouched would be
    // noticed.
    DWORD type = 7;
    ASSERT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "ResourceType", type));
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(Plain(StoredPassword("NORTH")), kNorthPassword);

    // The next run connects without asking.
    TestNetwork()->Disconnect("NORTH");
    // Dropping the connection and the open registry makes the second store work from what was
    // saved; otherwise the old connection alone could let the printer open.
    presslet::win32::ResetRegistry();
    auto next = NewStore();
    ASSERT_EQ(next->RecordCount(), 1u);
    ASSERT_EQ(ConnectAsTheProgramDoes(*next, "\\\\NORTH"), S_OK);
    EXPECT_EQ(m_prompt.AskCount(), 1u);
    EXPECT_TRUE(CanOpen("\\\\NORTH\\North Laser"));
}

TEST_F(NetConnectTest, RememberedWrongPasswordIsAskedAgainThenSaved)
{
    {
        auto first = NewStore();
        m_prompt.PushOk(kNorthUser, kNorthPassword);
        ASSERT_EQ(ConnectAsTheProgramDoes(*first, "\\\\NORTH"), S_OK);
    }
    // The server's password changed since.
    auto net = TestNetwork();
    // RequireCredentials adds to what a server accepts, so the old pair has to be cleared first or
    // the remembered password would still work.
    net->ClearCredentials("NORTH");
    ASSERT_EQ(net->RequireCredentials("NORTH", kNorthUser, "changed-Pw3"), ERROR_SUCCESS);

    auto store = NewStore();
    m_prompt.PushOk(kNorthUser, "changed-Pw3");
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    // One question came from the first store and one from the second, which tried the remembered
    // password before asking and then replaced it with the answer.
    EXPECT_EQ(m_prompt.AskCount(), 2u);
    CPasswordInfo rec;
    ASSERT_TRUE(store->FindRecord("NORTH", rec));
    EXPECT_EQ(rec.UserData, "changed-Pw3");
    EXPECT_EQ(Plain(StoredPassword("NORTH")), "changed-Pw3");

    net->ClearCredentials("NORTH");
    net->RequireCredentials("NORTH", kNorthUser, kNorthPassword);
}

TEST_F(NetConnectTest, CancelAtTheFirstQuestionEndsAtOnce)
{
    auto store = NewStore();
    m_prompt.PushCancel();
    // S_FALSE passes a SUCCEEDED test, so callers have to compare with S_OK. What ended the
    // request is told by m_dwLastError: ERROR_SUCCESS after a cancel at the first question, the
    // network's error after refused attempts.
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_FALSE);
    EXPECT_EQ(m_prompt.AskCount(), 1u);
    // No attempt was made: an attempt without credentials would have failed.
    EXPECT_EQ(store->m_dwLastError, ERROR_SUCCESS);
    EXPECT_FALSE(CanOpen("\\\\NORTH\\North Laser"));
    EXPECT_EQ(store->RecordCount(), 0u);
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "UserName"));
}

TEST_F(NetConnectTest, EmptyUserNameCountsAsCancel)
{
    auto store = NewStore();
    m_prompt.PushOk("", kNorthPassword);
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_FALSE);
    EXPECT_EQ(store->m_dwLastError, ERROR_SUCCESS);
    // Marked beforehand to show that a cancelled question leaves the caller's user name as it was.
    std::string user = "x", password = "y";
    m_prompt.PushOk("", "pw");
    EXPECT_EQ(store->AskForPassword("\\\\NORTH", user, password), S_FALSE);
    EXPECT_EQ(user, "x");
}

TEST_F(NetConnectTest, ThreeFailedAttemptsEndTheRequestAndANewOneGetsThreeMore)
{
    auto store = NewStore();
    for (int i = 0; i < 3; ++i)
        m_prompt.PushOk(kNorthUser, "wrong-" + std::to_string(i));
    // A fourth answer is ready, so it is the store's own limit that stops the questions at three
    // and not an empty queue.
    m_prompt.PushOk(kNorthUser, "never asked for");
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_FALSE);
    EXPECT_EQ(m_prompt.AskCount(), 3u);
    // Asked again, the user is told the password before was refused.
    EXPECT_EQ(m_prompt.Refused(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(store->m_dwLastError, ERROR_LOGON_FAILURE);
    EXPECT_EQ(store->RecordCount(), 0u); // a blank record that never connected is dropped

    // A fresh prompt starts its count at zero and leaves the unused fourth answer behind. Two
    // wrong answers and then the right one succeed on the last attempt allowed, which shows that
    // the limit counts per request and not per store.
    CScriptedPrompt second;
    store->SetPasswordPrompt(&second);
    second.PushOk(kNorthUser, "wrong-a");
    second.PushOk(kNorthUser, "wrong-b");
    second.PushOk(kNorthUser, kNorthPassword);
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    EXPECT_EQ(second.AskCount(), 3u);
    CPasswordInfo rec;
    ASSERT_TRUE(store->FindRecord("NORTH", rec));
    EXPECT_EQ(rec.UserData, kNorthPassword);
}

// A refused request run again: the server's connection may be made without
// the right credentials, so the request itself decides.
TEST_F(NetConnectTest, ARefusedRequestDecidesWhetherTheCredentialsAreKept)
{
    // Access denied and logon failure count as refusals and lead to another question; other errors
    // end the request. In the second row the first run returns ERROR_ACCESS_DENIED, the user is
    // asked again, and the second run succeeds: two questions, and the record is kept. Credentials
    // are kept only in the rows that end in success.
    const struct {
        const char* what;
        std::vector<DWORD> results; // of each run of the request
        DWORD expected;
        size_t asked;
        bool remembered;
    } cases[] = {
        {"let through at once", {ERROR_SUCCESS}, ERROR_SUCCESS, 1, true},
        {"refused, then let through", {ERROR_ACCESS_DENIED, ERROR_SUCCESS}, ERROR_SUCCESS, 2, true},
        {"another failure ends it",
         {ERROR_INVALID_PRINTER_NAME},
         ERROR_INVALID_PRINTER_NAME,
         1,
         false},
        {"refused three times",
         {ERROR_LOGON_FAILURE, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
         ERROR_ACCESS_DENIED,
         3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the connection left by the row before, so that each row starts unconnected.
        TestNetwork()->Disconnect("NORTH");
        CScriptedPrompt prompt;
        // One answer more than the three attempts allowed, so the prompt cannot run dry before the
        // limit is reached.
        for (int i = 0; i < 4; ++i)
            prompt.PushOk(kNorthUser, kNorthPassword);
        CNetConnect store; // nothing loaded: every case starts unknown
        store.SetPasswordPrompt(&prompt);
        size_t runs = 0;
        // Hands out the row's results in order. The counter stops at the row's length, so one run
        // too many shows up through RPC_S_CALL_FAILED, which no row expects, and not through the
        // count.
        const DWORD e = store.ConnectAndRun("\\\\NORTH", [&] {
            return runs < c.results.size() ? c.results[runs++] : DWORD(RPC_S_CALL_FAILED);
        });
        EXPECT_EQ(e, c.expected);
        EXPECT_EQ(runs, c.results.size());
        EXPECT_EQ(prompt.AskCount(), c.asked);
        if (c.asked > 1) {
            EXPECT_TRUE(prompt.Refused().back()) << "asked again after a refusal";
        }
        CPasswordInfo rec;
        EXPECT_EQ(store.FindRecord("NORTH", rec), c.remembered);
    }

    // Cancelled: the request is not run again.
    CScriptedPrompt cancel;
    cancel.PushCancel();
    CNetConnect store;
    store.SetPasswordPrompt(&cancel);
    int runs = 0;
    // The question comes before the first run, so a cancel here means the request is not run even
    // once. The caller gets ERROR_CANCELLED, where Connect would return S_FALSE.
    EXPECT_EQ(store.ConnectAndRun("\\\\NORTH",
                                  [&] {
                                      ++runs;
                                      return DWORD(ERROR_SUCCESS);
                                  }),
              ERROR_CANCELLED);
    EXPECT_EQ(runs, 0);
}

TEST_F(NetConnectTest, ScrambledPasswordIsReadAndRewrittenProtected)
{
    // Builds the older scrambled form: a lead byte of 0xF7, then each password byte with its bits
    // inverted, so that 'A' (0x41) becomes 0xBE.
    std::string scrambled(1, static_cast<char>(0xF7));
    for (char c : std::string(kNorthPassword))
        scrambled += static_cast<char>(~static_cast<unsigned char>(c));
    Remember("NORTH", kNorthUser, scrambled, "\\\\NORTH");

    auto store = NewStore();
    CPasswordInfo rec;
    ASSERT_TRUE(store->FindRecord("NORTH", rec));
    EXPECT_EQ(rec.UserData, kNorthPassword);
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    EXPECT_EQ(m_prompt.AskCount(), 0u);
    EXPECT_EQ(StoredPassword("NORTH"), scrambled); // nothing remembered: no save yet

    store->SaveStore(TRUE);
    const std::string now = StoredPassword("NORTH");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the value begins with the prefix.
    EXPECT_EQ(now.rfind(presslet::settings::kProtectedPrefix, 0), 0u);
    EXPECT_EQ(Plain(now), kNorthPassword);
}

TEST_F(NetConnectTest, PlainOrDamagedStoredPasswordIsTakenAsItStands)
{
    Remember("NORTH", kNorthUser, kNorthPassword, "\\\\NORTH");
    // A password the store cannot undo does not cost the record: the load keeps it, and FindRecord
    // returns these same characters.
    Remember("SOUTH", kSouthUser, "pp1:AAAAbroken", "\\\\SOUTH");
    auto store = NewStore();
    CPasswordInfo rec;
    ASSERT_TRUE(store->FindRecord("NORTH", rec));
    EXPECT_EQ(rec.UserData, kNorthPassword);
    ASSERT_TRUE(store->FindRecord("SOUTH", rec));
    EXPECT_EQ(rec.UserData, "pp1:AAAAbroken");
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    store->SaveStore(TRUE);
    EXPECT_EQ(Plain(StoredPassword("NORTH")), kNorthPassword);
}

TEST_F(NetConnectTest, SavingThenConnectingAgainUsesThePlainPassword)
{
    auto store = NewStore();
    m_prompt.PushOk(kNorthUser, kNorthPassword);
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    // Saving protects the registry's copy only. Were the protected text left in the record in
    // memory, the next connection would send it as the password, be refused, and ask a second
    // time.
    store->SaveStore(TRUE);
    TestNetwork()->Disconnect("NORTH");
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    EXPECT_EQ(m_prompt.AskCount(), 1u);
    EXPECT_TRUE(CanOpen("\\\\NORTH\\North Laser"));
}

TEST_F(NetConnectTest, RecordOfOneServerIsNeverSentToAnother)
{
    auto net = TestNetwork();
    auto store = NewStore();
    m_prompt.PushOk(kNorthUser, kNorthPassword);
    // The record key is the last part of the name, so this record is filed under "laser", the same
    // key that \\SOUTH\laser looks up. Only the server in ResourceName keeps the two apart.
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH\\laser"), S_OK);
    // SOUTH would take NORTH's credentials too, so sending them would connect.
    ASSERT_EQ(net->RequireCredentials("SOUTH", kNorthUser, kNorthPassword), ERROR_SUCCESS);

    m_prompt.PushCancel();
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\SOUTH\\laser"), S_FALSE);
    EXPECT_EQ(m_prompt.Asked(), (std::vector<std::string>{"\\\\NORTH\\laser", "\\\\SOUTH\\laser"}));
    EXPECT_FALSE(CanOpen("\\\\SOUTH\\South Laser"));
    EXPECT_EQ(store->m_dwLastError, ERROR_SUCCESS);

    // Not even when the caller does not allow asking.
    EXPECT_EQ(store->Connect("\\\\SOUTH\\laser", 0, FALSE, TRUE, FALSE), S_FALSE);
    // The error tells this ending from the cancel above: there no attempt was made, here a blank
    // one was refused before the question.
    EXPECT_EQ(store->m_dwLastError, ERROR_LOGON_FAILURE);
    EXPECT_FALSE(CanOpen("\\\\SOUTH\\South Laser"));

    // The same server under another case of its name keeps its record.
    TestNetwork()->Disconnect("NORTH");
    EXPECT_EQ(ConnectAsTheProgramDoes(*store, "\\\\north\\laser"), S_OK);
    // The request that might not ask did so after its blank attempt failed; the
    // record was used for its own server without a question.
    EXPECT_EQ(m_prompt.AskCount(), 3u);

    // SOUTH accepts two pairs by now; clearing removes both, and its usual one is then put back.
    net->ClearCredentials("SOUTH");
    net->RequireCredentials("SOUTH", kSouthUser, kSouthPassword);
}

TEST_F(NetConnectTest, SharedRecordKeyFollowsTheServerLastAnswered)
{
    auto store = NewStore();
    m_prompt.PushOk(kNorthUser, kNorthPassword);
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH\\laser"), S_OK);
    m_prompt.PushOk(kSouthUser, kSouthPassword);
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\SOUTH\\laser"), S_OK);
    // Both names share the key "laser", so the second answer replaces the whole record, server and
    // user name included, and NORTH's password is no longer held.
    EXPECT_EQ(store->RecordCount(), 1u);
    CPasswordInfo rec;
    ASSERT_TRUE(store->FindRecord("laser", rec));
    EXPECT_EQ(rec.ResourceName, "\\\\SOUTH\\laser");
    EXPECT_EQ(rec.UserName, kSouthUser);
}

TEST_F(NetConnectTest, UntickedSavePasswordRemembersNothing)
{
    auto store = NewStore();
    // The last argument leaves the save box unticked: the connection is made all the same, but
    // neither memory nor registry keeps a record.
    m_prompt.PushOk(kNorthUser, kNorthPassword, FALSE);
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\NORTH"), S_OK);
    EXPECT_TRUE(CanOpen("\\\\NORTH\\North Laser"));
    EXPECT_EQ(store->RecordCount(), 0u);
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "UserName"));
    // A later save of other records does not carry it along either.
    m_prompt.PushOk(kSouthUser, kSouthPassword);
    ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\SOUTH"), S_OK);
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "UserData"));

    // A known record answered again with the box unticked stays as it was.
    Remember("OPEN", "old-user", "old-secret", "\\\\OPEN");
    auto next = NewStore();
    m_prompt.PushOk("new-user", "new-secret", FALSE);
    // The last flag forces the question although a record for OPEN was loaded; without it the
    // stored user would be tried first.
    ASSERT_EQ(next->Connect("\\\\OPEN", 0, TRUE, TRUE, TRUE), S_OK);
    CPasswordInfo rec;
    ASSERT_TRUE(next->FindRecord("OPEN", rec));
    EXPECT_EQ(rec.UserName, "old-user");
    // Still the plain text written above. A save would have turned it into the protected form, so
    // this also shows that no save took place.
    EXPECT_EQ(StoredPassword("OPEN"), "old-secret");
}

TEST_F(NetConnectTest, BlankRecordWithoutAskingStillNamesTheServer)
{
    auto store = NewStore();
    EXPECT_EQ(store->Connect("\\\\OPEN", 0, FALSE, TRUE, FALSE), S_OK);
    EXPECT_EQ(m_prompt.AskCount(), 0u);
    CPasswordInfo rec;
    // Even a record with no user name has to carry its server, since that name decides which
    // server the record may be used for.
    ASSERT_TRUE(store->FindRecord("OPEN", rec));
    EXPECT_EQ(rec.ResourceName, "\\\\OPEN");
    // Not remembered when the caller says so.
    EXPECT_EQ(store->Connect("\\\\OPEN\\open", 0, FALSE, FALSE, FALSE), S_OK);
    // The key comes from the printer part, "open", and the record kept above as "OPEN" does not
    // answer for it.
    EXPECT_FALSE(store->FindRecord("open", rec));
}

TEST_F(NetConnectTest, EmptyResourceIsShownAsThisComputer)
{
    auto store = NewStore();
    char computer[MAX_PATH] = {};
    DWORD cch = sizeof computer;
    ASSERT_TRUE(GetComputerNameA(computer, &cch));
    std::string user, password;
    m_prompt.PushOk("me", "pw");
    // Starts as FALSE so that the TRUE checked below must have come from the prompt. The argument
    // can be left out, as in the second call.
    BOOL bSave = FALSE;
    EXPECT_EQ(store->AskForPassword("", user, password, &bSave), S_OK);
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{std::string("\\\\") + computer});
    EXPECT_EQ(user, "me");
    EXPECT_EQ(password, "pw");
    EXPECT_EQ(bSave, TRUE);
    // A bare printer name is this computer's: the prompt names both.
    m_prompt.PushOk("me", "pw");
    EXPECT_EQ(store->AskForPassword("secret", user, password), S_OK);
    // On a computer named PC1, the empty name is shown as \\PC1 and "secret" as \\PC1\secret.
    EXPECT_EQ(m_prompt.Asked().back(), std::string("\\\\") + computer + "\\secret");
    EXPECT_FALSE(m_prompt.Refused().back());
}

TEST_F(NetConnectTest, RequestsFromSeveralThreadsAreSerialised)
{
    auto store = NewStore();
    // Only one answer is queued for four requests, so the test depends on the later ones waiting
    // until the first has stored its record.
    m_prompt.PushOk(kNorthUser, kNorthPassword);
    std::vector<std::thread> threads;
    // Each thread writes its own element, so the results need no lock, and they are read only
    // after the joins. Starting from E_FAIL exposes a request that never finished.
    std::vector<HRESULT> results(4, E_FAIL);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = ConnectAsTheProgramDoes(*store, "\\\\NORTH"); });
    for (auto& t : threads)
        t.join();
    for (HRESULT hr : results)
        EXPECT_EQ(hr, S_OK);
    // The first request asked and remembered; the others found its record.
    EXPECT_EQ(m_prompt.AskCount(), 1u);
}

TEST_F(NetConnectTest, LoadStoreKeepsRecordsAlreadyHeld)
{
    Remember("NORTH", kNorthUser, "from-disk", "\\\\NORTH");
    auto store = NewStore();
    m_prompt.PushOk(kSouthUser, kSouthPassword, FALSE);
    // A second load adds nothing twice and keeps the record in memory.
    EXPECT_EQ(store->LoadStore(nullptr), S_OK);
    EXPECT_EQ(store->RecordCount(), 1u);
    CNetConnect empty;
    EXPECT_EQ(empty.LoadStore(nullptr), S_OK);
    CNetConnect none;
    // A null name loads the usual key, which Remember has filled. A named key that does not exist
    // gives S_FALSE, not a failure code, and leaves the store without records.
    EXPECT_EQ(none.LoadStore("No Such Key"), S_FALSE);
    EXPECT_EQ(none.RecordCount(), 0u);
}

// A resource name with the two parts the store takes from it: the key its record is filed under
// and the server it belongs to.
struct NameCase {
    const char* name;
    const char* key;
    const char* server;
};

TEST(NetConnectNames, RecordKeyAndServer)
{
    // The key is what follows the last backslash, and the server is the first part after the
    // leading pair. A name without backslashes is both at once, and a trailing backslash leaves
    // the key empty but still names the server.
    const std::vector<NameCase> cases = {
        {"\\\\NORTH", "NORTH", "NORTH"}, {"\\\\NORTH\\laser", "laser", "NORTH"},
        {"plain", "plain", "plain"},     {"", "", ""},
        {"\\\\NORTH\\", "", "NORTH"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CNetConnect::RecordKey(c.name), c.key) << c.name;
        EXPECT_EQ(CNetConnect::ServerOf(c.name), c.server) << c.name;
    }
}

TEST_F(NetConnectTest, PasswordIsNeitherLoggedNorStoredInTheClear)
{
    // Without a working log the searches at the end would find nothing and prove nothing; the
    // marker written below is looked for there for the same reason.
    ASSERT_NE(TheCoolDebug().m_pfnvdprintf, nullptr) << "debug-log library not found";
    ScopedLogFile log;
    DebugLog("test marker");
    const std::string secret = "Zq7-unique-secret";
    auto net = TestNetwork();
    ASSERT_EQ(net->RequireCredentials("OPEN", "olga", secret), ERROR_SUCCESS);

    // An older scrambled record of another server must go too.
    std::string scrambled(1, static_cast<char>(0xF7));
    for (char c : std::string(kSouthPassword))
        scrambled += static_cast<char>(~static_cast<unsigned char>(c));
    Remember("SOUTH", kSouthUser, scrambled, "\\\\SOUTH");
    {
        auto store = NewStore();
        // The wrong password contains the right one, so a single search for the secret would also
        // find a refused password that had been logged or stored.
        m_prompt.PushOk("olga", "not-" + secret);
        m_prompt.PushOk("olga", secret);
        ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\OPEN"), S_OK);
        // No answer is left in the queue, so this connection has to use the scrambled record. The
        // save that follows rewrites it in protected form.
        ASSERT_EQ(ConnectAsTheProgramDoes(*store, "\\\\SOUTH"), S_OK);
        store->SaveStore(TRUE);
    }
    // Closing the databases folds the write-ahead log back into them.
    presslet::win32::ResetRegistry();
    const std::string bytes = m_reg.AllBytes();
    // The key name and the user name are expected in readable form, which proves that the searches
    // after them look through the right bytes.
    ASSERT_NE(bytes.find("Cached Resources"), std::string::npos) << "store not found";
    ASSERT_NE(bytes.find("olga"), std::string::npos);
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(bytes.find(kSouthPassword), std::string::npos);
    // The lead byte is left out so that the inverted password bytes are found whatever stands
    // before them.
    EXPECT_EQ(bytes.find(scrambled.substr(1)), std::string::npos);

    const std::string text = log.Contents();
    EXPECT_NE(text.find("test marker"), std::string::npos);
    EXPECT_EQ(text.find(secret), std::string::npos);
    EXPECT_EQ(text.find(kSouthPassword), std::string::npos);

    // Earlier tests connect to OPEN without credentials, so the requirement added here is taken
    // away again.
    net->ClearCredentials("OPEN");
}

} // namespace
