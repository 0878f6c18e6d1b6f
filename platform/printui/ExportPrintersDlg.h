// SPDX-License-Identifier: Apache-2.0
// Export Printers: which of a server's printers and classes go into a
// printer file (all of them unless the user says otherwise), where the file
// goes, then each definition read from the server with progress and Cancel.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/SpoolerAdmin.h"

class QLabel;
class QListWidget;

namespace presslet::printui {

class CTransferProgress;

// Asks for the printer file to write (bSave) or to read; empty when the
// user gave none. By default the desktop's file dialog over owner; tests
// replace it.
extern std::function<std::string(QWidget* owner, bool bSave, const std::string& suggested)>
    g_fnChoosePrinterFile;
std::string ChoosePrinterFile(QWidget* owner, bool bSave, const std::string& suggested);

// Says what an export or import did: an information box over owner, or a
// warning when bTrouble (something could not be done, or needs doing).
// Tests replace it.
extern std::function<void(QWidget* owner, const std::string& text, bool bTrouble)>
    g_fnShowTransferReport;
void ShowTransferReport(QWidget* owner, const std::string& text, bool bTrouble);

// A queue of a server as the transfer dialogs list it.
struct ServerQueue {
    std::string sName; // bare name
    bool bClass = false;
};
// The printers and classes of server ("" for this computer's), sorted by
// name.
DWORD ReadServerQueues(const std::string& server, std::vector<ServerQueue>& out);

// Whether two queue names are the same to a server (ASCII case is not
// told apart).
bool SameQueueName(const std::string& a, const std::string& b);

class CExportPrintersDlg : public QDialog
{
    Q_OBJECT
public:
    // server: "" for this computer's, else "\\server".
    CExportPrintersDlg(QWidget* owner, const std::string& server);

    // Lists the server's printers, all ticked; false (reason shown) when
    // they cannot be read.
    bool Load();
    std::vector<std::string> Chosen() const;

    struct Failure {
        std::string sName, sText;
    };
    // Reads the chosen printers' definitions and writes them to path. False
    // when cancelled (nothing is written), when none could be read or the
    // file cannot be written; the printers that could not be read are in
    // Failures() either way.
    bool Export(const std::string& path);
    const std::vector<Failure>& Failures() const { return m_failures; }
    // What the last Export wrote or why it wrote nothing, for the user.
    const std::string& Outcome() const { return m_sOutcome; }
    bool Cancelled() const { return m_bCancelled; }

    // Asks for the file, exports, says what could not be read; closes
    // when the file was written.
    void accept() override;

    QListWidget* m_pPrinters = nullptr;
    QLabel* m_pProblem = nullptr;
    // Called once the progress window shows each step (tests look at it).
    std::function<void(CTransferProgress&)> m_fnStepShown;

private:
    std::string m_sServer;
    std::vector<Failure> m_failures;
    std::string m_sOutcome;
    bool m_bCancelled = false;
};

} // namespace presslet::printui
