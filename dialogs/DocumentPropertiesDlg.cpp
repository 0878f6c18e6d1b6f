// SPDX-License-Identifier: Apache-2.0
#include "dialogs/DocumentPropertiesDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>

#include "Shared/include/Job.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolerBackend.h"
#include "platform/win32/WinSpool.h"
#include "resources/Images.h"

namespace {

// Only marked for translation here; ReadControls looks it up under the same context when it shows
// the message.
constexpr const char* kNotWholeNumber =
    QT_TRANSLATE_NOOP("CDocumentPropertiesDlg", "Please enter a whole number.");

QString Local(const char* s)
{
    return QString::fromLocal8Bit(s);
}

QString Unsigned(DWORD v)
{
    // The largest 32-bit value, 4294967295, takes ten digits and a terminator, so 16 bytes are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%u", v);
    return QString::fromLatin1(text);
}

// Turns a dialog id into an object name, 1132 into "c1132". Control searches by the same name, so
// a control not named through here cannot be found by its id.
QString IdName(int nID)
{
    return QStringLiteral("c%1").arg(nID);
}

// The slider's own range runs from 0 to 100; a job's priority from 1 to 99.
int ClampPriority(int v)
{
    // Only the ends move: 100 becomes 99, 0 becomes 1, and 50 stays 50.
    return v >= 100 ? 99 : (v <= 0 ? 1 : v);
}

// A slider that reports every release of the mouse: a click in the groove
// moves the handle too, but Qt's sliderReleased only follows a drag.
class CPrioritySlider : public QSlider
{
public:
    CPrioritySlider(std::function<void()> onRelease, QWidget* parent)
        : QSlider(Qt::Horizontal, parent), m_fnRelease(std::move(onRelease))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The base class handles the release first, so the callback reads the slider after Qt has
        // finished with the click or drag.
        QSlider::mouseReleaseEvent(e);
        m_fnRelease();
    }

private:
    std::function<void()> m_fnRelease;
};

// Builds the message for a failed read or write: a fixed sentence, then the system's reason on a
// second line. An error code of 0, or one the system has no text for, leaves the fixed sentence
// alone.
std::string RefusalText(DWORD dwError)
{
    std::string text =
        LocalTr("CDocumentPropertiesDlg", "The document's properties were not changed.");
    char reason[512] = "";
    if (dwError != 0 && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwError, 0, reason,
                                       sizeof reason, nullptr) > 0) {
        std::string r = reason;
        // System messages end in a line break, which is removed before the text is looked up for
        // translation and shown.
        while (!r.empty() && (r.back() == '\n' || r.back() == '\r'))
            r.pop_back();
        text += "\n" + TranslateErrorText(r);
    }
    return text;
}

} // namespace

