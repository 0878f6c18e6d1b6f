// SPDX-License-Identifier: Apache-2.0
#include "net/NetConnect.h"

#include <chrono>
#include <thread>

#include "net/AskForPasswordDlg.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Mpr.h"
#include "platform/win32/Registry.h"
#include "settings/DataProtection.h"

using presslet::net::KeyringResult;
using presslet::settings::WipeSecret;

namespace {

constexpr DWORD kMaxSubKeyName = 260;

// Folds A to Z only, so the result does not depend on the locale: 'Q' becomes 'q', while bytes
// outside ASCII must match exactly.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameServerName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// The credentials one request works with; a copy, so that the map changes
// only when the request ends by remembering.
struct Attempt {
    std::string sUserName;
    std::string sPassword;
    std::string sResourceName;
    DWORD dwResourceType = 0;
    // Runs on every way out of Connect, so this plain copy of the password is wiped after a cancel
    // or a failure too.
    ~Attempt() { WipeSecret(sPassword); }
};

// Connects without a local device name, and with flags 0 so that Windows does not restore the
// connection at the next logon. The attempt's dwResourceType is not passed on; it matters only to
// the saved record.
DWORD AddConnection(const Attempt& a)
{
    NETRESOURCEA nr{};
    nr.dwScope = RESOURCE_GLOBALNET;
    nr.dwType = RESOURCETYPE_ANY;
    nr.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    nr.dwUsage = RESOURCEUSAGE_CONTAINER;
    std::string remote = a.sResourceName;
    nr.lpRemoteName = remote.data();
    return WNetAddConnection2A(&nr, a.sPassword.c_str(), a.sUserName.c_str(), 0);
}

// A record's entry in the keyring is named after the resource it was
// given for, so that a keyring manager shows what it belongs to.
std::string KeyringKeyOf(const std::string& sRecordKey, const CPasswordInfo& record)
{
    return record.ResourceName.empty() ? sRecordKey : record.ResourceName;
}

bool KeyringCopyDone(HKEY hRoot, const std::string& sBasePath)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, sBasePath.c_str(), 0, KEY_READ, &hKey) !=
        static_cast<LONG>(ERROR_SUCCESS))
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD cb = sizeof value;
    const bool done =
        RegQueryValueExA(hKey, kKeyringCopiedValue, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &cb) == static_cast<LONG>(ERROR_SUCCESS) &&
        type == REG_DWORD && value == 1;
    RegCloseKey(hKey);
    return done;
}

void MarkKeyringCopyDone(HKEY hRoot, const std::string& sBasePath)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(hRoot, sBasePath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey,
                        nullptr) != static_cast<LONG>(ERROR_SUCCESS))
        return;
    const DWORD value = 1;
    RegSetValueExA(hKey, kKeyringCopiedValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(hKey);
}

} // namespace

CNetConnect::CNetConnect() : m_pKeyring(presslet::net::DefaultKeyring())
{
    SetRoot(HKEY_LOCAL_MACHINE, nullptr);
}

void CNetConnect::SetKeyring(presslet::net::IKeyring* pKeyring)
{
    std::lock_guard<std::recursive_timed_mutex> guard(m_cs);
    m_pKeyring = pKeyring;
    m_bKeyringSilent = false;
}

void CNetConnect::SetKeyringFallbackNotice(std::function<void(const std::string&)> fnNotice)
{
    std::lock_guard<std::recursive_timed_mutex> guard(m_cs);
    m_fnFallbackNotice = std::move(fnNotice);
}

void CNetConnect::KeyringDidNotAnswer()
{
    // Asking again would only make every later request wait as long.
    m_bKeyringSilent = true;
    if (m_bFallbackNoted)
        return;
    m_bFallbackNoted = true;
    if (m_fnFallbackNotice)
        m_fnFallbackNotice(presslet::net::KeyringFallbackNote());
}

void CNetConnect::ReadKeyring(const std::string& sBasePath)
{
    if (!KeyringInUse())
        return;
    if (!KeyringCopyDone(m_hRoot, sBasePath)) {
        // What the store held before there was a keyring goes there once;
        // the encrypted copies stay.
        WriteKeyring(sBasePath);
        return;
    }
    for (auto& [key, record] : m_records) {
        std::string secret;
        const KeyringResult r = m_pKeyring->Read(KeyringKeyOf(key, *record), secret);
        if (r == KeyringResult::kNoKeyring) {
            KeyringDidNotAnswer();
            return;
        }
        // An entry the keyring lacks keeps the encrypted store's password.
        if (r == KeyringResult::kOk && !secret.empty())
            record->UserData.swap(secret);
        WipeSecret(secret);
    }
}

