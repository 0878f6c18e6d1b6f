// SPDX-License-Identifier: Apache-2.0
#include "app/TolvApp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "app/Resource.h"
#include "app/TolvDoc.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"

namespace {

// Runs the program around one open workspace: commands, start-up, recent files and the answers to
// requests for credentials. The constructor installs the application as service provider and
// credential handler, and the destructor puts the previous ones back. InitInstance loads the
// connection store, registers the document type and opens the first workspace, and only then
// starts the alert watch, which needs that document. Dialogs and the desktop are reached through
// m_hooks, whose entries may be empty, so the handlers test them before a call. Recent files live
// in the profile and are read afresh at each use.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
// The first of kRecentFiles consecutive commands, 57616 to 57619, so the numbers after it must
// stay free.
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_HELP_FINDER = 57667;
constexpr UINT ID_OPTIONS = 32870;
constexpr UINT ID_ELECTRONIC_UPDATE = 32909;
constexpr int kRecentFiles = 4;
constexpr const char* kRecentSection = "Recent File List";

bool OpenWithDesktop(const std::string& sAddress)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(sAddress)));
}

std::string AskOpenPathWithDialog(const std::string& sFilter)
{
    CFrameWnd* frame = AfxGetMainWnd();
    // A cancelled dialog gives an empty path, which OnFileOpen takes as nothing chosen.
    return QFileDialog::getOpenFileName(frame ? frame->GetWindow() : nullptr, QString(), QString(),
                                        QString::fromStdString(sFilter))
        .toStdString();
}

// How long the status bar keeps a note over its usual text.
constexpr int kNoteMs = 30000;

// Any thread. The note goes over the main window's status-bar text for a
// while, so that the texts of the start-up that follow do not hide it.
void ShowStatusBarNote(const std::string& sNote)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Widgets may be touched only on the application's thread, so the work is queued to it. The
    // note is captured by value because the caller's string may be gone by the time it runs.
    QMetaObject::invokeMethod(
        app,
        [sNote]() {
            CFrameWnd* frame = AfxGetMainWnd();
            // With no frame, or one whose window is not a QMainWindow, the cast gives null and the
            // note is dropped.
            auto* window = qobject_cast<QMainWindow*>(frame ? frame->GetWindow() : nullptr);
            if (window != nullptr)
                window->statusBar()->showMessage(QString::fromStdString(sNote), kNoteMs);
        },
        Qt::QueuedConnection);
}

} // namespace

std::string HelpPageAddress(const QString& sBinDir)
{
    // The page is part of the program, not of its documentation, which a
    // distribution may leave out.
    const QDir bin(sBinDir);
    // Both paths are relative to the program's directory and the first file found wins: from
    // /usr/bin the first try is /usr/bin/../share/presslet/help.html. If neither exists the
    // address is empty.
    for (const QString& rel :
         {QStringLiteral("../share/presslet/help.html"), QStringLiteral("../../docs/help.html")}) {
        const QFileInfo f(bin.filePath(rel));
        if (f.isFile())
            return QUrl::fromLocalFile(f.absoluteFilePath()).toString().toStdString();
    }
    return std::string();
}

CTolvApp::CTolvApp() : CWinApp("Presslet")
{
    SetRegistryKey("Vellomar Software");
    // The previous services are kept for the destructor, which hands them back.
    m_pPreviousServices = SetAppServices(this);
    // A request a server refuses for who we are asks the connection store:
    // the same remembered credentials and the same question as the watch
    // path, whoever sent it.
    m_previousCredentialHandler = presslet::spooler::SetCredentialHandler(
        [this](const std::string& sResource, const std::function<DWORD()>& request) {
            return m_netConnect.ConnectAndRun(sResource.c_str(), request);
        });
    m_netConnect.SetKeyringFallbackNotice(ShowStatusBarNote);
    m_hooks.openAddress = OpenWithDesktop;
    m_hooks.askOpenPath = AskOpenPathWithDialog;
    OnCommand(ID_APP_ABOUT, [this]() { OnAppAbout(); });
    OnCommand(ID_OPTIONS, [this]() { OnAppOptions(); });
    OnCommand(ID_ELECTRONIC_UPDATE, [this]() { OnElectronicUpdate(); });
    OnCommand(ID_FILE_NEW, [this]() { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this]() { OnFileOpen(); });
    OnCommand(ID_FILE_SAVE, [this]() { OnFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this]() { OnFileSaveAs(); });
    OnCommand(ID_HELP_FINDER, [this]() { OnHelpFinder(); });
    // The index is captured by value, so each command keeps its own place in the list. With two
    // recent files, places 0 and 1 are enabled and 2 and 3 are not.
    for (int i = 0; i < kRecentFiles; ++i)
        OnCommand(
            ID_FILE_MRU_FILE1 + static_cast<UINT>(i), [this, i]() { OnOpenRecentFile(i); },
            [this, i](CCmdUI* ui) { ui->Enable(i < static_cast<int>(GetRecentFiles().size())); });
}

