// SPDX-License-Identifier: Apache-2.0
// Import Printers: what a printer file holds, shown against the printers
// the server has already (skip, replace or a new name for each name it has),
// which devices need their credentials again, then every printer made with
// progress and Cancel, classes after their members.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/SpoolerAdmin.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace presslet::printui {

class CTransferProgress;

class CImportPrintersDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Action { Create, Skip, Replace, Rename };
    enum Column { ColName, ColKind, ColThere, ColAction, ColNewName, ColNote, ColCount };

    // server: "" for this computer's, else "\\server".
    CImportPrintersDlg(QWidget* owner, const std::string& server);

    // Reads the file and the server's printers and fills the preview; false
    // (reason shown) when either cannot be read.
    bool Load(const std::string& path);
    // The same for a file's text already read (and the server's printers).
    bool LoadText(const std::string& text);

    int Rows() const { return static_cast<int>(m_rows.size()); }
    const spooler::PrinterDefinition& Definition(int row) const { return m_rows[row].def; }
    bool Exists(int row) const { return m_rows[row].bExists; }
    Action RowAction(int row) const;
    void SetRowAction(int row, Action action);
    void SetNewName(int row, const std::string& name);
    QComboBox* ActionBox(int row) const { return m_rows[row].pAction; }
    QLineEdit* NewNameEdit(int row) const { return m_rows[row].pNewName; }
    // What stands in the way of importing with the choices made; empty when
    // nothing does.
    QString Problem() const;

    struct Outcome {
        std::vector<std::string> made;                           // as named on the server
        std::vector<std::pair<std::string, std::string>> failed; // name, the server's words
        std::vector<std::string> needCredentials;                // made, device without them
        bool bCancelled = false;
    };
    // Makes the printers chosen, printers first, then classes; false when
    // cancelled. Each printer that could not be made is in the outcome with
    // the server's own words.
    bool Import();
    const Outcome& Result() const { return m_outcome; }
    // The outcome in words for the user.
    std::string ReportText() const;

    // Refuses while Problem() says something; otherwise imports, shows
    // what could not be made and closes.
    void accept() override;

    QTreeWidget* m_pRows = nullptr;
    QLabel* m_pSummary = nullptr;
    QLabel* m_pProblem = nullptr;
    // Called once the progress window shows each step (tests look at it).
    std::function<void(CTransferProgress&)> m_fnStepShown;

private:
    struct Row {
        spooler::PrinterDefinition def;
        bool bExists = false;
        QComboBox* pAction = nullptr;
        QLineEdit* pNewName = nullptr;
    };
    // The name row would have on the server, or empty when it is skipped.
    std::string FinalName(int row) const;
    // The class's members as they will be named there, leaving out those
    // that will not be there.
    std::vector<std::string> FinalMembers(int row, std::vector<std::string>* pMissing) const;
    bool ExistsOnServer(const std::string& name) const;
    void Fill();
    void Recheck();

    std::string m_sServer;
    std::vector<std::string> m_existing;
    std::vector<Row> m_rows;
    int m_nPassedOver = 0; // lines of a later format version the file had
    Outcome m_outcome;
};

} // namespace presslet::printui