void CNetConnect::WriteKeyring(const std::string& sBasePath)
{
    if (!KeyringInUse())
        return;
    // Done only once the keyring took every one: with nothing to copy it
    // was never asked, and what a run without it saves is copied later.
    bool bAll = true;
    bool bAny = false;
    for (const auto& [key, record] : m_records) {
        if (record->UserData.empty())
            continue;
        const KeyringResult r = m_pKeyring->Write(KeyringKeyOf(key, *record), record->UserData);
        if (r == KeyringResult::kNoKeyring) {
            KeyringDidNotAnswer();
            return;
        }
        bAny = true;
        bAll = bAll && r == KeyringResult::kOk;
    }
    if (bAny && bAll && !KeyringCopyDone(m_hRoot, sBasePath))
        MarkKeyringCopyDone(m_hRoot, sBasePath);
}

CNetConnect::~CNetConnect() = default;

HRESULT CNetConnect::DescribeFields()
{
    return S_OK;
}

void CNetConnect::SetPasswordPrompt(IPasswordPrompt* pPrompt)
{
    m_pPrompt.store(pPrompt);
}

std::string CNetConnect::RecordKey(const std::string& sResourceName)
{
    // "\\srv\laser" gives "laser", "\\srv" gives "srv", and a name ending in a backslash gives an
    // empty key, which Connect refuses to store under.
    const std::size_t slash = sResourceName.rfind('\\');
    return slash == std::string::npos ? sResourceName : sResourceName.substr(slash + 1);
}

std::string CNetConnect::ServerOf(const std::string& sResourceName)
{
    std::size_t start = 0;
    while (start < sResourceName.size() && sResourceName[start] == '\\')
        ++start;
    // For "\\srv\laser" start is 2 and end is 5, so three characters are taken. A name without
    // backslashes comes back whole and so counts as its own server.
    const std::size_t end = sResourceName.find('\\', start);
    return sResourceName.substr(start, end == std::string::npos ? end : end - start);
}

bool CNetConnect::FindRecord(const std::string& sKey, CPasswordInfo& out) const
{
    std::lock_guard<std::recursive_timed_mutex> guard(m_cs);
    auto it = m_records.find(sKey);
    if (it == m_records.end())
        return false;
    out = *it->second;
    return true;
}

std::size_t CNetConnect::RecordCount() const
{
    std::lock_guard<std::recursive_timed_mutex> guard(m_cs);
    return m_records.size();
}

HRESULT CNetConnect::LoadStore(LPCSTR pszSubKey)
{
    std::lock_guard<std::recursive_timed_mutex> guard(m_cs);
    const std::string base = pszSubKey ? pszSubKey : kCachedResourcesKey;
    const std::string basePath = JoinKeyPath(base.c_str());
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(m_hRoot, basePath.c_str(), 0, KEY_READ, &hKey) ==
        static_cast<LONG>(ERROR_SUCCESS)) {
        for (DWORD i = 0;; ++i) {
            char name[kMaxSubKeyName + 1];
            DWORD cch = sizeof name;
            if (RegEnumKeyExA(hKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr) !=
                static_cast<LONG>(ERROR_SUCCESS))
                break;
            auto record = std::make_unique<CPasswordInfo>();
            record->LoadRecord((basePath + "\\" + name).c_str());
            // Records already held stay as they are.
            m_records.emplace(std::string(name, cch), std::move(record));
        }
        RegCloseKey(hKey);
    }
    ReadKeyring(basePath);
    return Load(base.c_str());
}

HRESULT CNetConnect::SaveStore(BOOL bClearDirty)
{
    std::lock_guard<std::recursive_timed_mutex> guard(m_cs);
    for (auto& [key, record] : m_records) {
        const std::string sub = JoinKeyPath(kCachedResourcesKey) + "\\" + key + "\\";
        record->SaveRecord(sub.c_str(), bClearDirty);
    }
    Save(kCachedResourcesKey, bClearDirty);
    WriteKeyring(JoinKeyPath(kCachedResourcesKey));
    return S_OK;
}

HRESULT CNetConnect::AskForPassword(LPCSTR pszResourceName, std::string& sUserName,
                                    std::string& sPassword, BOOL* pbSave)
{
    // Only the request's text gets the computer name: on PC1, "Laser" is shown as "\\PC1\Laser"
    // and an empty name as "\\PC1". Should the computer name be unavailable, the bare name is
    // shown.
    CPasswordRequest request;
    request.sResource = pszResourceName ? pszResourceName : "";
    request.bRefused = m_bAskingAfterRefusal;
    // A bare printer name is one of this computer's: the prompt names the
    // server as well as the printer.
    if (request.sResource.compare(0, 2, "\\\\") != 0) {
        char computer[MAX_PATH] = {};
        DWORD cch = sizeof computer;
        if (GetComputerNameA(computer, &cch))
            request.sResource = std::string("\\\\") + computer +
                                (request.sResource.empty() ? "" : "\\" + request.sResource);
    }
    // OK with an empty user name counts as a cancel. The caller's strings and pbSave are written
    // only after this check, so they keep their values when S_FALSE is returned.
    if (!Prompt().Ask(request) || request.sUserName.empty()) {
        WipeSecret(request.sPassword);
        return S_FALSE;
    }
    sUserName = request.sUserName;
    WipeSecret(sPassword);
    sPassword.swap(request.sPassword);
    if (pbSave)
        *pbSave = request.bSavePassword;
    return S_OK;
}

