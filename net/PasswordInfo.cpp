// SPDX-License-Identifier: Apache-2.0
#include "net/PasswordInfo.h"

#include "settings/DataProtection.h"

using presslet::settings::WipeSecret;

namespace {
constexpr unsigned char kScrambledMark = 0xF7;
}

CPasswordInfo::CPasswordInfo()
{
    SetRoot(HKEY_LOCAL_MACHINE, nullptr);
}

CPasswordInfo::CPasswordInfo(const CPasswordInfo& other)
    : CPersistReg(other), UserName(other.UserName), UserData(other.UserData),
      ResourceName(other.ResourceName), ResourceType(other.ResourceType)
{
}

CPasswordInfo& CPasswordInfo::operator=(const CPasswordInfo& other)
{
    if (this != &other) {
        CPersistReg::operator=(other);
        UserName = other.UserName;
        // Wiped before the assignment, which may free the old buffer with the password still in
        // it.
        WipeSecret(UserData);
        UserData = other.UserData;
        ResourceName = other.ResourceName;
        ResourceType = other.ResourceType;
    }
    return *this;
}

CPasswordInfo::~CPasswordInfo()
{
    WipeSecret(UserData);
}

HRESULT CPasswordInfo::DescribeFields()
{
    AddField(PERSIST_TEXT, &UserName, 0, 0, "UserName");
    AddField(PERSIST_TEXT, &UserData, 0, 1, "UserData");
    AddField(PERSIST_TEXT, &ResourceName, 0, 2, "ResourceName");
    AddField(REG_DWORD, &ResourceType, sizeof ResourceType, 3, "ResourceType");
    return S_OK;
}

HRESULT CPasswordInfo::LoadRecord(LPCSTR pszSubKey)
{
    const HRESULT hr = Load(pszSubKey);
    UnprotectPassword(UserData);
    return hr;
}

HRESULT CPasswordInfo::SaveRecord(LPCSTR pszSubKey, BOOL bClearDirty)
{
    std::string plain;
    // The field table points at UserData itself, so the stored form has to stand there during
    // Save; the swaps then put the plain password back whatever Save returns.
    plain.swap(UserData);
    std::string stored = plain;
    // A password that cannot be protected is not written at all.
    ProtectPassword(stored);
    UserData.swap(stored);
    const HRESULT hr = Save(pszSubKey, bClearDirty);
    UserData.swap(plain);
    WipeSecret(plain);
    WipeSecret(stored);
    return hr;
}

HRESULT CPasswordInfo::ProtectPassword(std::string& sText)
{
    if (sText.empty())
        return S_OK;
    std::string stored;
    const bool ok = presslet::settings::ProtectData(sText, stored);
    // Wiped before the result is checked, so after a failure SaveRecord has an empty text to
    // write, not the plain password.
    WipeSecret(sText);
    if (!ok)
        return E_FAIL;
    sText.swap(stored);
    return S_OK;
}

HRESULT CPasswordInfo::UnprotectPassword(std::string& sText)
{
    if (sText.empty())
        return S_OK;
    std::string plain;
    // The protected form is tried first; the mark byte is looked at only when that fails.
    if (presslet::settings::UnprotectData(sText, plain)) {
        WipeSecret(sText);
        sText.swap(plain);
        return S_OK;
    }
    if (static_cast<unsigned char>(sText[0]) == kScrambledMark) {
        // Skips the mark and inverts each byte: F7 BE BD becomes "AB".
        for (std::size_t i = 1; i < sText.size(); ++i)
            plain += static_cast<char>(~static_cast<unsigned char>(sText[i]));
        WipeSecret(sText);
        sText.swap(plain);
        return S_OK;
    }
    // Neither form: the text is the password as it stands.
    return S_FALSE;
}
