// SPDX-License-Identifier: Apache-2.0
#include "app/AppServices.h"

#include <atomic>

namespace {
// Forwards three calls to the one registered services object, held in an atomic pointer; with none
// registered each has its own fallback.
std::atomic<IAppServices*> g_pServices{nullptr};
}

IAppServices* SetAppServices(IAppServices* pServices)
{
    return g_pServices.exchange(pServices);
}

BOOL TolvErrorTrappingSetting()
{
    // Loaded once, so the test and the call use the same pointer.
    IAppServices* p = g_pServices.load();
    return p != nullptr ? p->GetErrorTrapping() : TRUE;
}

void TolvStoreFilterSetting(const std::string& sName, BOOL bIsGroup)
{
    if (IAppServices* p = g_pServices.load())
        p->StoreCurrentFilter(sName, bIsGroup);
}

DWORD TolvConnect(const std::string& sResource)
{
    IAppServices* p = g_pServices.load();
    return p != nullptr ? p->ConnectResource(sResource) : 1;
}
