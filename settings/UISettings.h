// SPDX-License-Identifier: Apache-2.0
// The program's user settings, kept under the user's "UI Settings" key:
// loaded when the object is made, written back when it ends.
#pragma once

#include <string>
#include <vector>

#include "resources/Identity.h"
#include "settings/Persist.h"

using COLORREF = DWORD;

constexpr const char* kUISettingsKey = "Software\\Vellomar Software\\Presslet\\UI Settings";
constexpr const char* kDefaultErudidURL = presslet::identity::kDefaultUpdateAddress;

// Whether sAddress is the default update address of some build: one of
// pages followed by "?version=" and a version. Such a stored address was
// never chosen by the user, so it follows the default of this build.
bool IsBuiltInUpdateAddress(const std::string& sAddress, const std::vector<std::string>& pages);

class CTolvUISettings : public CPersistReg
{
public:
    CTolvUISettings();
    CTolvUISettings(const CTolvUISettings&) = delete;
    CTolvUISettings& operator=(const CTolvUISettings&) = delete;
    virtual ~CTolvUISettings();

    HRESULT DescribeFields() override;

    COLORREF crPrinterError = 0x000000FF;
    COLORREF crPrinterDocMax = 0x00FF0000;
    COLORREF crFolderDocMax = 0x00FF0000;
    int nPrinterDocMax = 25;
    int nFolderDocMax = 250;
    BOOL bEnableErrorTrapping = TRUE;
    BOOL bFilterIsGroup = TRUE;
    std::string sCurrentFilter;
    std::string sdErudidURL = kDefaultErudidURL;

    // Alerts: each kind on or off, how long a job may wait, how long a
    // printer must stay ready before it may alert again, and a program run
    // for every alert (empty: none).
    BOOL bAlertPrinterErrors = TRUE;
    BOOL bAlertTonerLow = FALSE;
    BOOL bAlertJobWaiting = TRUE;
    int nAlertJobWaitMinutes = 15;
    BOOL bAlertServerDown = TRUE;
    int nAlertQuietSeconds = 120;
    std::string sAlertProgram;
};
