#include "platform/framework/WinApp.h"

#include <atomic>

namespace {
std::atomic<CWinApp*> g_pApp{nullptr};
}

CWinApp::CWinApp(const char* lpszAppName) : m_sAppName(lpszAppName ? lpszAppName : "")
{
    g_pApp.store(this);
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    g_pApp.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp()
{
    return g_pApp.load();
}

void CWinApp::SetRegistryKey(const char* lpszRegistryKey)
{
    m_sRegistryKey = lpszRegistryKey ? lpszRegistryKey : "";
}

std::string CWinApp::GetProfileKey() const
{
    return "Software\\" + m_sRegistryKey + "\\" + m_sAppName;
}