// Builds the controls, then copies the job into members and labels with Fill, and the members into
// the editable controls with ShowMembers. The order matters: Fill finds the labels by their ids,
// so they must exist by then, and ShowMembers needs the values and the settable mask that Fill
// reads.
CDocumentPropertiesDlg::CDocumentPropertiesDlg(CJob& job, QWidget* pParent, CRITICAL_SECTION* pLock)
    : QDialog(pParent), m_pJob(&job)
{
    setWindowTitle(tr("Document Properties"));
    setObjectName(QStringLiteral("dialog%1").arg(IDD));

    auto* pTop = new QVBoxLayout(this);

    auto* pTitleRow = new QHBoxLayout;
    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(IdName(129));
    pIcon->setPixmap(images::IconResource(129).pixmap(32, 32));
    // This text stays as the title when the job has no document name.
    auto* pTitle =
        new QLabel(QCoreApplication::translate("StatusText", "<Unable to connect>"), this);
    pTitle->setObjectName(IdName(1124));
    // Plain text keeps the angle brackets of the placeholder, and any markup in a document name,
    // visible as typed.
    pTitle->setTextFormat(Qt::PlainText);
    QFont bold = pTitle->font();
    bold.setBold(true);
    pTitle->setFont(bold);
    pTitleRow->addWidget(pIcon);
    pTitleRow->addWidget(pTitle, 1);
    pTop->addLayout(pTitleRow);

    auto* pGrid = new QGridLayout;
    struct Field {
        int nID;
        const char* label;
    };
    // Each row pairs a label with the id under which Fill later finds its value. The labels are
    // only marked here and translated in the loop, because the table is static and built once.
    static const Field kFields[] = {
        {1145, QT_TR_NOOP("Printer:")},       {1146, QT_TR_NOOP("Status:")},
        {1125, QT_TR_NOOP("Size:")},          {1127, QT_TR_NOOP("Pages:")},
        {1133, QT_TR_NOOP("Pages Printed:")}, {1126, QT_TR_NOOP("Owner:")},
        {1128, QT_TR_NOOP("Submitted:")},     {1129, QT_TR_NOOP("Datatype:")},
        {1130, QT_TR_NOOP("Processor:")},     {1134, QT_TR_NOOP("Driver:")}};
    int row = 0;
    for (const Field& f : kFields) {
        pGrid->addWidget(new QLabel(tr(f.label), this), row, 0);
        auto* pValue = new QLabel(this);
        pValue->setObjectName(IdName(f.nID));
        pValue->setTextFormat(Qt::PlainText);
        pValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pGrid->addWidget(pValue, row, 1);
        ++row;
    }
    m_pNotify = new QLineEdit(this);
    m_pNotify->setObjectName(IdName(1144));
    auto* pNotifyLabel = new QLabel(tr("&Notify:"), this);
    pNotifyLabel->setBuddy(m_pNotify);
    pGrid->addWidget(pNotifyLabel, row, 0);
    pGrid->addWidget(m_pNotify, row++, 1);
    m_pPosition = new QLineEdit(this);
    m_pPosition->setObjectName(IdName(1143));
    auto* pPositionLabel = new QLabel(tr("P&osition:"), this);
    pPositionLabel->setBuddy(m_pPosition);
    pGrid->addWidget(pPositionLabel, row, 0);
    pGrid->addWidget(m_pPosition, row++, 1);
    pGrid->setColumnStretch(1, 1);
    pTop->addLayout(pGrid);

    auto* pPriorityBox = new QGroupBox(this);
    auto* pPriorityGrid = new QGridLayout(pPriorityBox);
    m_pPriority = new CPrioritySlider([this] { OnPriorityReleased(); }, this);
    m_pPriority->setObjectName(IdName(1132));
    // The ends of this range are not valid priorities; ClampPriority pulls them in on a release
    // and again on OK.
    m_pPriority->setRange(0, 100);
    m_pPriority->setTickPosition(QSlider::TicksBelow);
    m_pPriority->setTickInterval(10);
    pPriorityGrid->addWidget(new QLabel(tr("Lowest"), this), 0, 0);
    pPriorityGrid->addWidget(m_pPriority, 0, 1);
    pPriorityGrid->addWidget(new QLabel(tr("Highest"), this), 0, 2);
    pPriorityGrid->addWidget(new QLabel(tr("Current Priority:"), this), 1, 0);
    m_pCurrentPriority = new QLabel(this);
    m_pCurrentPriority->setObjectName(IdName(1131));
    pPriorityGrid->addWidget(m_pCurrentPriority, 1, 1);
    pTop->addWidget(pPriorityBox);

    auto* pScheduleBox = new QGroupBox(this);
    auto* pScheduleGrid = new QGridLayout(pScheduleBox);
    m_pNoRestriction = new QRadioButton(tr("No Time &Restriction"), this);
    m_pNoRestriction->setObjectName(IdName(1140));
    m_pOnlyFrom = new QRadioButton(tr("Only &From"), this);
    m_pOnlyFrom->setObjectName(IdName(1141));
    m_pStart = new QTimeEdit(this);
    m_pStart->setObjectName(IdName(1135));
    m_pUntil = new QTimeEdit(this);
    m_pUntil->setObjectName(IdName(1136));
    // Minutes are all a job's window holds.
    m_pStart->setDisplayFormat(QStringLiteral("HH:mm"));
    m_pUntil->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* pToLabel = new QLabel(tr("&To"), this);
    pToLabel->setBuddy(m_pUntil);
    pToLabel->setMinimumWidth(pToLabel->sizeHint().width() +
                              pToLabel->fontMetrics().averageCharWidth());
    pScheduleGrid->addWidget(m_pNoRestriction, 0, 0, 1, 4);
    pScheduleGrid->addWidget(m_pOnlyFrom, 1, 0);
    pScheduleGrid->addWidget(m_pStart, 1, 1);
    pScheduleGrid->addWidget(pToLabel, 1, 2);
    pScheduleGrid->addWidget(m_pUntil, 1, 3);
    pTop->addWidget(pScheduleBox);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pTop->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDocumentPropertiesDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pNoRestriction, &QRadioButton::toggled, this,
            &CDocumentPropertiesDlg::OnScheduleChanged);
    connect(m_pOnlyFrom, &QRadioButton::toggled, this, &CDocumentPropertiesDlg::OnScheduleChanged);

    Fill(pLock);
    ShowMembers();
}

