// SPDX-License-Identifier: Apache-2.0
// The connection and credential store: connects to servers with remembered
// or asked credentials and remembers them under "Cached Resources", the
// passwords encrypted. With a keyring set, the passwords go to the desktop's
// keyring as well and are read from it first; the encrypted copies stay, for
// runs without a keyring and for older programs.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "net/Keyring.h"
#include "net/PasswordInfo.h"
#include "net/PasswordPrompt.h"
#include "settings/Persist.h"

constexpr const char* kCachedResourcesKey = "Cached Resources";
constexpr int kMaxConnectAttempts = 3;
// Under "Cached Resources": 1 once every remembered password was copied
// into the keyring, which is done once.
constexpr const char* kKeyringCopiedValue = "KeyringCopied";

class CNetConnect : public CPersistReg
{
public:
    CNetConnect();
    CNetConnect(const CNetConnect&) = delete;
    CNetConnect& operator=(const CNetConnect&) = delete;

    HRESULT DescribeFields() override;

    virtual HRESULT LoadStore(LPCSTR pszSubKey);
    virtual HRESULT SaveStore(BOOL bClearDirty);
    // 0 when connected, 1 when not.
    virtual HRESULT Connect(LPCSTR pszResourceName, DWORD dwResourceType, BOOL bAskIfUnknown,
                            BOOL bRemember, BOOL bForceAsk);
    // A request the server refused for who we are, run again with the
    // resource's credentials: remembered ones first, else asked. Each
    // attempt connects and runs the request; one it refuses again asks
    // again (three attempts in all). The credentials are remembered once the
    // request went through. Returns the request's last result, the
    // connection's error when no connection was made, or ERROR_CANCELLED
    // when the question was cancelled.
    DWORD ConnectAndRun(LPCSTR pszResourceName, const std::function<DWORD()>& request);
    // 0 when the user answered with OK and a user name, else 1. pbSave, when
    // given, receives the state of the "Save Password" box.
    virtual HRESULT AskForPassword(LPCSTR pszResourceName, std::string& sUserName,
                                   std::string& sPassword, BOOL* pbSave = nullptr);
    virtual ~CNetConnect();

    // The prompt used by AskForPassword; the store does not own it. With none
    // set (null) the password dialog asks.
    void SetPasswordPrompt(IPasswordPrompt* pPrompt);
    IPasswordPrompt* PasswordPrompt() const { return m_pPrompt.load(); }

    // The keyring behind the encrypted store (DefaultKeyring() to begin
    // with); null keeps the encrypted store alone. The store does not own
    // it. Set it before LoadStore.
    void SetKeyring(presslet::net::IKeyring* pKeyring);
    // Called once, on the thread that met it, the first time no keyring
    // answered and the encrypted store stood in for it, with the note to
    // show.
    void SetKeyringFallbackNotice(std::function<void(const std::string&)> fnNotice);

    // The text after the last backslash of a resource name, or the name.
    static std::string RecordKey(const std::string& sResourceName);
    // The server a resource name belongs to: "\\server\share" gives "server".
    static std::string ServerOf(const std::string& sResourceName);

    // Copy of a remembered record, for inspection; false when none.
    bool FindRecord(const std::string& sKey, CPasswordInfo& out) const;
    std::size_t RecordCount() const;

    DWORD m_dwLastError = 0;

private:
    using RecordMap = std::map<std::string, std::unique_ptr<CPasswordInfo>>;

    void LockForRequest();
    // One request of at most three attempts (request, when given, runs after
    // each connection made); ERROR_CANCELLED when a question was cancelled.
    DWORD Attempts(LPCSTR pszResourceName, DWORD dwResourceType, BOOL bAskIfUnknown, BOOL bRemember,
                   BOOL bForceAsk, const std::function<DWORD()>* pRequest);
    IPasswordPrompt& Prompt() const;
    // With the lock held. The keyring's passwords in place of the encrypted
    // ones; the one-time copy first when it is not done yet.
    void ReadKeyring(const std::string& sBasePath);
    // With the lock held. Every remembered password into the keyring; once
    // all went in, the copy counts as done.
    void WriteKeyring(const std::string& sBasePath);
    // With the lock held. No keyring answered: the encrypted store alone
    // serves the rest of the run, and the note is given once.
    void KeyringDidNotAnswer();
    bool KeyringInUse() const { return m_pKeyring != nullptr && !m_bKeyringSilent; }

    RecordMap m_records;
    presslet::net::IKeyring* m_pKeyring = nullptr;
    bool m_bKeyringSilent = false;
    bool m_bFallbackNoted = false;
    std::function<void(const std::string&)> m_fnFallbackNotice;
    mutable std::recursive_timed_mutex m_cs;
    std::atomic<IPasswordPrompt*> m_pPrompt{nullptr};
    // Set while Connect asks again after the server refused what it sent.
    bool m_bAskingAfterRefusal = false;
};
