// The application's role: the last stop of command routing and the profile
// (settings kept in the registry under "Software\<key>\<application>").
#pragma once

#include <string>

#include "platform/framework/CmdTarget.h"

class CWinApp : public CCmdTarget
{
public:
    // The one application object of the process (AfxGetApp) while it lives.
    explicit CWinApp(const char* lpszAppName);
    ~CWinApp() override;

    const std::string& GetAppName() const { return m_sAppName; }

    // The profile then lives under HKEY_CURRENT_USER
    // "Software\<lpszRegistryKey>\<application name>".
    void SetRegistryKey(const char* lpszRegistryKey);
    std::string GetProfileKey() const;

    std::string GetProfileString(const char* section, const char* entry,
                                 const char* lpszDefault = "") const;
    BOOL WriteProfileString(const char* section, const char* entry, const char* value) const;
    UINT GetProfileInt(const char* section, const char* entry, int nDefault) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int nValue) const;

private:
    std::string m_sAppName;
    std::string m_sRegistryKey;
};

CWinApp* AfxGetApp();
