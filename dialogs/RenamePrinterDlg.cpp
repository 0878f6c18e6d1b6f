// SPDX-License-Identifier: Apache-2.0
#include "dialogs/RenamePrinterDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ReasonText.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/WaitedWork.h"

namespace {

std::string BareOf(const std::string& sPrinter)
{
    const auto slash = sPrinter.rfind('\\');
    return slash == std::string::npos ? sPrinter : sPrinter.substr(slash + 1);
}

} // namespace

CRenamePrinterDlg::CRenamePrinterDlg(QWidget* parent, std::string sPrinter,
                                     std::function<DWORD(const std::string&)> fnCheck)
    : QDialog(parent), m_sPrinter(std::move(sPrinter)), m_fnCheck(std::move(fnCheck))
{
    setObjectName(QStringLiteral("RenamePrinterDlg"));
    setWindowTitle(tr("Rename Printer"));
    auto* printer = new QLabel(FromLocal(m_sPrinter), this);
    printer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pName = new QLineEdit(FromLocal(BareOf(m_sPrinter)), this);
    m_pName->setObjectName(QStringLiteral("NewName"));
    m_pName->setMinimumWidth(260);
    m_pName->selectAll();
    m_pNote = new QLabel(
        tr("The server cannot rename a printer, so a printer of the new name is made with "
           "every setting of this one, the documents waiting on this one move to it, and this "
           "one is deleted. If a step fails, what was done is undone. A password in the "
           "device's address is never given out by the server: enter it again on the new "
           "printer.\n\n"
           "The folders of the open workspace follow the new name. Other group files are not "
           "changed: they keep the old name."),
        this);
    m_pNote->setObjectName(QStringLiteral("Note"));
    m_pNote->setWordWrap(true);
    m_pProblem = new QLabel(this);
    m_pProblem->setObjectName(QStringLiteral("Problem"));
    m_pProblem->setWordWrap(true);
    m_pProblem->hide();

    auto* form = new QFormLayout;
    form->addRow(tr("Printer:"), printer);
    form->addRow(tr("&New name:"), m_pName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Rename"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CRenamePrinterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pName, &QLineEdit::textEdited, this, [this] { m_pProblem->hide(); });
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(m_pNote);
    box->addWidget(m_pProblem);
    box->addWidget(buttons);
    // The wrapped texts take the height they need at the dialog's width.
    box->setSizeConstraint(QLayout::SetMinimumSize);
    m_pNote->setMinimumWidth(400);
}

CRenamePrinterDlg::~CRenamePrinterDlg() = default;

QString CRenamePrinterDlg::Problem(DWORD dwError, const std::string& sNewName)
{
    switch (dwError) {
    case ERROR_SUCCESS:
        return QString();
    case ERROR_INVALID_PRINTER_NAME:
        return tr("The server does not take \"%1\" as a printer name.").arg(FromLocal(sNewName));
    case ERROR_PRINTER_ALREADY_EXISTS:
        return tr("The server has a printer named \"%1\" already.").arg(FromLocal(sNewName));
    default:
        return tr("The name could not be checked: %1").arg(FromLocal(ReasonText(dwError)));
    }
}

void CRenamePrinterDlg::accept()
{
    const std::string name = ToLocal(m_pName->text());
    QString problem;
    if (name.empty()) {
        problem = tr("Type the printer's new name.");
    } else if (name == BareOf(m_sPrinter)) {
        problem = tr("That is the printer's name already.");
    } else if (m_pName->text().compare(FromLocal(BareOf(m_sPrinter)), Qt::CaseInsensitive) == 0) {
        problem = tr("That is the printer's name already: the server does not tell names apart "
                     "by case.");
    } else if (m_fnCheck) {
        DWORD e = ERROR_SUCCESS;
        presslet::framework::WaitOptions options;
        options.pOwner = this;
        options.bCancellable = false;
        auto check = m_fnCheck;
        presslet::framework::RunWaited([&e, check, name] { e = check(name); }, options);
        problem = Problem(e, name);
    }
    if (!problem.isEmpty()) {
        m_pProblem->setText(problem);
        m_pProblem->show();
        adjustSize();
        m_pName->setFocus();
        m_pName->selectAll();
        return;
    }
    m_sNewName = name;
    QDialog::accept();
}
