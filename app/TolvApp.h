// SPDX-License-Identifier: Apache-2.0
// The application object: owns the connection store and the UI settings for
// the life of the process and answers the document's questions about them.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AlertWatch.h"
#include "app/AppServices.h"
#include "net/NetConnect.h"
#include "platform/framework/WinApp.h"
#include "platform/win32/Credentials.h"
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
    // when m_bRememberDocument. A start that fails to open its file empties
    // "LastDoc", so that the next start begins with a new workspace.
    BOOL InitInstance() override;
    // Stops the alerts before the document closes.
    int ExitInstance() override;

    // Set before InitInstance by whoever starts the program.
    CCommandLineInfo m_cmdInfo;
    CSingleDocTemplate::FrameFactory m_makeFrame;
    bool m_bRememberDocument = true;
    // The start-up picture; the command line may turn it off.
    bool m_bShowSplash = true;
    // The window's alerts go to the desktop; the terminal monitor prints
    // them (m_pAlerts->m_fnAlert) instead.
    bool m_bDesktopAlerts = true;
    // Made once the document is, for the life of the run.
    std::unique_ptr<CAlertWatch> m_pAlerts;

    // What the application's commands show. The window sets the dialogs;
    // the defaults open addresses and ask for files with Qt's own.
    struct WindowHooks {
        std::function<void()> showAbout;
        // The Options sheet with its one check box; true on OK.
        std::function<bool(BOOL& bErrorTrapping)> runOptions;
        std::function<bool(const std::string& sAddress)> openAddress;
        // The file to open, empty when cancelled.
        std::function<std::string(const std::string& sFilter)> askOpenPath;
    };
    WindowHooks m_hooks;

    // The last opened workspace files, newest first (at most 4).
    std::vector<std::string> GetRecentFiles() const;
    void AddToRecentFileList(const std::string& sPath) override;

    // The commands.
    void OnAppAbout();
    void OnAppOptions();
    void OnElectronicUpdate();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnOpenRecentFile(int i);
    void OnHelpFinder();
    // Opens the file through the template and lists it as recent.
    BOOL OpenWorkspace(const std::string& sPath);

    BOOL GetErrorTrapping() override;
    void StoreCurrentFilter(const std::string& sName, BOOL bIsGroup) override;
    DWORD ConnectResource(const std::string& sResource) override;

    CNetConnect m_netConnect;
    CTolvUISettings m_settings;

private:
    IAppServices* m_pPreviousServices = nullptr;
    presslet::spooler::CredentialHandler m_previousCredentialHandler;
};

// The application object, or null before it exists.
CTolvApp* TolvApp();

// The address of our help page for a program in sBinDir: in the program's
// data folder when installed (share/presslet), in the source tree when run
// from the build; empty when there is none.
std::string HelpPageAddress(const QString& sBinDir);