// Returns null for an id that no control was named with, so callers must check or know the id.
QWidget* CDocumentPropertiesDlg::Control(int nID) const
{
    return findChild<QWidget*>(IdName(nID));
}

// m_bOurs records for good whether this object may pause the job at all, m_bOn whether its pause
// is in force now. With bTake false both stay false, and End and Take do nothing, which leaves a
// pause made by the user alone.
CDialogPause::CDialogPause(CJob& job, bool bTake) : m_job(job), m_bOurs(bTake), m_bOn(bTake)
{
    if (bTake)
        m_job.Pause();
}

void CDialogPause::End()
{
    if (!m_bOn)
        return;
    // The flag is cleared so that a second End cannot resume the job again, which could undo a
    // pause made by somebody else in between.
    m_bOn = false;
    m_job.Resume();
}

void CDialogPause::Take()
{
    // Does nothing for a pause that was never ours, or one still in force, so Pause and Resume
    // stay paired.
    if (!m_bOurs || m_bOn)
        return;
    m_bOn = true;
    m_job.Pause();
}

// Adds the seasonal part to the zone's base bias. A zone one hour ahead of universal time has Bias
// -60; with a DaylightBias of -60 in summer the result is -120. When the system reports neither
// season, the base bias stands alone.
LONG CDocumentPropertiesDlg::CurrentBias()
{
    TIME_ZONE_INFORMATION tz{};
    const DWORD id = GetTimeZoneInformation(&tz);
    LONG bias = tz.Bias;
    if (id == TIME_ZONE_ID_STANDARD)
        bias += tz.StandardBias;
    else if (id == TIME_ZONE_ID_DAYLIGHT)
        bias += tz.DaylightBias;
    return bias;
}

int CDocumentPropertiesDlg::ToLocalMinutes(DWORD dwUniversal, LONG lBias)
{
    // The cast to a signed type comes before the subtraction, so a result below zero stays
    // negative. With a bias of -120, 1380 (23:00) becomes 1500, then 60, or 01:00 the next day.
    // With a bias of 300, 60 becomes -240, and adding 1440 gives 1200, or 20:00 the day before.
    const long m = (static_cast<long>(dwUniversal) - lBias) % 1440;
    return static_cast<int>(m < 0 ? m + 1440 : m);
}

DWORD CDocumentPropertiesDlg::ToUniversalMinutes(int nLocal, LONG lBias)
{
    // The reverse of ToLocalMinutes: local 60 with a bias of -120 gives -60, which wraps to 1380.
    const long m = (static_cast<long>(nLocal) + lBias) % 1440;
    return static_cast<DWORD>(m < 0 ? m + 1440 : m);
}