CTolvApp::~CTolvApp()
{
    // The handler holds a pointer to this object and uses m_netConnect, so it has to be replaced
    // before the members are destroyed.
    presslet::spooler::SetCredentialHandler(std::move(m_previousCredentialHandler));
    SetAppServices(m_pPreviousServices);
}

void CTolvApp::LoadConnectionStore()
{
    m_netConnect.LoadStore(nullptr);
}

BOOL CTolvApp::InitInstance()
{
    SetRegistryKey("Vellomar Software");
    // Comes before any document is opened, so that remembered credentials are at hand for requests
    // sent while it loads.
    LoadConnectionStore();
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(
        IDR_TOLVTYPE_STRINGS, [] { return std::make_unique<CTolvDoc>(); }, m_makeFrame));
    // A copy, so that putting in the last workspace leaves m_cmdInfo as it was given.
    CCommandLineInfo info = m_cmdInfo;
    // The last workspace is taken up only where the start would otherwise make a new one; a file
    // named on the command line goes first.
    if (m_bRememberDocument && info.m_nShellCommand == CCommandLineInfo::FileNew) {
        const std::string sLast = GetProfileString("Settings", "LastDoc", "");
        if (!sLast.empty()) {
            info.m_nShellCommand = CCommandLineInfo::FileOpen;
            info.m_strFileName = sLast;
        }
    }
    m_bCloseDocumentOnExit = m_bRememberDocument;
    if (!ProcessShellCommand(info)) {
        // The document that failed never closed, so nothing else would say
        // that the workspace it named is gone.
        if (m_bRememberDocument)
            WriteProfileString("Settings", "LastDoc", "");
        return FALSE;
    }
    // A workspace that was never saved has no path and stays out of the list.
    if (CDocument* doc = GetDocument(); doc != nullptr && !doc->GetPathName().empty())
        AddToRecentFileList(doc->GetPathName());
    if (auto* pDoc = dynamic_cast<CTolvDoc*>(GetDocument())) {
        uint32_t nCheckMs = CAlertWatch::kDefaultCheckPeriodMs;
        bool bNumber = false;
        const uint nWanted = qEnvironmentVariable("PRESSLET_ALERT_CHECK_MS").toUInt(&bNumber);
        // An unset variable or one that is not a number leaves bNumber false. So "abc" and "5"
        // both keep the default period, while "250" sets 250 ms.
        if (bNumber && nWanted >= 10)
            nCheckMs = nWanted;
        m_pAlerts = std::make_unique<CAlertWatch>(*pDoc, m_settings, m_bDesktopAlerts, nCheckMs);
    }
    return TRUE;
}

int CTolvApp::ExitInstance()
{
    // The watch was given a reference to the document, so it ends before the base class goes on
    // with the exit, in which the document may be closed.
    m_pAlerts.reset();
    return CWinApp::ExitInstance();
}

std::vector<std::string> CTolvApp::GetRecentFiles() const
{
    std::vector<std::string> files;
    // Empty entries are skipped, so a place in the result can differ from the number in the
    // profile: with only File1 and File3 set, File3 is at index 1.
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::string entry = "File" + std::to_string(i);
        std::string f = GetProfileString(kRecentSection, entry.c_str(), "");
        if (!f.empty())
            files.push_back(f);
    }
    return files;
}

void CTolvApp::AddToRecentFileList(const std::string& sPath)
{
    if (sPath.empty())
        return;
    std::vector<std::string> files = GetRecentFiles();
    // Paths are made absolute so that one file reached from different directories is listed once.
    // The comparison after that is by exact text.
    const std::string full =
        QFileInfo(QString::fromStdString(sPath)).absoluteFilePath().toStdString();
    files.erase(std::remove(files.begin(), files.end(), full), files.end());
    // The newest goes first: a, b, c, d with c opened again gives c, a, b, d. Opening e instead
    // gives e, a, b, c, and d falls off the end.
    files.insert(files.begin(), full);
    // All places are rewritten, the unused ones as empty strings, which GetRecentFiles takes as
    // absent; otherwise old entries would remain.
    for (int i = 0; i < kRecentFiles; ++i) {
        const std::string entry = "File" + std::to_string(i + 1);
        WriteProfileString(
            kRecentSection, entry.c_str(),
            i < static_cast<int>(files.size()) ? files[static_cast<size_t>(i)].c_str() : "");
    }
}

