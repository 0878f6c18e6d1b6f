// SPDX-License-Identifier: Apache-2.0
// The job properties dialog over jobs of the demo network: what it shows,
// the time window in the process's zone, the priority clamp, and what OK
// and Cancel write.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimeEdit>
#include <cstdlib>

#include "Shared/include/Job.h"
#include "dialogs/DocumentPropertiesDlg.h"
#include "tests/ui_jobs/JobTestSupport.h"

using namespace jobtest;

namespace {

// Sets TZ for the life of the object.
class CZone
{
public:
    // Keeps the old value as a copy, since the pointer from getenv may no longer be good after
    // setenv. The zone belongs to the whole process, so objects of this class must end in the
    // reverse order of their making.
    explicit CZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            // Tells a TZ that was unset from one that was set but empty, as the destructor has to
            // restore the two differently.
            m_bHad = true;
            m_sOld = old;
        }
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; without it, local time could go on using the zone set
        // before.
        tzset();
    }
    ~CZone()
    {
        if (m_bHad)
            setenv("TZ", m_sOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_bHad = false;
    std::string m_sOld;
};

// Where a part of a slider is drawn, in its own coordinates.
QRect SliderPart(const QSlider& slider, QStyle::SubControl part)
{
    // QSlider fills this option in a protected method, so the fields are copied through its public
    // getters. The rectangles are right only for the slider's current size and value and must be
    // fetched again after either changes.
    QStyleOptionSlider opt;
    opt.initFrom(&slider);
    opt.orientation = slider.orientation();
    opt.minimum = slider.minimum();
    opt.maximum = slider.maximum();
    opt.sliderPosition = slider.sliderPosition();
    opt.sliderValue = slider.value();
    opt.tickPosition = slider.tickPosition();
    opt.tickInterval = slider.tickInterval();
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider.style()->subControlRect(QStyle::CC_Slider, &opt, part, &slider);
}

// Runs each test on the demo network with one job given a time window and one job added that has
// no document name. Tests find a job with Job(), open the dialog on it, and read the outcome back
// from the network with NetJob().
class Dialog : public JobDocFixture
{
protected:
    CScenario Scenario() override
    {
        CScenario sc = JobScenario();
        auto& jobs = sc.m_servers[0].printers[0].jobs;
        // Times are minutes after midnight: 23 * 60 + 30 = 1410. The window runs past midnight, so
        // its end is a smaller number than its start.
        jobs[3].data.StartTime = 1410; // Memo.doc: 23:30 to 01:00 universal
        jobs[3].data.UntilTime = 60;
        jobs[3].data.PagesPrinted = 1;
        // The null document name is what Job(nullptr) finds later.
        CScenario::Job nameless = MakeJob(nullptr, "frank", 0, 10, 1);
        jobs.push_back(nameless);
        return sc;
    }

    void SetUp() override
    {
        JobDocFixture::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function. Without this check the
        // lines below would go on with a document that may not have been set up.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(doc->SetCurrentPrinterFilter("A", FALSE, TRUE), S_OK);
    }

    // Returns the first job of printer A with this document name, or null if there is none. A null
    // argument matches only a job whose own name is null, and the checks keep std::string from
    // being built from a null pointer.
    CJob* Job(const char* document)
    {
        CJobChangeLog* pLog = doc->m_jobLogs.FindChangeLog("A");
        if (pLog == nullptr)
            return nullptr;
        for (CJob* p : pLog->m_setItems) {
            const char* d = p->m_pi2.pDocument;
            if ((document == nullptr && d == nullptr) ||
                (document != nullptr && d != nullptr && std::string(d) == document))
                return p;
        }
        return nullptr;
    }

    std::string Text(CDocumentPropertiesDlg& dlg, int id)
    {
        auto* l = qobject_cast<QLabel*>(dlg.Control(id));
        return l != nullptr ? l->text().toStdString() : "<none>";
    }
};

TEST(DocumentPropertiesBias, FollowsTheZoneAndItsDaylightSaving)
{
    {
        CZone zone("UTC-1"); // an hour ahead of universal time, no daylight saving
        TIME_ZONE_INFORMATION tz{};
        EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_UNKNOWN);
        EXPECT_EQ(CDocumentPropertiesDlg::CurrentBias(), -60);
    }
    {
        // One hour ahead of universal time, two in summer, from the last Sunday of March to the
        // last Sunday of October.
        CZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        TIME_ZONE_INFORMATION tz{};
        const DWORD id = GetTimeZoneInformation(&tz);
        EXPECT_EQ(tz.Bias, -60);
        EXPECT_EQ(tz.DaylightBias, -60);
        // Which half of the year applies depends on the day the test runs, so both are accepted
        // and the expected bias follows from the answer.
        ASSERT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
        // In summer the two parts add up: -60 + -60 = -120.
        EXPECT_EQ(CDocumentPropertiesDlg::CurrentBias(), id == TIME_ZONE_ID_STANDARD ? -60 : -120);
    }
    {
        CZone zone("EST5EDT,M3.2.0,M11.1.0");
        const LONG bias = CDocumentPropertiesDlg::CurrentBias();
        // Behind universal time the bias is positive: 300 minutes in winter, 240 in summer.
        EXPECT_TRUE(bias == 300 || bias == 240) << bias;
    }
    // Local time is universal time minus the bias, wrapped into 0 to 1439. 1410 + 60 = 1470 wraps
    // to 30, 30 - 60 = -30 wraps to 1410, and 1439 + 840 = 2279 wraps to 839. Each row is also
    // converted back and must give the value it started from.
    struct {
        DWORD universal;
        LONG bias;
        int local;
    } cases[] = {{1410, -60, 30}, {0, -60, 60}, {30, 60, 1410}, {1439, -840, 839}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CDocumentPropertiesDlg::ToLocalMinutes(c.universal, c.bias), c.local);
        EXPECT_EQ(CDocumentPropertiesDlg::ToUniversalMinutes(c.local, c.bias), c.universal);
    }
}

