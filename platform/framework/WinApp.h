// SPDX-License-Identifier: Apache-2.0
// The application's role: the last stop of command routing and the profile
// (settings kept in the registry under "Software\<key>\<application>").
#pragma once

#include <memory>
#include <string>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"

class CDocument;

// What the command line asks the start-up for: a new document or a file.
struct CCommandLineInfo {
    enum Command { FileNew, FileOpen };
    Command m_nShellCommand = FileNew;
    std::string m_strFileName;
};

class CWinApp : public CCmdTarget
{
public:
    // The one application object of the process (AfxGetApp) while it lives.
    explicit CWinApp(const char* lpszAppName);
    ~CWinApp() override;

    const std::string& GetAppName() const { return m_sAppName; }

    // Start-up of the derived application; FALSE ends the program.
    virtual BOOL InitInstance() { return TRUE; }
    // The end: closes the document (with its closing records) and returns
    // the exit code.
    virtual int ExitInstance();

    // The one document template; the application owns it.
    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate);
    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }
    // A new document or the named file through the template; FALSE when
    // there is no template or the document could not be made.
    BOOL ProcessShellCommand(const CCommandLineInfo& info);
    CDocument* GetDocument() const;
    // A document file just opened or saved; the base keeps no list.
    virtual void AddToRecentFileList(const std::string& /*sPath*/) {}

    // The profile then lives under HKEY_CURRENT_USER
    // "Software\<lpszRegistryKey>\<application name>".
    void SetRegistryKey(const char* lpszRegistryKey);
    std::string GetProfileKey() const;

    std::string GetProfileString(const char* section, const char* entry,
                                 const char* lpszDefault = "") const;
    BOOL WriteProfileString(const char* section, const char* entry, const char* value) const;
    UINT GetProfileInt(const char* section, const char* entry, int nDefault) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int nValue) const;

protected:
    // Whether ExitInstance lets the document record its end (OnCloseDocument).
    bool m_bCloseDocumentOnExit = true;

private:
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
    std::string m_sAppName;
    std::string m_sRegistryKey;
};

CWinApp* AfxGetApp();
