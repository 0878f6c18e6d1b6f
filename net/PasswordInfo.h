// SPDX-License-Identifier: Apache-2.0
// One remembered credential: the user name and password given for a
// resource. The password is kept plain in memory and protected in the
// registry.
#pragma once

#include <string>

#include "settings/Persist.h"

class CPasswordInfo : public CPersistReg
{
public:
    CPasswordInfo();
    CPasswordInfo(const CPasswordInfo& other);
    CPasswordInfo& operator=(const CPasswordInfo& other);

    HRESULT DescribeFields() override;

    // Loads the four fields from the sub-key and turns the stored password
    // into the plain one.
    virtual HRESULT LoadRecord(LPCSTR pszSubKey);
    // Saves the fields with the password in its stored form; the record in
    // memory stays as it is.
    virtual HRESULT SaveRecord(LPCSTR pszSubKey, BOOL bClearDirty);
    // Plain password to its stored form (an empty password stays empty).
    // Fails, leaving the text empty, when it cannot be protected.
    virtual HRESULT ProtectPassword(std::string& sText);
    // Stored form to the plain password: the protected form, the 0xF7
    // scrambled form, or else the text as it stands.
    virtual HRESULT UnprotectPassword(std::string& sText);
    virtual ~CPasswordInfo();

    std::string UserName;
    std::string UserData;
    std::string ResourceName;
    DWORD ResourceType = 0;
};
