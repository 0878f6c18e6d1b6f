// SPDX-License-Identifier: Apache-2.0
// "New Rule Folder": which rule the folder keeps its printers by, the text
// the rule needs (a server, a part of a name), and the folder's name, which
// follows the rule until the user types one of their own.
#pragma once

#include <QDialog>
#include <string>

#include "app/FolderRule.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CNewRuleFolderDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CNewRuleFolderDlg(QWidget* pParent = nullptr);

    // Read after OK.
    CFolderRule m_rule;
    std::string m_sName;

    QComboBox* Kinds() const { return m_pKind; }
    QLineEdit* ArgumentEdit() const { return m_pArgument; }
    QLineEdit* NameEdit() const { return m_pName; }

public slots:
    void accept() override;

private:
    CFolderRule RuleShown() const;
    void OnRuleChanged();

    QComboBox* m_pKind = nullptr;
    QLabel* m_pArgumentLabel = nullptr;
    QLineEdit* m_pArgument = nullptr;
    QLineEdit* m_pName = nullptr;
    // The name the rule last proposed; the name follows the rule while the
    // user has not changed it.
    QString m_sProposed;
};