IPasswordPrompt& CNetConnect::Prompt() const
{
    // The pointer is loaded once, so a concurrent SetPasswordPrompt cannot turn it null between
    // the test and the use. Whoever set the prompt must keep it alive while a request may still
    // use it.
    IPasswordPrompt* prompt = m_pPrompt.load();
    return prompt ? *prompt : DialogPasswordPrompt();
}

// Returns with m_cs held; Connect hands that lock to a guard with adopt_lock, which releases it. A
// thread that already owns m_cs gets it again at once, as the mutex is recursive.
void CNetConnect::LockForRequest()
{
    // A request waits for the one before it to end; a user-interface thread
    // keeps serving that one's dialog meanwhile. A plain try_lock keeps the
    // thread sanitizer able to follow the lock (it cannot see timed locks).
    while (!m_cs.try_lock()) {
        Prompt().WaitingForTurn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

HRESULT CNetConnect::Connect(LPCSTR pszResourceName, DWORD dwResourceType, BOOL bAskIfUnknown,
                             BOOL bRemember, BOOL bForceAsk)
{
    return Attempts(pszResourceName, dwResourceType, bAskIfUnknown, bRemember, bForceAsk,
                    nullptr) == ERROR_SUCCESS
               ? S_OK
               : S_FALSE;
}

DWORD CNetConnect::ConnectAndRun(LPCSTR pszResourceName, const std::function<DWORD()>& request)
{
    return Attempts(pszResourceName, 0, TRUE, TRUE, FALSE, &request);
}

DWORD CNetConnect::Attempts(LPCSTR pszResourceName, DWORD dwResourceType, BOOL bAskIfUnknown,
                            BOOL bRemember, BOOL bForceAsk, const std::function<DWORD()>* pRequest)
{
    LockForRequest();
    std::lock_guard<std::recursive_timed_mutex> guard(m_cs, std::adopt_lock);

    m_dwLastError = 0;
    const std::string name = pszResourceName ? pszResourceName : "";
    const std::string key = RecordKey(name);
    auto it = m_records.find(key);
    // Two resources whose names end alike share a record key; a record is
    // only ever offered to the server it was given for.
    const bool bKnown =
        it != m_records.end() && SameServerName(ServerOf(it->second->ResourceName), ServerOf(name));

    Attempt a;
    if (bKnown) {
        a.sUserName = it->second->UserName;
        a.sPassword = it->second->UserData;
        a.sResourceName = it->second->ResourceName;
        a.dwResourceType = it->second->ResourceType;
    } else {
        // A blank record still names the resource it is used for.
        a.sResourceName = name;
        a.dwResourceType = dwResourceType;
    }

    bool bAsked = false;
    BOOL bSave = TRUE;
    for (int attempt = 1; attempt <= kMaxConnectAttempts; ++attempt) {
        if (bForceAsk || (bAskIfUnknown && !bKnown)) {
            std::string user, password;
            // After a refusal the prompt says so before asking again.
            m_bAskingAfterRefusal = attempt > 1 && (m_dwLastError == ERROR_LOGON_FAILURE ||
                                                    m_dwLastError == ERROR_ACCESS_DENIED);
            const HRESULT asked = AskForPassword(pszResourceName, user, password, &bSave);
            m_bAskingAfterRefusal = false;
            if (asked != S_OK)
                return ERROR_CANCELLED;
            a.sResourceName = name;
            a.dwResourceType = dwResourceType;
            a.sUserName = user;
            WipeSecret(a.sPassword);
            a.sPassword.swap(password);
            bAsked = true;
        }
        m_dwLastError = AddConnection(a);
        // The request itself tells whether the server lets these
        // credentials through: a connection alone may be made without them.
        if (m_dwLastError == ERROR_SUCCESS && pRequest != nullptr) {
            m_dwLastError = (*pRequest)();
            if (m_dwLastError != ERROR_SUCCESS && m_dwLastError != ERROR_ACCESS_DENIED &&
                m_dwLastError != ERROR_LOGON_FAILURE)
                return m_dwLastError; // let through, and failed for another reason
        }
        if (m_dwLastError == ERROR_SUCCESS) {
            // Keep only what the user allowed, and never under an empty key.
            if (bRemember && bSave && (!bKnown || bAsked) && !key.empty()) {
                auto& slot = m_records[key];
                if (!slot)
                    slot = std::make_unique<CPasswordInfo>();
                slot->UserName = a.sUserName;
                slot->UserData = a.sPassword;
                slot->ResourceName = a.sResourceName;
                slot->ResourceType = a.dwResourceType;
                SaveStore(TRUE);
            }
            return ERROR_SUCCESS;
        }
        bForceAsk = TRUE;
    }
    return m_dwLastError;
}