TEST_F(Dialog, ShowsTheJobAndItsWindowInLocalTimeAndWritesItBackUnchanged)
{
    // The zone must be set before the dialog is built and last until it has written, because both
    // directions of the conversion use it.
    CZone zone("UTC-1");
    CJob* pJob = Job("Memo.doc");
    ASSERT_NE(pJob, nullptr);
    CDocumentPropertiesDlg dlg(*pJob);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Document Properties"));
    EXPECT_EQ(Text(dlg, 1124), "Memo.doc");
    EXPECT_EQ(Text(dlg, 1145), "A");
    EXPECT_EQ(Text(dlg, 1146), pJob->GetStatusText());
    EXPECT_EQ(Text(dlg, 1125), "2500 bytes");
    EXPECT_EQ(Text(dlg, 1127), "2");
    EXPECT_EQ(Text(dlg, 1133), "1");
    EXPECT_EQ(Text(dlg, 1126), "carol");
    EXPECT_EQ(Text(dlg, 1128), pJob->GetSubmittedText());
    EXPECT_EQ(Text(dlg, 1129), "RAW");
    EXPECT_EQ(Text(dlg, 1130), "WinPrint");
    EXPECT_EQ(Text(dlg, 1134), "Demo Driver");
    EXPECT_EQ(Text(dlg, 1131), "1");
    EXPECT_EQ(dlg.m_pNotify->text(), QStringLiteral("carol"));
    EXPECT_TRUE(dlg.m_pNotify->isEnabled()) << "the demo spooler takes every field";
    EXPECT_TRUE(dlg.m_pPosition->isEnabled());

    EXPECT_TRUE(dlg.m_pOnlyFrom->isChecked());
    // 1410 universal is 30 minutes past midnight here, and 60 becomes 120, which is 02:00.
    EXPECT_EQ(dlg.m_pStart->time(), QTime(0, 30));
    EXPECT_EQ(dlg.m_pUntil->time(), QTime(2, 0));
    EXPECT_TRUE(dlg.m_pStart->isEnabled());
    Screenshot(dlg, "document-properties");

    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Read from the demo network and not from pJob, so this shows what was really written. An OK
    // without edits must give back the same minutes: 30 - 60 = -30, which wraps to 1410.
    JobData j = NetJob("A", "Memo.doc");
    EXPECT_EQ(j.StartTime, 1410u);
    EXPECT_EQ(j.UntilTime, 60u);

    // 01:15 local is 00:15 universal.
    CDocumentPropertiesDlg again(*pJob);
    again.m_pStart->setTime(QTime(1, 15));
    again.m_pNotify->setText(QStringLiteral("ops"));
    again.accept();
    j = NetJob("A", "Memo.doc");
    EXPECT_EQ(j.StartTime, 15u);
    EXPECT_EQ(j.UntilTime, 60u);
    EXPECT_EQ(j.NotifyName.value_or(""), "ops");
}

