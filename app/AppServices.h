// SPDX-License-Identifier: Apache-2.0
// What the document needs of the application object: the error-trapping
// option, the place to remember the current filter, and the connection
// store. The application registers itself here; without one the document
// runs on defaults (error trapping on, nothing remembered, no connecting).
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class IAppServices
{
public:
    virtual ~IAppServices() = default;
    virtual BOOL GetErrorTrapping() = 0;
    virtual void StoreCurrentFilter(const std::string& sName, BOOL bIsGroup) = 0;
    // 0 when connected to the resource (asking for credentials when none
    // are remembered), 1 otherwise.
    virtual DWORD ConnectResource(const std::string& sResource) = 0;
};

// Returns the previous services. The caller keeps ownership.
IAppServices* SetAppServices(IAppServices* pServices);

BOOL TolvErrorTrappingSetting();
void TolvStoreFilterSetting(const std::string& sName, BOOL bIsGroup);
DWORD TolvConnect(const std::string& sResource);