void CTolvApp::OnAppAbout()
{
    if (m_hooks.showAbout)
        m_hooks.showAbout();
}

void CTolvApp::OnAppOptions()
{
    // The dialog works on this separate value, so that the setting in use is untouched until the
    // comparison below.
    BOOL bTrap = m_settings.bEnableErrorTrapping ? TRUE : FALSE;
    if (!m_hooks.runOptions || !m_hooks.runOptions(bTrap))
        return;
    // Comes before the test for a changed trapping option, so the alerts hear of every accepted
    // dialog, even when that option is as before.
    if (m_pAlerts)
        m_pAlerts->SettingsChanged();
    // Compared as truth values, because a BOOL may be any number: 1 and 2 count as equal here.
    if ((bTrap != FALSE) == (m_settings.bEnableErrorTrapping != FALSE))
        return;
    AfxMessageBox(LocalTr("CGeneralOptions",
                          "You must exit and restart the program for the options to take effect"),
                  MB_OK);
    // The running document keeps the value it started with.
    m_settings.bEnableErrorTrapping = bTrap;
}

void CTolvApp::OnElectronicUpdate()
{
    // An empty address is handed on as it is; the desktop decides.
    if (m_hooks.openAddress)
        m_hooks.openAddress(m_settings.sdErudidURL);
}

void CTolvApp::OnFileNew()
{
    // The empty path asks the template for a new document instead of one from a file.
    if (CSingleDocTemplate* t = GetDocTemplate())
        t->OpenDocumentFile(std::string());
}

void CTolvApp::OnFileOpen()
{
    CSingleDocTemplate* t = GetDocTemplate();
    if (t == nullptr || !m_hooks.askOpenPath)
        return;
    CDocument* doc = t->GetDocument();
    std::string filter =
        doc ? LocalTr("CDocument", doc->GetDocString(CDocument::filterName).c_str())
            : std::string();
    // Two semicolons separate the choices in a Qt file filter, as in "Printer Groups (*.ini);;All
    // Files (*)".
    const std::string path =
        m_hooks.askOpenPath(filter + ";;" + LocalTr("CDocument", "All Files (*)"));
    if (!path.empty())
        OpenWorkspace(path);
}

BOOL CTolvApp::OpenWorkspace(const std::string& sPath)
{
    CSingleDocTemplate* t = GetDocTemplate();
    if (t == nullptr || t->OpenDocumentFile(sPath) == nullptr)
        return FALSE;
    // Reached only when the document opened, so a path that failed does not push a good one out of
    // the list.
    AddToRecentFileList(sPath);
    return TRUE;
}

void CTolvApp::OnFileSave()
{
    if (CDocument* doc = GetDocument())
        doc->DoFileSave();
}

void CTolvApp::OnFileSaveAs()
{
    if (CDocument* doc = GetDocument())
        doc->DoSave(std::string());
}

void CTolvApp::OnOpenRecentFile(int i)
{
    // The list may have changed since the menu was shown, so the index is checked against a fresh
    // copy.
    const std::vector<std::string> files = GetRecentFiles();
    if (i < 0 || i >= static_cast<int>(files.size()))
        return;
    // Opening a file from the list also moves it to the front.
    OpenWorkspace(files[static_cast<size_t>(i)]);
}

void CTolvApp::OnHelpFinder()
{
    if (m_hooks.openAddress)
        m_hooks.openAddress(HelpPageAddress(QCoreApplication::applicationDirPath()));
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

// Every failure comes back as 1, so callers can test for zero but cannot tell one error from
// another.
DWORD CTolvApp::ConnectResource(const std::string& sResource)
{
    // Ask when nothing is remembered, remember on success, never force.
    return m_netConnect.Connect(sResource.c_str(), 0, TRUE, TRUE, FALSE) == 0 ? 0 : 1;
}

// Null when there is no application object or it is of another class, so callers have to check.
CTolvApp* TolvApp()
{
    return dynamic_cast<CTolvApp*>(AfxGetApp());
}
