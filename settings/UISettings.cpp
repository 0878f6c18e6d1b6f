// SPDX-License-Identifier: Apache-2.0
#include "settings/UISettings.h"

// Keeps the user's settings in step with the registry: construction loads them over the member
// defaults, destruction writes them back, and DescribeFields supplies the table that both
// directions use. After loading, the stored update address is tested here against the known pages,
// and one that merely names a build is replaced by the current default.
bool IsBuiltInUpdateAddress(const std::string& sAddress, const std::vector<std::string>& pages)
{
    const std::string query = "?version=";
    for (const std::string& page : pages) {
        const std::string head = page + query;
        // At least one character must follow the query, so an address that ends in "?version="
        // does not match.
        if (sAddress.size() <= head.size() || sAddress.compare(0, head.size(), head) != 0)
            continue;
        bool bVersion = true;
        for (std::size_t i = head.size(); i < sAddress.size() && bVersion; ++i) {
            const char c = sAddress[i];
            // "1.2-rc1" passes, while "1.2&x=1" stops at the '&' and the address is kept as the
            // user's own.
            bVersion = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '.' || c == '-' || c == '+' || c == '~';
        }
        if (bVersion)
            return true;
    }
    return false;
}

CTolvUISettings::CTolvUISettings()
{
    // The root and path must be set before Load, since the base starts at HKEY_LOCAL_MACHINE with
    // an empty path.
    SetRoot(HKEY_CURRENT_USER, kUISettingsKey);
    Load(nullptr);
    std::vector<std::string> pages = {presslet::identity::kUpdatePage};
    for (const char* pszPage : presslet::identity::kFormerUpdatePages)
        pages.emplace_back(pszPage);
    if (IsBuiltInUpdateAddress(sdErudidURL, pages))
        sdErudidURL = kDefaultErudidURL;
}

CTolvUISettings::~CTolvUISettings()
{
    // Saving has to happen in this destructor: in the base's, the members would be gone and
    // DescribeFields would no longer reach this class.
    Save(nullptr, TRUE);
}

HRESULT CTolvUISettings::DescribeFields()
{
    // The quoted names are the registry value names, so renaming one abandons what users have
    // stored under it. Text fields pass size 0 because their size is never read.
    AddField(REG_DWORD, &crPrinterError, sizeof crPrinterError, 0, "crPrinterError");
    AddField(REG_DWORD, &crPrinterDocMax, sizeof crPrinterDocMax, 0, "crPrinterDocMax");
    AddField(REG_DWORD, &crFolderDocMax, sizeof crFolderDocMax, 0, "crFolderDocMax");
    AddField(REG_DWORD, &nFolderDocMax, sizeof nFolderDocMax, 0, "nFolderDocMax");
    AddField(REG_DWORD, &nPrinterDocMax, sizeof nPrinterDocMax, 0, "nPrinterDocMax");
    AddField(REG_DWORD, &bEnableErrorTrapping, sizeof bEnableErrorTrapping, 0,
             "bEnableErrorTrapping");
    AddField(PERSIST_TEXT, &sCurrentFilter, 0, 0, "sCurrentFilter");
    AddField(REG_DWORD, &bFilterIsGroup, sizeof bFilterIsGroup, 0, "bFilterIsGroup");
    AddField(PERSIST_TEXT, &sdErudidURL, 0, 0, "sdErudidURL");
    AddField(REG_DWORD, &bAlertPrinterErrors, sizeof bAlertPrinterErrors, 0, "bAlertPrinterErrors");
    AddField(REG_DWORD, &bAlertTonerLow, sizeof bAlertTonerLow, 0, "bAlertTonerLow");
    AddField(REG_DWORD, &bAlertJobWaiting, sizeof bAlertJobWaiting, 0, "bAlertJobWaiting");
    AddField(REG_DWORD, &nAlertJobWaitMinutes, sizeof nAlertJobWaitMinutes, 0,
             "nAlertJobWaitMinutes");
    AddField(REG_DWORD, &bAlertServerDown, sizeof bAlertServerDown, 0, "bAlertServerDown");
    AddField(REG_DWORD, &nAlertQuietSeconds, sizeof nAlertQuietSeconds, 0, "nAlertQuietSeconds");
    AddField(PERSIST_TEXT, &sAlertProgram, 0, 0, "sAlertProgram");
    return S_OK;
}
