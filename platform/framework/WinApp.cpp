// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/WinApp.h"

#include <atomic>

namespace {
// Publishes the application object through an atomic pointer and passes document work to the
// template it owns. Without a template, opening fails, GetDocument gives null and ExitInstance
// closes nothing.
std::atomic<CWinApp*> g_pApp{nullptr};
}

CWinApp::CWinApp(const char* lpszAppName) : m_sAppName(lpszAppName ? lpszAppName : "")
{
    g_pApp.store(this);
}

CWinApp::~CWinApp()
{
    // Goes while AfxGetApp still returns this object, so documents closing with the template can
    // reach it.
    m_pDocTemplate.reset();
    CWinApp* self = this;
    // Clears the pointer only if it still names this object; one constructed later stays
    // registered.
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

int CWinApp::ExitInstance()
{
    if (m_pDocTemplate)
        m_pDocTemplate->CloseAllDocuments(m_bCloseDocumentOnExit);
    return 0;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate)
{
    m_pDocTemplate = std::move(pTemplate);
}

BOOL CWinApp::ProcessShellCommand(const CCommandLineInfo& info)
{
    if (!m_pDocTemplate)
        return FALSE;
    // FileNew passes an empty path even when m_strFileName is set.
    const std::string path =
        info.m_nShellCommand == CCommandLineInfo::FileOpen ? info.m_strFileName : std::string();
    return m_pDocTemplate->OpenDocumentFile(path) != nullptr ? TRUE : FALSE;
}

CDocument* CWinApp::GetDocument() const
{
    return m_pDocTemplate ? m_pDocTemplate->GetDocument() : nullptr;
}
