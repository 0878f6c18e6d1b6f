// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/DocumentDefaultsDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/framework/LocalText.h"
#include "platform/printui/PrintUiCommon.h"

namespace presslet::printui {

namespace {

// The backends' names for options and values are marked in the "JobOption"
// context; a name the server gives passes unchanged.
QString OptionText(const std::string& s)
{
    return QCoreApplication::translate("JobOption", s.c_str());
}

} // namespace

// Only the title is set here. Load() asks the printer for its options and builds the controls,
// Changes() compares those with the defaults read, and Apply() sends the differences.
CDocumentDefaultsDlg::CDocumentDefaultsDlg(QWidget* owner, const std::string& printer)
    : QDialog(owner), m_sPrinter(printer)
{
    setWindowTitle(tr("%1 Document Defaults").arg(FromLocal(printer)));
}

bool CDocumentDefaultsDlg::Load()
{
    if (RunAdminRequest(
            this, m_sPrinter, m_options,
            [printer = m_sPrinter](spooler::CSpoolerAdmin& admin, auto& options, std::string&) {
                return admin.GetPrinterOptions(printer, options);
            }) != ERROR_SUCCESS) {
        return false;
    }
    // A widget accepts no second layout while it has one, so any former layout goes first. Before
    // the first load this deletes null, which does nothing.
    delete layout();
    auto* top = new QVBoxLayout(this);
    auto* job = new QGroupBox(tr("Job defaults"));
    auto* jobForm = new QFormLayout(job);
    top->addWidget(job);
    QFormLayout* driverForm = nullptr;
    for (const spooler::PrinterOption& o : m_options) {
        QWidget* control = nullptr;
        if (o.bRange) {
            auto* spin = new QSpinBox;
            // The range has to come before the value: a spin box starts with 0 to 99 and would cut
            // a default of 150 down to 99.
            spin->setRange(o.nMin, o.nMax);
            spin->setValue(std::atoi(o.sDefault.c_str()));
            control = spin;
        } else {
            auto* combo = new QComboBox;
            for (const spooler::OptionChoice& c : o.choices)
                combo->addItem(OptionText(c.sLabel), FromLocal(c.sValue));
            // findData() gives -1 for a default that is not among the choices; max() turns that
            // into 0, so the first choice is shown.
            combo->setCurrentIndex(std::max(0, combo->findData(FromLocal(o.sDefault))));
            combo->setEnabled(o.choices.size() > 1);
            control = combo;
        }
        control->setObjectName(FromLocal(o.sKeyword));
        // Control() and Changes() pair options and controls by index, so every option must add
        // exactly one control, in the order of m_options.
        m_controls.push_back(control);
        if (o.bDriver) {
            // The group is made on the first driver option, so a printer without any shows no
            // empty box.
            if (driverForm == nullptr) {
                auto* driver = new QGroupBox(tr("Driver options"));
                driverForm = new QFormLayout(driver);
                top->addWidget(driver);
            }
            driverForm->addRow(tr("%1:").arg(OptionText(o.sLabel)), control);
        } else {
            jobForm->addRow(tr("%1:").arg(OptionText(o.sLabel)), control);
        }
    }
    if (m_options.empty())
        jobForm->addRow(new QLabel(tr("The printer offers no defaults to set.")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDocumentDefaultsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDocumentDefaultsDlg::reject);
    top->addWidget(buttons);
    return true;
}

QWidget* CDocumentDefaultsDlg::Control(const std::string& keyword) const
{
    for (std::size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].sKeyword == keyword)
            return m_controls[i];
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> CDocumentDefaultsDlg::Changes() const
{
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        const spooler::PrinterOption& o = m_options[i];
        std::string value;
        if (auto* spin = qobject_cast<QSpinBox*>(m_controls[i]))
            value = std::to_string(spin->value());
        else if (auto* combo = qobject_cast<QComboBox*>(m_controls[i]))
            value = combo->currentData().toString().toLocal8Bit().toStdString();
        // An empty value, as from a list without choices, is not sent. With a default of "2", a
        // spin box at 2 adds nothing, and at 3 it adds the keyword with "3".
        if (!value.empty() && value != o.sDefault)
            out.emplace_back(o.sKeyword, value);
    }
    return out;
}

bool CDocumentDefaultsDlg::Apply()
{
    const auto values = Changes();
    // With nothing changed no request is made, and OK simply closes the dialog.
    if (values.empty())
        return true;
    if (RunAdminRequest(
            this, m_sPrinter,
            [printer = m_sPrinter, values](spooler::CSpoolerAdmin& admin, std::string& message) {
                return admin.SetPrinterDefaults(printer, values, message);
            }) != ERROR_SUCCESS) {
        return false;
    }
    // The accepted values become the new defaults, so another Apply() sends only later changes.
    // After a failure this is not reached, and the same changes are sent again.
    for (std::size_t i = 0; i < m_options.size(); ++i)
        for (const auto& [keyword, value] : values)
            if (m_options[i].sKeyword == keyword)
                m_options[i].sDefault = value;
    return true;
}

void CDocumentDefaultsDlg::accept()
{
    // After a failed request the dialog stays open with the user's choices.
    if (Apply())
        QDialog::accept();
}

} // namespace presslet::printui
