// SPDX-License-Identifier: Apache-2.0
#include "dialogs/NewRuleFolderDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

CNewRuleFolderDlg::CNewRuleFolderDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(tr("New Rule Folder"));
    m_pKind = new QComboBox(this);
    m_pKind->setObjectName(QStringLiteral("ruleKind"));
    m_pKind->addItem(tr("Printers not ready"), int(CFolderRule::RULE_NOT_READY));
    m_pKind->addItem(tr("Printers with jobs"), int(CFolderRule::RULE_WITH_JOBS));
    m_pKind->addItem(tr("Printers of server ..."), int(CFolderRule::RULE_OF_SERVER));
    m_pKind->addItem(tr("Printers whose name or comment contains ..."),
                     int(CFolderRule::RULE_NAME_CONTAINS));
    m_pArgumentLabel = new QLabel(tr("&Text:"), this);
    m_pArgument = new QLineEdit(this);
    m_pArgument->setObjectName(QStringLiteral("ruleText"));
    m_pArgumentLabel->setBuddy(m_pArgument);
    // Room for either of its texts, so that changing it moves nothing.
    for (const QString& sText : {tr("&Text:"), tr("&Server:")}) {
        QLabel probe(sText);
        m_pArgumentLabel->setMinimumWidth(
            std::max(m_pArgumentLabel->minimumWidth(), probe.sizeHint().width()));
    }
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("folderName"));

    auto* form = new QFormLayout;
    form->addRow(tr("&Rule:"), m_pKind);
    form->addRow(m_pArgumentLabel, m_pArgument);
    form->addRow(tr("Folder &name:"), m_pName);
    auto* note = new QLabel(tr("The folder shows the watched printers the rule takes, "
                               "as they change."),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);

    connect(m_pKind, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { OnRuleChanged(); });
    connect(m_pArgument, &QLineEdit::textChanged, this, [this] { OnRuleChanged(); });
    OnRuleChanged();
}

CFolderRule CNewRuleFolderDlg::RuleShown() const
{
    const auto eKind = static_cast<CFolderRule::Kind>(m_pKind->currentData().toInt());
    return CFolderRule(eKind, CFolderRule::TakesArgument(eKind)
                                  ? m_pArgument->text().trimmed().toStdString()
                                  : std::string());
}

void CNewRuleFolderDlg::OnRuleChanged()
{
    const CFolderRule rule = RuleShown();
    const bool bText = CFolderRule::TakesArgument(rule.m_eKind);
    m_pArgument->setEnabled(bText);
    m_pArgumentLabel->setEnabled(bText);
    m_pArgumentLabel->setText(rule.m_eKind == CFolderRule::RULE_OF_SERVER ? tr("&Server:")
                                                                          : tr("&Text:"));
    const QString sProposed = QString::fromStdString(rule.Describe());
    if (m_pName->text() == m_sProposed)
        m_pName->setText(sProposed);
    m_sProposed = sProposed;
}

void CNewRuleFolderDlg::accept()
{
    const CFolderRule rule = RuleShown();
    if (!rule.IsComplete()) {
        m_pArgument->setFocus();
        return;
    }
    const QString sName = m_pName->text().trimmed();
    if (sName.isEmpty() || sName.startsWith(QLatin1Char('-'))) {
        m_pName->setFocus();
        return;
    }
    m_rule = rule;
    m_sName = sName.toStdString();
    QDialog::accept();
}