void CDocumentPropertiesDlg::Fill(CRITICAL_SECTION* pLock)
{
    // Held until the end of the method, because ji refers to the job's own record and its strings
    // are pointers. Everything kept for later is copied into labels or members before the lock is
    // let go.
    CMaybeLock lock(pLock);
    const JOB_INFO_2& ji = m_pJob->m_pi2;
    auto set = [this](int nID, const QString& text) {
        if (auto* pLabel = qobject_cast<QLabel*>(Control(nID)))
            pLabel->setText(text);
    };
    // A missing string leaves the field as it was made.
    auto setString = [&](int nID, const char* s) {
        if (s != nullptr)
            set(nID, Local(s));
    };
    setString(1124, ji.pDocument);
    set(1145, Local(m_pJob->m_printer.GetPrinterName().c_str()));
    set(1146, Local(m_pJob->GetStatusText(&TranslateStatusText).c_str()));
    set(1125, tr("%1 bytes").arg(Unsigned(ji.Size)));
    set(1127, Unsigned(ji.TotalPages));
    set(1133, Unsigned(ji.PagesPrinted));
    setString(1126, ji.pUserName);
    set(1128, Local(m_pJob->GetSubmittedText().c_str()));
    setString(1129, ji.pDatatype);
    setString(1130, ji.pPrintProcessor);
    setString(1134, ji.pDriverName);
    set(1131, Unsigned(ji.Priority));

    // A null notify name becomes an empty string, since a std::string cannot be built from null.
    m_sNotifyName = ji.pNotifyName != nullptr ? ji.pNotifyName : "";
    m_nPosition = static_cast<int>(ji.Position);
    m_nPriority = static_cast<int>(ji.Priority);
    // One bias serves both ends, so a season change between two calls cannot shift them apart.
    const LONG bias = CurrentBias();
    const int start = ToLocalMinutes(ji.StartTime, bias);
    const int until = ToLocalMinutes(ji.UntilTime, bias);
    m_startTime = QTime(start / 60, start % 60);
    m_untilTime = QTime(until / 60, until % 60);
    // Equal start and end times mean no restriction. The test uses the stored values, and accept
    // writes 0 and 0 for the same state.
    m_nSchedule = ji.StartTime == ji.UntilTime ? 0 : 1;

    // What this printer's spooler cannot change is shown but not offered.
    m_dwSettable = presslet::spooler::SettableJobFields(m_pJob->m_printer.m_hPrinter);
}

void CDocumentPropertiesDlg::ShowMembers()
{
    m_pNotify->setText(Local(m_sNotifyName.c_str()));
    m_pPosition->setText(QString::number(m_nPosition));
    m_pPriority->setValue(m_nPriority);
    m_pStart->setTime(m_startTime);
    m_pUntil->setTime(m_untilTime);
    (m_nSchedule == 0 ? m_pNoRestriction : m_pOnlyFrom)->setChecked(true);
    // The toggled signal comes only when a button changes state, so the time boxes are set here
    // explicitly as well.
    OnScheduleChanged();
    using namespace presslet::spooler;
    m_pNotify->setEnabled((m_dwSettable & JOB_FIELD_NOTIFY_NAME) != 0);
    m_pPosition->setEnabled((m_dwSettable & JOB_FIELD_POSITION) != 0);
    m_pPriority->setEnabled((m_dwSettable & JOB_FIELD_PRIORITY) != 0);
    // OnScheduleChanged governs only the time boxes; the radio buttons must be disabled here.
    if (!(m_dwSettable & JOB_FIELD_TIMES)) {
        m_pNoRestriction->setEnabled(false);
        m_pOnlyFrom->setEnabled(false);
        m_pStart->setEnabled(false);
        m_pUntil->setEnabled(false);
    }
}

void CDocumentPropertiesDlg::OnPriorityReleased()
{
    const int v = ClampPriority(m_pPriority->value());
    m_nPriority = v;
    // Puts the handle where the priority is: a release at 100 moves it back to 99. Setting the
    // value raises no mouse release, so this does not call itself.
    m_pPriority->setValue(v);
    m_pCurrentPriority->setText(Unsigned(static_cast<DWORD>(v)));
}

void CDocumentPropertiesDlg::OnScheduleChanged()
{
    // Both conditions are needed: a user who picks the window must not get time boxes whose values
    // accept would leave out.
    const bool bTimes =
        m_pOnlyFrom->isChecked() && (m_dwSettable & presslet::spooler::JOB_FIELD_TIMES) != 0;
    m_pStart->setEnabled(bTimes);
    m_pUntil->setEnabled(bTimes);
}