TEST_F(Dialog, NoWindowOpensWithoutRestrictionAndWritesZeroes)
{
    CJob* pJob = Job("Quarterly report.pdf");
    ASSERT_NE(pJob, nullptr);
    CDocumentPropertiesDlg dlg(*pJob);
    EXPECT_TRUE(dlg.m_pNoRestriction->isChecked());
    EXPECT_FALSE(dlg.m_pStart->isEnabled());
    EXPECT_FALSE(dlg.m_pUntil->isEnabled());
    dlg.m_pOnlyFrom->setChecked(true);
    EXPECT_TRUE(dlg.m_pStart->isEnabled());
    EXPECT_TRUE(dlg.m_pUntil->isEnabled());
    // A time is entered and the restriction then taken off again. OK must write 0 and 0, not the
    // 480 minutes still standing in the disabled field.
    dlg.m_pStart->setTime(QTime(8, 0));
    dlg.m_pNoRestriction->setChecked(true);
    EXPECT_FALSE(dlg.m_pStart->isEnabled());
    dlg.accept();
    const JobData j = NetJob("A", "Quarterly report.pdf");
    EXPECT_EQ(j.StartTime, 0u);
    EXPECT_EQ(j.UntilTime, 0u);
}

TEST_F(Dialog, TheSliderClampsOnEveryRelease)
{
    CJob* pJob = Job("budget.xls");
    ASSERT_NE(pJob, nullptr);
    CDocumentPropertiesDlg dlg(*pJob);
    dlg.show();
    // The slider's parts have their final places only once the dialog is laid out and shown, and
    // the mouse positions below are worked out from them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* current = qobject_cast<QLabel*>(dlg.Control(1131));
    EXPECT_EQ(current->text(), QStringLiteral("7"));
    // The handle dragged past either end.
    QSlider* slider = dlg.m_pPriority;
    const QRect groove = SliderPart(*slider, QStyle::SC_SliderGroove);
    // Each drag ends 20 pixels outside the groove. The slider itself runs up to 100, so the 99
    // shown at the right end is the work of the clamp.
    const struct {
        int x;
        int shown;
    } drags[] = {{groove.right() + 20, 99}, {groove.left() - 20, 1}};
    for (const auto& d : drags) {
        // Fetched anew for each drag, since the one before has moved the handle.
        const QPoint handle = SliderPart(*slider, QStyle::SC_SliderHandle).center();
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
        ASSERT_TRUE(slider->isSliderDown());
        // Built by hand so that it looks like part of a drag: no button changes state, but the
        // left one is held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(d.x, handle.y()),
                         slider->mapToGlobal(QPointF(d.x, handle.y())), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(d.x, handle.y()));
        EXPECT_FALSE(slider->isSliderDown());
        EXPECT_EQ(slider->value(), d.shown);
        EXPECT_EQ(current->text(), QString::number(d.shown));
    }

    // Clicks in the groove move the handle a page at a time (the middle
    // button to the place clicked), without a drag; each one is clamped
    // when the button comes up.
    const QPoint right(groove.right() - 1, groove.center().y());
    const QPoint left(groove.left() + 1, groove.center().y());
    // Rows run in order, each starting where the last one ended: 1 to 99, back to 1, then the same
    // with the middle button. Twelve page steps are enough to cross the whole range, while the
    // middle button needs one click.
    const struct {
        Qt::MouseButton button;
        QPoint at;
        int clicks;
        int end;
    } grooves[] = {{Qt::LeftButton, right, 12, 99},
                   {Qt::LeftButton, left, 12, 1},
                   {Qt::MiddleButton, right, 1, 99},
                   {Qt::MiddleButton, left, 1, 1}};
    for (const auto& g : grooves) {
        for (int i = 0; i < g.clicks; ++i) {
            QTest::mouseClick(slider, g.button, Qt::NoModifier, g.at);
            // Checked after each click and not just at the end, so a value outside the range can't
            // show up in between.
            EXPECT_GE(slider->value(), 1);
            EXPECT_LE(slider->value(), 99);
            EXPECT_EQ(current->text(), QString::number(slider->value()));
        }
        EXPECT_EQ(slider->value(), g.end);
    }
}

