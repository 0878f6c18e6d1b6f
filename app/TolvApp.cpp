#include "app/TolvApp.h"

#include <memory>

#include "app/Resource.h"
#include "app/TolvDoc.h"

CTolvApp::CTolvApp() : CWinApp("Presslet")
{
    SetRegistryKey("Vellomar Software");
    m_pPreviousServices = SetAppServices(this);
}

CTolvApp::~CTolvApp()
{
    SetAppServices(m_pPreviousServices);
}

void CTolvApp::LoadConnectionStore()
{
    m_netConnect.LoadStore(nullptr);
}

BOOL CTolvApp::InitInstance()
{
    SetRegistryKey("Vellomar Software");
    LoadConnectionStore();
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(
        IDR_TOLVTYPE_STRINGS, [] { return std::make_unique<CTolvDoc>(); }, m_makeFrame));
    CCommandLineInfo info = m_cmdInfo;
    if (m_bRememberDocument && info.m_nShellCommand == CCommandLineInfo::FileNew) {
        const std::string sLast = GetProfileString("Settings", "LastDoc", "");
        if (!sLast.empty()) {
            info.m_nShellCommand = CCommandLineInfo::FileOpen;
            info.m_strFileName = sLast;
        }
    }
    m_bCloseDocumentOnExit = m_bRememberDocument;
    return ProcessShellCommand(info);
}

BOOL CTolvApp::GetErrorTrapping()
{
    return m_settings.bEnableErrorTrapping;
}

void CTolvApp::StoreCurrentFilter(const std::string& sName, BOOL bIsGroup)
{
    m_settings.sCurrentFilter = sName;
    m_settings.bFilterIsGroup = bIsGroup;
}

DWORD CTolvApp::ConnectResource(const std::string& sResource)
{
    // Ask when nothing is remembered, remember on success, never force.
    return m_netConnect.Connect(sResource.c_str(), 0, TRUE, TRUE, FALSE) == 0 ? 0 : 1;
}

CTolvApp* TolvApp()
{
    return dynamic_cast<CTolvApp*>(AfxGetApp());
}
