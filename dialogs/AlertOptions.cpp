// SPDX-License-Identifier: Apache-2.0
#include "dialogs/AlertOptions.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "settings/UISettings.h"

// Lets the user choose which alerts are raised, their time limits and a program to run. Values
// pass through three places: the settings object, the page's public members and the widgets.
// ReadFrom and StoreIn copy between settings and members, while UpdateData copies between members
// and widgets. To show stored settings, ReadFrom therefore has to come before UpdateData(FALSE);
// to keep edits, UpdateData(TRUE) has to come before StoreIn.
CAlertOptions::CAlertOptions(QWidget* pParent) : CPropertyPage(IDD, tr("Alerts"), pParent)
{
    auto* kinds = new QGroupBox(tr("Raise an alert when"), this);
    m_pPrinterErrors = new QCheckBox(
        tr("a printer needs attention (error, paper, no toner, door open, offline...)"), kinds);
    m_pPrinterErrors->setObjectName(QStringLiteral("alertPrinterErrors"));
    m_pTonerLow = new QCheckBox(tr("a printer's toner runs low"), kinds);
    m_pTonerLow->setObjectName(QStringLiteral("alertTonerLow"));
    m_pJobWaiting = new QCheckBox(tr("a job has waited without printing for more than"), kinds);
    m_pJobWaiting->setObjectName(QStringLiteral("alertJobWaiting"));
    m_pWaitMinutes = new QSpinBox(kinds);
    m_pWaitMinutes->setObjectName(QStringLiteral("alertWaitMinutes"));
    // One minute to one day (1440). The spin box clamps what UpdateData loads, so a stored 0 shows
    // as 1 and is saved back as 1.
    m_pWaitMinutes->setRange(1, 24 * 60);
    m_pWaitMinutes->setSuffix(tr(" minutes"));
    m_pServerDown = new QCheckBox(tr("a server stops answering, and when it answers again"), kinds);
    m_pServerDown->setObjectName(QStringLiteral("alertServerDown"));
    auto* grid = new QGridLayout(kinds);
    grid->addWidget(m_pPrinterErrors, 0, 0, 1, 2);
    // The indent shows that the toner box depends on the printer box above it; Enable enforces the
    // same link.
    auto* toner = new QHBoxLayout;
    toner->addSpacing(20);
    toner->addWidget(m_pTonerLow);
    grid->addLayout(toner, 1, 0, 1, 2);
    grid->addWidget(m_pJobWaiting, 2, 0);
    grid->addWidget(m_pWaitMinutes, 2, 1);
    grid->addWidget(m_pServerDown, 3, 0, 1, 2);

    auto* quiet = new QGroupBox(tr("A printer that keeps failing"), this);
    auto* quietLabel = new QLabel(tr("Alert again only after it stayed ready for"), quiet);
    m_pQuietSeconds = new QSpinBox(quiet);
    m_pQuietSeconds->setObjectName(QStringLiteral("alertQuietSeconds"));
    // Unlike the waiting time, 0 is accepted here; the upper limit is one day, 86400 seconds.
    m_pQuietSeconds->setRange(0, 24 * 3600);
    m_pQuietSeconds->setSuffix(tr(" seconds"));
    quietLabel->setBuddy(m_pQuietSeconds);
    auto* quietRow = new QHBoxLayout(quiet);
    quietRow->addWidget(quietLabel);
    quietRow->addWidget(m_pQuietSeconds);
    quietRow->addStretch(1);

    auto* program = new QGroupBox(tr("Program to run for each alert"), this);
    m_pProgram = new QLineEdit(program);
    m_pProgram->setObjectName(QStringLiteral("alertProgram"));
    // Typing is blocked, so the path changes only through Choose, Clear or UpdateData.
    m_pProgram->setReadOnly(true);
    m_pProgram->setPlaceholderText(tr("(none)"));
    m_pChoose = new QPushButton(tr("C&hoose..."), program);
    m_pChoose->setObjectName(QStringLiteral("alertChooseProgram"));
    m_pClear = new QPushButton(tr("C&lear"), program);
    m_pClear->setObjectName(QStringLiteral("alertClearProgram"));
    auto* note = new QLabel(tr("It is started directly, without a shell, with three arguments: "
                               "the printer, the server and the reason."),
                            program);
    note->setWordWrap(true);
    auto* programGrid = new QGridLayout(program);
    programGrid->addWidget(m_pProgram, 0, 0);
    programGrid->addWidget(m_pChoose, 0, 1);
    programGrid->addWidget(m_pClear, 0, 2);
    programGrid->addWidget(note, 1, 0, 1, 3);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(kinds);
    outer->addWidget(quiet);
    outer->addWidget(program);
    outer->addStretch(1);

    connect(m_pPrinterErrors, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(m_pJobWaiting, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(m_pChoose, &QPushButton::clicked, this, [this] {
        std::string sChosen;
        // Tested at each click, so a chooser assigned after construction still replaces the file
        // dialog.
        if (m_fnChooseProgram)
            sChosen = m_fnChooseProgram();
        else
            sChosen = QFileDialog::getOpenFileName(this, tr("Alert Program")).toStdString();
        // A cancelled dialog yields an empty string, which leaves the present program in place;
        // removing it is left to the Clear button.
        if (!sChosen.empty())
            m_pProgram->setText(QString::fromStdString(sChosen));
    });
    connect(m_pClear, &QPushButton::clicked, this, [this] { m_pProgram->clear(); });
}

// Greys out the two controls that depend on a checkbox. Their values stay untouched, so a ticked
// toner box is still saved as ticked while disabled.
void CAlertOptions::Enable()
{
    m_pTonerLow->setEnabled(m_pPrinterErrors->isChecked());
    m_pWaitMinutes->setEnabled(m_pJobWaiting->isChecked());
}

// TRUE reads the widgets into the members, FALSE shows the members in the widgets. Neither
// direction touches the settings or rejects a value, so the result is TRUE either way.
BOOL CAlertOptions::UpdateData(BOOL bSave)
{
    if (bSave) {
        m_bPrinterErrors = m_pPrinterErrors->isChecked();
        m_bTonerLow = m_pTonerLow->isChecked();
        m_bJobWaiting = m_pJobWaiting->isChecked();
        m_nJobWaitMinutes = m_pWaitMinutes->value();
        m_bServerDown = m_pServerDown->isChecked();
        m_nQuietSeconds = m_pQuietSeconds->value();
        m_sProgram = m_pProgram->text().toStdString();
        return TRUE;
    }
    m_pPrinterErrors->setChecked(m_bPrinterErrors != FALSE);
    m_pTonerLow->setChecked(m_bTonerLow != FALSE);
    m_pJobWaiting->setChecked(m_bJobWaiting != FALSE);
    m_pWaitMinutes->setValue(m_nJobWaitMinutes);
    m_pServerDown->setChecked(m_bServerDown != FALSE);
    m_pQuietSeconds->setValue(m_nQuietSeconds);
    m_pProgram->setText(QString::fromStdString(m_sProgram));
    // Needed despite the toggled connections: setChecked emits nothing when the state stays the
    // same. Loading FALSE into a box that is still unchecked would otherwise leave its dependent
    // control enabled.
    Enable();
    return TRUE;
}

// Fills the members only; the widgets keep their old contents until UpdateData(FALSE).
void CAlertOptions::ReadFrom(const CTolvUISettings& s)
{
    m_bPrinterErrors = s.bAlertPrinterErrors;
    m_bTonerLow = s.bAlertTonerLow;
    m_bJobWaiting = s.bAlertJobWaiting;
    m_nJobWaitMinutes = s.nAlertJobWaitMinutes;
    m_bServerDown = s.bAlertServerDown;
    m_nQuietSeconds = s.nAlertQuietSeconds;
    m_sProgram = s.sAlertProgram;
}

// Writes the members as they stand, so edits not yet fetched by UpdateData(TRUE) are not included.
void CAlertOptions::StoreIn(CTolvUISettings& s) const
{
    s.bAlertPrinterErrors = m_bPrinterErrors;
    s.bAlertTonerLow = m_bTonerLow;
    s.bAlertJobWaiting = m_bJobWaiting;
    s.nAlertJobWaitMinutes = m_nJobWaitMinutes;
    s.bAlertServerDown = m_bServerDown;
    s.nAlertQuietSeconds = m_nQuietSeconds;
    s.sAlertProgram = m_sProgram;
}