TEST_F(Dialog, OkClampsThePriorityAndARefusedUpdateIsSaidAndKeepsTheDialog)
{
    CJob* pJob = Job("budget.xls");
    ASSERT_NE(pJob, nullptr);
    CDocumentPropertiesDlg dlg(*pJob);
    dlg.show();
    // The keyboard reaches the slider's end without a release.
    dlg.m_pPriority->setFocus();
    QTest::keyClick(dlg.m_pPriority, Qt::Key_End);
    // Confirms that the value really is out of range before OK, or the 99 expected at the end
    // would prove nothing.
    ASSERT_EQ(dlg.m_pPriority->value(), 100);
    dlg.m_pNotify->setText(QStringLiteral("written"));

    // A place beyond the end of the queue is refused by the spooler: the
    // user hears of it and keeps every value typed.
    dlg.m_pPosition->setText(QStringLiteral("99"));
    dlg.accept();
    ASSERT_EQ(prompt.messages.size(), 1u);
    // rfind with position 0 matches only at the start of the text, so whatever follows this
    // sentence is left open.
    EXPECT_EQ(prompt.messages[0].rfind("The document's properties were not changed.", 0), 0u)
        << prompt.messages[0];
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_pNotify->text(), QStringLiteral("written"));
    JobData j = NetJob("A", "budget.xls");
    // The refused position holds back the whole update: the priority and the notify name, fine in
    // themselves, are not written either.
    EXPECT_EQ(j.Priority, 7u);
    EXPECT_EQ(j.NotifyName.value_or(""), "Bob");

    dlg.m_pPosition->setText(QStringLiteral("1"));
    dlg.accept();
    // Still the one message from the refused attempt; the second OK adds none.
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    j = NetJob("A", "budget.xls");
    EXPECT_EQ(j.Priority, 99u);
    EXPECT_EQ(j.NotifyName.value_or(""), "written");
    EXPECT_EQ(j.Position, 1u);
}

TEST_F(Dialog, APositionThatIsNotAWholeNumberKeepsTheDialogOpen)
{
    CJob* pJob = Job("poster.ps");
    ASSERT_NE(pJob, nullptr);
    const JobData before = NetJob("A", "poster.ps");
    CDocumentPropertiesDlg dlg(*pJob);
    dlg.show();
    dlg.m_pPosition->setText(QStringLiteral("2.5"));
    // A valid change made beside the bad position. It must not be written now, but must still be
    // in the dialog for the second OK, which stores 30.
    dlg.m_pPriority->setValue(30);
    dlg.accept();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "Please enter a whole number.");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(NetJob("A", "poster.ps").Priority, before.Priority);

    // Moved to the front of the queue.
    dlg.m_pPosition->setText(QStringLiteral("1"));
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(prompt.messages.size(), 1u);
    const JobData after = NetJob("A", "poster.ps");
    EXPECT_EQ(after.Priority, 30u);
    EXPECT_EQ(after.Position, 1u);
}

// A missing document name leaves the text the label was built with, while a job without an owner
// shows an empty label.
TEST_F(Dialog, MissingStringsLeaveTheTemplateTexts)
{
    CJob* pJob = Job(nullptr);
    ASSERT_NE(pJob, nullptr);
    CDocumentPropertiesDlg dlg(*pJob);
    EXPECT_EQ(Text(dlg, 1124), "<Unable to connect>");
    EXPECT_EQ(Text(dlg, 1126), "frank");
    CJob* pNoOwner = Job("Label sheet");
    ASSERT_NE(pNoOwner, nullptr);
    CDocumentPropertiesDlg other(*pNoOwner);
    EXPECT_EQ(Text(other, 1126), "");
}

TEST_F(Dialog, ADetachedDialogWritesNothing)
{
    CJob* pJob = Job("Memo.doc");
    ASSERT_NE(pJob, nullptr);
    CDocumentPropertiesDlg dlg(*pJob);
    dlg.m_pNotify->setText(QStringLiteral("late"));
    // Once detached, the dialog can still be accepted, but the edited name goes nowhere and the
    // job keeps "carol".
    dlg.Detach();
    dlg.accept();
    EXPECT_EQ(NetJob("A", "Memo.doc").NotifyName.value_or(""), "carol");
}

} // namespace
