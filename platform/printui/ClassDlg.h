// SPDX-License-Identifier: Apache-2.0
// Printer classes: the list of a server's printers with the members of a
// class ticked (the Members page of a class's properties), and New Class,
// which names a class and chooses its first members.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class QLabel;
class QLineEdit;

namespace presslet::printui {

// The printers of server ("" for this computer's) a class can hand its jobs
// to: bare queue names, classes left out.
DWORD ReadClassCandidates(const std::string& server, std::vector<std::string>& out);

class CMemberList : public QListWidget
{
    Q_OBJECT
public:
    explicit CMemberList(QWidget* parent = nullptr);
    // Every candidate, ticked when it is a member; a member that is not a
    // candidate (gone from the server meanwhile) is listed too.
    void Fill(const std::vector<std::string>& candidates, const std::vector<std::string>& members);
    std::vector<std::string> Ticked() const;
    void SetTicked(const std::string& name, bool bTicked);
};

class CNewClassDlg : public QDialog
{
    Q_OBJECT
public:
    // server: "" for this computer's, else "\\server".
    CNewClassDlg(QWidget* owner, const std::string& server);

    // Reads the server's printers; false (reason shown) when it cannot.
    bool Load();
    // Makes the class; false (reason shown below the list) keeps it open.
    bool Apply();
    void accept() override;
    // The class made, once OK succeeded: as the console names it.
    const std::string& NewName() const { return m_sMade; }

    QLineEdit* m_pName = nullptr;
    CMemberList* m_pMembers = nullptr;
    QLabel* m_pProblem = nullptr;

private:
    std::string m_sServer;
    std::string m_sMade;
};

} // namespace presslet::printui
