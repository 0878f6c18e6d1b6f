// SPDX-License-Identifier: Apache-2.0
// The "Enter Network Password" dialog, and the prompt that shows it on the
// user-interface thread for the connection store.
#pragma once

#include <QDialog>
#include <string>

#include "net/PasswordPrompt.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class AskForPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    enum { IDD = 149 };
    enum ControlId {
        IDC_USERNAME = 1005,
        IDC_RESOURCE = 1006,
        IDC_PASSWORD = 1007,
        IDC_SAVE_PASSWORD = 1072,
    };

    explicit AskForPasswordDlg(QWidget* parent = nullptr);
    ~AskForPasswordDlg() override;

    // Members, exchanged with the controls when the dialog opens and on OK.
    std::string m_sPassword;
    std::string m_sUserName;
    std::string m_sResource;
    BOOL m_bSavePassword = TRUE;
    // Shows, above the question, that the password given before was refused.
    bool m_bRefused = false;

    // The control of a dialog control number, or null.
    QWidget* Control(int id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ToControls();
    void FromControls();

    QLineEdit* m_pPasswordEdit = nullptr;
    QLineEdit* m_pUserNameEdit = nullptr;
    QLabel* m_pResourceText = nullptr;
    QLabel* m_pRefusedText = nullptr;
    QCheckBox* m_pSaveBox = nullptr;
};

// Asks with the dialog, on the user-interface thread whichever thread asks;
// without a widget application every question counts as cancelled.
class CDialogPasswordPrompt : public IPasswordPrompt
{
public:
    bool Ask(CPasswordRequest& request) override;
    void WaitingForTurn() override;
};

CDialogPasswordPrompt& DialogPasswordPrompt();