bool CDocumentPropertiesDlg::ReadControls()
{
    bool bOk = false;
    const int position = m_pPosition->text().trimmed().toInt(&bOk);
    // Empty text or "3a" fails here. The position is read before anything is stored, so a failure
    // leaves every member as it was.
    if (!bOk) {
        AfxMessageBox(LocalTr("CDocumentPropertiesDlg", kNotWholeNumber), MB_ICONEXCLAMATION);
        m_pPosition->setFocus();
        m_pPosition->selectAll();
        return false;
    }
    m_nPosition = position;
    // The job record takes strings in the local 8-bit encoding, the same one Fill decoded them
    // from.
    m_sNotifyName = m_pNotify->text().toLocal8Bit().toStdString();
    // The keyboard reaches the slider's ends without a release.
    m_nPriority = ClampPriority(m_pPriority->value());
    m_startTime = m_pStart->time();
    m_untilTime = m_pUntil->time();
    m_nSchedule = m_pNoRestriction->isChecked() ? 0 : 1;
    return true;
}

void CDocumentPropertiesDlg::accept()
{
    if (!ReadControls())
        return;
    // After Detach there is no job to write to, so OK just closes the dialog.
    if (m_pJob == nullptr) {
        QDialog::accept();
        return;
    }
    // The dialog's own pause ends first: what is written is the job as the
    // user left it, with the window the user set.
    if (m_pOwnPause != nullptr)
        m_pOwnPause->End();
    // The record written is the spooler's present one with our four changes,
    // read into a job of our own: the listed job belongs to its log.
    CJob fresh(m_pJob->m_printer, m_pJob->m_dwJobId);
    if (fresh.m_hrGetJob != 0) {
        // Nothing was written; the dialog stays with what was typed.
        const DWORD e = GetLastError();
        // The error code is read before this call, because pausing talks to the spooler and may
        // replace it. The pause is taken back before the message box, so the job does not start
        // printing while the user reads.
        if (m_pOwnPause != nullptr)
            m_pOwnPause->Take();
        AfxMessageBox(RefusalText(e), MB_ICONEXCLAMATION);
        return;
    }
    {
        using namespace presslet::spooler;
        // Copies the record but not its strings, whose pointers still lead into fresh. That object
        // must therefore live until SetJobA returns.
        JOB_INFO_2 info = fresh.m_pi2;
        // The record wants a writable char pointer, and this copy supplies one that stays valid
        // through the SetJobA call.
        std::string notify = m_sNotifyName;
        // A field the spooler cannot change keeps the value just read from it, here and in the
        // three tests below.
        if (m_dwSettable & JOB_FIELD_NOTIFY_NAME)
            info.pNotifyName = notify.data();
        if (m_dwSettable & JOB_FIELD_PRIORITY)
            info.Priority = static_cast<DWORD>(m_nPriority);
        if (m_dwSettable & JOB_FIELD_POSITION)
            info.Position = static_cast<DWORD>(m_nPosition);
        if (m_dwSettable & JOB_FIELD_TIMES) {
            if (m_nSchedule == 1) {
                // The bias is read again instead of reusing the one from Fill, as the season may
                // have changed while the dialog was open. With a bias of -120, 22:00 to 06:00 is
                // written as 1200 and 240.
                const LONG bias = CurrentBias();
                info.StartTime =
                    ToUniversalMinutes(m_startTime.hour() * 60 + m_startTime.minute(), bias);
                info.UntilTime =
                    ToUniversalMinutes(m_untilTime.hour() * 60 + m_untilTime.minute(), bias);
            } else {
                info.StartTime = 0;
                info.UntilTime = 0;
            }
        }
        // A refusal is said, and the dialog stays open with the user's
        // values, to be mended or cancelled.
        if (!SetJobA(m_pJob->m_printer.m_hPrinter, m_pJob->m_dwJobId, 2,
                     reinterpret_cast<LPBYTE>(&info), 0)) {
            const DWORD e = GetLastError();
            if (m_pOwnPause != nullptr)
                m_pOwnPause->Take();
            AfxMessageBox(RefusalText(e), MB_ICONEXCLAMATION);
            return;
        }
    }
    // The dialog's pause stays ended after a successful write; only the failure paths take it
    // again.
    QDialog::accept();
}
