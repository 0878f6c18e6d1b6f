/*
 * Binds the settings members to named registry values under the current user's key, with the base
 * class doing the reading and writing.
 */
#include "settings/UISettings.h"

CTolvUISettings::CTolvUISettings()
{
    // Must come before Load, because the base starts with HKEY_LOCAL_MACHINE and an empty path.
    SetRoot(HKEY_CURRENT_USER, kUISettingsKey);
    Load(nullptr);
}

CTolvUISettings::~CTolvUISettings()
{
    Save(nullptr, TRUE);
}

HRESULT CTolvUISettings::DescribeFields()
{
    AddField(REG_DWORD, &crPrinterError, sizeof crPrinterError, 0, "crPrinterError");
    AddField(REG_DWORD, &crPrinterDocMax, sizeof crPrinterDocMax, 0, "crPrinterDocMax");
    AddField(REG_DWORD, &crFolderDocMax, sizeof crFolderDocMax, 0, "crFolderDocMax");
    AddField(REG_DWORD, &nFolderDocMax, sizeof nFolderDocMax, 0, "nFolderDocMax");
    AddField(REG_DWORD, &nPrinterDocMax, sizeof nPrinterDocMax, 0, "nPrinterDocMax");
    AddField(REG_DWORD, &bEnableErrorTrapping, sizeof bEnableErrorTrapping, 0,
             "bEnableErrorTrapping");
    // The size is zero because the text type works through the std::string itself.
    AddField(PERSIST_TEXT, &sCurrentFilter, 0, 0, "sCurrentFilter");
    AddField(REG_DWORD, &bFilterIsGroup, sizeof bFilterIsGroup, 0, "bFilterIsGroup");
    AddField(PERSIST_TEXT, &sdErudidURL, 0, 0, "sdErudidURL");
    return S_OK;
}
