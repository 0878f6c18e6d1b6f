// SPDX-License-Identifier: Apache-2.0
#include "dialogs/BrowseForPrinterDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "net/NetResource.h"
#include "ui/controls/NetTreeCtrl.h"
#include "ui/controls/WaitDialog.h"

// Lets the user pick network printers by ticking them in a tree, selecting one or typing a name.
// The constructor only builds and wires the controls; the tree is filled after the first show.
// Selecting a shared printer copies its name into the edit box, while typing goes straight into
// the full name, so that string holds the latest single choice. On OK the ticked printers are
// gathered first, and the single choice is used only when none is ticked. The caller reads the
// result from the public list.
CBrowseForPrinterDlg::CBrowseForPrinterDlg(QWidget* parent, bool bCheckBoxes)
    : QDialog(parent), m_bCheckBoxes(bCheckBoxes)
{
    setObjectName(QStringLiteral("BrowseForPrinterDlg"));
    setWindowTitle(tr("Browse For Printer"));
    setSizeGripEnabled(true);
    auto* text = new QLabel(tr("Select the network printer that you want to create a "
                               "shortcut to.  Note: Printers are usually attached to "
                               "computers."),
                            this);
    text->setWordWrap(true);
    m_pTree = new CNetTreeCtrl(this);
    m_pTree->setObjectName(QString::number(IDC_TREE));
    m_pTree->SetCheckBoxes(m_bCheckBoxes);
    m_pTree->EnableServerMenu();
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QString::number(IDC_EDIT));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBrowseForPrinterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* box = new QVBoxLayout(this);
    box->addWidget(text);
    box->addWidget(m_pTree, 1);
    box->addWidget(m_pEdit);
    box->addWidget(buttons);
    resize(380, 420);

    connect(m_pTree, &CNetTreeCtrl::selectedNodeChanged, this,
            &CBrowseForPrinterDlg::OnSelectionChanged);
    connect(m_pEdit, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_sFullName = typed.toStdString(); });
    // A double click takes the same path as OK, so ticked printers still come before the one
    // clicked. On a node that is not a shared printer it leaves the dialog open.
    connect(m_pTree, &QTreeView::doubleClicked, this, [this] {
        const CNetResource* node = m_pTree->SelectedNode();
        if (node && node->IsSharedPrinter())
            accept();
    });
}

CBrowseForPrinterDlg::~CBrowseForPrinterDlg() = default;

void CBrowseForPrinterDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bFilled)
        return;
    // Set before the search is queued, so hiding and showing the dialog again does not fill the
    // tree twice.
    m_bFilled = true;
    // The top level is searched once the dialog has painted.
    QTimer::singleShot(0, this, [this] { m_pTree->FillTopLevel(); });
}

void CBrowseForPrinterDlg::TakeSelection(const CNetResource* node)
{
    // A printer of this computer goes by its own name, not its share name.
    m_sFullName =
        node->IsLocalPrinter() ? node->PrinterName() : node->lpRemoteName.value_or(std::string());
    // The short name follows the last backslash: \\SRV\Laser gives Laser. A name without a
    // backslash is used whole.
    const std::size_t slash = m_sFullName.rfind('\\');
    m_sShortName = slash == std::string::npos ? m_sFullName : m_sFullName.substr(slash + 1);
}

void CBrowseForPrinterDlg::OnSelectionChanged(CNetResource* node)
{
    // Moving to a computer or to nothing keeps the earlier name, in the box and in the member.
    if (!node || !node->IsSharedPrinter())
        return;
    TakeSelection(node);
    m_pEdit->setText(QString::fromStdString(m_sFullName));
}

void CBrowseForPrinterDlg::accept()
{
    if (m_pTree->IsBusy())
        return;
    // An OK that did not close the dialog may be followed by another, so each attempt starts from
    // an empty list.
    m_list.clear();
    {
        CWaitDialog wait(this);
        wait.setWindowModality(Qt::ApplicationModal);
        wait.SetText(tr("Searching the network for printers..."));
        wait.ShowNow();
        m_pTree->SetWaitDialog(&wait);
        const bool complete = m_pTree->CollectCheckedPrinters(m_list);
        // The tree holds a plain pointer to a local object, so it must be cleared before the wait
        // dialog goes out of scope, on the cancelled path too.
        m_pTree->SetWaitDialog(nullptr);
        wait.hide();
        if (!complete) {
            // Cancelled: the dialog stays open as it was.
            m_list.clear();
            return;
        }
    }
    if (!m_list.empty()) {
        QDialog::accept();
        return;
    }
    const CNetResource* node = m_pTree->SelectedNode();
    if (node && node->IsSharedPrinter())
        TakeSelection(node);
    if (!m_sFullName.empty()) {
        m_list.push_back(m_sFullName);
        QDialog::accept();
        return;
    }
    QMessageBox::critical(this, windowTitle(), tr("Please select a printer or click cancel"));
}
