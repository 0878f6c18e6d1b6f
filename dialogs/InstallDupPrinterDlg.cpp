// SPDX-License-Identifier: Apache-2.0
#include "dialogs/InstallDupPrinterDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

// Asks for the new name, share name and number of copies when a printer is to be installed again.
// The caller sets the public members before opening the dialog, and showing it copies them into
// the controls. OK checks the count first and writes the controls back to the members only when it
// is in range. Cancel leaves the members as the caller set them.
CInstallDupPrinterDlg::CInstallDupPrinterDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InstallDupPrinterDlg"));
    setWindowTitle(tr("Duplicate Printer Installation"));
    m_pOriginal = new QLabel(this);
    m_pOriginal->setObjectName(QString::number(IDC_ORIGINAL));
    m_pOriginal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pNewName = new QLineEdit(this);
    m_pNewName->setObjectName(QString::number(IDC_NEW_NAME));
    m_pShareName = new QLineEdit(this);
    m_pShareName->setObjectName(QString::number(IDC_SHARE_NAME));
    m_pCopiesLabel = new QLabel(tr("How Many Copies"), this);
    m_pCopiesLabel->setObjectName(QString::number(IDC_COPIES_LABEL));
    m_pCopies = new QLineEdit(this);
    m_pCopies->setObjectName(QString::number(IDC_COPIES));
    // Ten characters hold any 32-bit unsigned number, whose largest value is 4294967295.
    m_pCopies->setMaxLength(10);

    auto* form = new QFormLayout;
    form->addRow(tr("Original Name:"), m_pOriginal);
    form->addRow(tr("New Printer Name:"), m_pNewName);
    form->addRow(tr("New Share Name:"), m_pShareName);
    form->addRow(m_pCopiesLabel, m_pCopies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInstallDupPrinterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(buttons);
    m_pNewName->setMinimumWidth(220);
}

CInstallDupPrinterDlg::~CInstallDupPrinterDlg() = default;

QString CInstallDupPrinterDlg::RangeMessage()
{
    return tr("Please enter an integer between %1 and %2.").arg(kMinCopies).arg(kMaxCopies);
}

// Runs on every show, so text left from an earlier, cancelled round is replaced by the members'
// values.
void CInstallDupPrinterDlg::showEvent(QShowEvent* event)
{
    // The members go into the controls when the dialog opens.
    m_pOriginal->setText(QString::fromStdString(m_sOriginalName));
    m_pNewName->setText(QString::fromStdString(m_sNewName));
    m_pShareName->setText(QString::fromStdString(m_sShareName));
    m_pCopies->setText(QString::number(m_nCopies));
    m_pCopiesLabel->setVisible(true);
    m_pCopies->setVisible(true);
    m_pCopies->setEnabled(true);
    QDialog::showEvent(event);
}

void CInstallDupPrinterDlg::accept()
{
    bool ok = false;
    // Parsed in 64 bits so that an entry such as 9999999999, too big for 32 bits, reaches the
    // range test whole and is not cut to a smaller number first. Empty text or letters clear ok.
    const qulonglong copies = m_pCopies->text().trimmed().toULongLong(&ok);
    if (!ok || copies < kMinCopies || copies > kMaxCopies) {
        QMessageBox::warning(this, windowTitle(), RangeMessage());
        m_pCopies->setFocus();
        m_pCopies->selectAll();
        return;
    }
    // Nothing is stored before the count has passed, so a rejected OK changes no member. The two
    // names are taken as typed, empty ones included.
    m_sNewName = m_pNewName->text().toStdString();
    m_sShareName = m_pShareName->text().toStdString();
    m_nCopies = static_cast<unsigned>(copies);
    QDialog::accept();
}
