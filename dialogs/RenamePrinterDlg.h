// SPDX-License-Identifier: Apache-2.0
// "Rename Printer": the new name of a printer's queue, checked against the
// server's naming rules and its other queues before anything changes, and
// what a rename does to the workspace's folders.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "platform/win32/Win32Types.h"

class QLabel;
class QLineEdit;

class CRenamePrinterDlg : public QDialog
{
    Q_OBJECT
public:
    // sPrinter: as it is opened ("queue" or "\\server\queue"). fnCheck
    // checks a new name (CPrinterRename::CheckNewName); it runs off the
    // user-interface thread.
    CRenamePrinterDlg(QWidget* parent, std::string sPrinter,
                      std::function<DWORD(const std::string&)> fnCheck);
    ~CRenamePrinterDlg() override;

    // The bare new name, after OK.
    const std::string& NewName() const { return m_sNewName; }

    // What the dialog says for a name the check refused; empty for one it
    // takes.
    static QString Problem(DWORD dwError, const std::string& sNewName);

    QLineEdit* m_pName = nullptr;
    QLabel* m_pProblem = nullptr;
    QLabel* m_pNote = nullptr;

public slots:
    void accept() override;

private:
    std::string m_sPrinter, m_sNewName;
    std::function<DWORD(const std::string&)> m_fnCheck;
};
