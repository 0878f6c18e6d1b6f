// The application object: owns the connection store and the UI settings for
// the life of the process and answers the document's questions about them.
#pragma once

#include "app/AppServices.h"
#include "net/NetConnect.h"
#include "platform/framework/WinApp.h"
#include "settings/UISettings.h"

class CTolvApp : public CWinApp, public IAppServices
{
public:
    // Loads the UI settings (their constructor does) and sets the profile
    // key "Software\Vellomar Software\Presslet".
    CTolvApp();
    // The UI settings write themselves back as they are destroyed.
    ~CTolvApp() override;

    // Reads every remembered credential (start-up, once).
    void LoadConnectionStore();

    // Start-up, shared by the window and the terminal monitor: the registry
    // key, the connection store, the document template (CTolvDoc with the
    // frame m_makeFrame makes), then m_cmdInfo's file, else "Settings" /
    // "LastDoc" when m_bRememberDocument, else a new workspace. FALSE when
    // that document could not be made; the program then ends.
    // ExitInstance (the base's) closes the document, which writes "LastDoc"
    // when m_bRememberDocument.
    BOOL InitInstance() override;

    // Set before InitInstance by whoever starts the program.
    CCommandLineInfo m_cmdInfo;
    CSingleDocTemplate::FrameFactory m_makeFrame;
    bool m_bRememberDocument = true;

    BOOL GetErrorTrapping() override;
    void StoreCurrentFilter(const std::string& sName, BOOL bIsGroup) override;
    DWORD ConnectResource(const std::string& sResource) override;

    CNetConnect m_netConnect;
    CTolvUISettings m_settings;

private:
    IAppServices* m_pPreviousServices = nullptr;
};

// The application object, or null before it exists.
CTolvApp* TolvApp();
