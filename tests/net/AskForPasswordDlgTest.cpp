// SPDX-License-Identifier: Apache-2.0
// The password dialog under the offscreen platform: its texts and controls,
// OK and Cancel, and the prompt that shows it for requests of other threads.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

#include "net/AskForPasswordDlg.h"
#include "net/NetConnect.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "tests/settings/TempRegistry.h"

namespace {

// Null when the id names no control or one of another type. The tests use the result unchecked, so
// pass only the ids of the two line edits.
QLineEdit* Edit(AskForPasswordDlg& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.Control(id));
}

// Looks the button up by its standard role rather than its text. Null means there is no button
// box, or a box without that button.
QPushButton* Button(QDialog& dlg, QDialogButtonBox::StandardButton which)
{
    auto* box = dlg.findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

// The search goes through nested children too, and texts come back raw: a label with a shortcut
// reads "&User name:", ampersand included.
QStringList LabelTexts(QWidget& w)
{
    QStringList texts;
    for (auto* label : w.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The password dialog that is showing now, or null.
AskForPasswordDlg* ShownDialog()
{
    // Only visible dialogs count, so one that was built but not yet shown, or already closed, is
    // passed over. Widgets may be touched only on the user-interface thread, so call this from
    // there.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<AskForPasswordDlg*>(w); dlg && dlg->isVisible())
            return dlg;
    return nullptr;
}

// Fills the shown dialog and presses OK (or Cancel) as a user would.
void Answer(AskForPasswordDlg* dlg, const QString& user, const QString& password, bool ok)
{
    // Keys are added to what the box already holds. The answers come out exact only because both
    // boxes start empty.
    QTest::keyClicks(Edit(*dlg, AskForPasswordDlg::IDC_USERNAME), user);
    QTest::keyClicks(Edit(*dlg, AskForPasswordDlg::IDC_PASSWORD), password);
    // This click closes the dialog and ends its event loop if it runs one, so it has to come after
    // the typing.
    QTest::mouseClick(Button(*dlg, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                      Qt::LeftButton);
}

// Answers the next password dialog as soon as it shows, from a timer of the
// user-interface thread (the dialog runs its own event loop meanwhile).
void AnswerWhenShown(const QString& user, const QString& password, bool ok)
{
    // The timer has no parent and outlives this call, so the lambda below keeps its own copies of
    // the answers.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, user, password, ok] {
        if (AskForPasswordDlg* dlg = ShownDialog()) {
            // Stopped first, so that events handled during the typing cannot fire it again and
            // answer twice. The deletion is deferred because the running lambda, with the user and
            // password it holds, belongs to the timer's connection and is still needed by Answer.
            poll->stop();
            poll->deleteLater();
            Answer(dlg, user, password, ok);
        }
    });
    // Fires only while this thread runs an event loop, such as that of a modal dialog.
    poll->start(20);
}

} // namespace

// Qt Test runs the private slots one after another on the thread of the QApplication, initTestCase
// before the others.
class AskForPasswordDlgTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // SelectBackend returns an error text, so an empty string means success. The last test
        // needs this backend for its demo network.
        QCOMPARE(QString::fromStdString(presslet::spooler::SelectBackend("demo")), QString());
    }

    void showsItsTextsAndControls()
    {
        AskForPasswordDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Enter Network Password"));
        const QStringList texts = LabelTexts(dlg);
        for (const char* t : {"Type your user name and password to access this resource.",
                              "Resource:", "Unknown", "&User name:", "&Password:"})
            QVERIFY2(texts.contains(QString::fromLatin1(t)), t);
        QCOMPARE(Edit(dlg, AskForPasswordDlg::IDC_PASSWORD)->echoMode(), QLineEdit::Password);
        auto* save = qobject_cast<QCheckBox*>(dlg.Control(AskForPasswordDlg::IDC_SAVE_PASSWORD));
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("Save Password"));
        // Saving is the default: the box is ticked until the user unticks it.
        QVERIFY(save->isChecked());
        QCOMPARE(Button(dlg, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(Button(dlg, QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }

    void opensWithTheResourceAndFocusInThePasswordBox()
    {
        AskForPasswordDlg dlg;
        // Set before show, since the label is expected to carry the name once the dialog is on
        // screen.
        dlg.m_sResource = "\\\\VAULT";
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        auto* resource = qobject_cast<QLabel*>(dlg.Control(AskForPasswordDlg::IDC_RESOURCE));
        QCOMPARE(resource->text(), QStringLiteral("\\\\VAULT"));
        QVERIFY(Edit(dlg, AskForPasswordDlg::IDC_USERNAME)->text().isEmpty());
        // Activation and focus arrive through events, so the check is repeated until it holds or
        // times out. The password box gets the focus although the user name is empty too.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(Edit(dlg, AskForPasswordDlg::IDC_PASSWORD)));

        // A look at it, with a typed password showing masked.
        if (const QByteArray shot = qgetenv("PRESSLET_SCREENSHOT"); !shot.isEmpty()) {
            QTest::keyClicks(Edit(dlg, AskForPasswordDlg::IDC_PASSWORD), QStringLiteral("secret"));
            QVERIFY(dlg.grab().save(QString::fromLocal8Bit(shot)));
        }
    }

    void tellsWhenThePasswordWasRefused()
    {
        // A missing label and a hidden one both give an empty string. A widget counts as visible
        // only when its window is shown, so each dialog is shown before this is called.
        auto refusedText = [](AskForPasswordDlg& dlg) {
            auto* label = dlg.findChild<QLabel*>(QStringLiteral("refusedText"));
            return label && label->isVisible() ? label->text() : QString();
        };
        AskForPasswordDlg first;
        first.m_sResource = "\\\\VAULT\\secret";
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QCOMPARE(refusedText(first), QString());
        AskForPasswordDlg again;
        again.m_sResource = "\\\\VAULT\\secret";
        again.m_bRefused = true;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(refusedText(again), QStringLiteral("The password was not accepted."));
        if (const QByteArray shot = qgetenv("PRESSLET_SCREENSHOT_REFUSED"); !shot.isEmpty())
            QVERIFY(again.grab().save(QString::fromLocal8Bit(shot)));
    }

    void okTakesTheAnswers()
    {
        AskForPasswordDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Untick "Save Password" where its box is drawn.
        QWidget* save = dlg.Control(AskForPasswordDlg::IDC_SAVE_PASSWORD);
        // A check box reacts only over its mark and text, not over its whole width. The middle of
        // a stretched box could miss; x = 6 at half the height (10 for a height of 20) lands on
        // the mark.
        QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(6, save->height() / 2));
        Answer(&dlg, QStringLiteral("demo"), QStringLiteral("vault-demo"), true);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(dlg.m_sUserName), QStringLiteral("demo"));
        QCOMPARE(QString::fromStdString(dlg.m_sPassword), QStringLiteral("vault-demo"));
        QCOMPARE(dlg.m_bSavePassword, FALSE);
    }

    void cancelTakesNothing()
    {
        AskForPasswordDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        Answer(&dlg, QStringLiteral("demo"), QStringLiteral("vault-demo"), false);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Both boxes were filled before Cancel, so empty members show that only OK copies the
        // answers out. The save flag likewise keeps its initial TRUE.
        QVERIFY(dlg.m_sUserName.empty());
        QVERIFY(dlg.m_sPassword.empty());
        QCOMPARE(dlg.m_bSavePassword, TRUE);
    }

    void promptOnTheUserInterfaceThread()
    {
        // Armed before Ask, because Ask does not return on this thread until the dialog is closed.
        AnswerWhenShown(QStringLiteral("demo"), QStringLiteral("vault-demo"), true);
        CPasswordRequest request;
        request.sResource = "\\\\VAULT";
        QVERIFY(DialogPasswordPrompt().Ask(request));
        QCOMPARE(QString::fromStdString(request.sUserName), QStringLiteral("demo"));
        QCOMPARE(QString::fromStdString(request.sPassword), QStringLiteral("vault-demo"));
        QCOMPARE(request.bSavePassword, TRUE);

        AnswerWhenShown(QStringLiteral("demo"), QStringLiteral("x"), false);
        CPasswordRequest cancelled;
        QVERIFY(!DialogPasswordPrompt().Ask(cancelled));
        QVERIFY(cancelled.sPassword.empty());
    }

    void workerRequestIsShownOnTheUserInterfaceThread()
    {
        // Tells the waiting thread that the worker is finished. The plain variables beside it are
        // read only after the join.
        std::atomic<bool> done{false};
        bool answered = false;
        CPasswordRequest request;
        request.sResource = "\\\\VAULT";
        std::thread::id dialogThread;
        auto* watch = new QTimer;
        QObject::connect(watch, &QTimer::timeout, [watch, &dialogThread] {
            if (ShownDialog()) {
                dialogThread = std::this_thread::get_id();
                watch->stop();
                watch->deleteLater();
            }
        });
        // Polls twice as often as the answering timer (10 ms against 20) to see the dialog before
        // it is closed.
        watch->start(10);
        AnswerWhenShown(QStringLiteral("demo"), QStringLiteral("vault-demo"), true);
        std::thread worker([&] {
            answered = DialogPasswordPrompt().Ask(request);
            done = true;
        });
        // Waits by running the event loop, which the worker needs to have its dialog shown here.
        // Joining first would block both threads for good.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        QCOMPARE(dialogThread, std::this_thread::get_id());
        worker.join();
        QVERIFY(answered);
        QCOMPARE(QString::fromStdString(request.sPassword), QStringLiteral("vault-demo"));
    }

    // A worker's request holds the store while its dialog shows; a request of
    // the user-interface thread waits for it without stopping that dialog.
    void storeServesAWorkerWhileTheInterfaceThreadWaits()
    {
        // Declared before the store, so it is destroyed after it.
        CTempRegistry reg;
        auto net = presslet::spooler::ActiveDemoNetwork();
        QVERIFY(net);
        // Drops a connection left from before, so that the first request has to log on.
        net->Disconnect("VAULT");

        // The dialog prompt, telling when a question has begun.
        struct CWatchedPrompt : IPasswordPrompt {
            std::atomic<int> nAsked{0};
            bool Ask(CPasswordRequest& r) override
            {
                // Counted before the dialog is asked for, so the count rises while the question is
                // still open.
                ++nAsked;
                return DialogPasswordPrompt().Ask(r);
            }
            // Passed on so that the dialog prompt can keep the worker's dialog going while this
            // thread waits for the store.
            void WaitingForTurn() override { DialogPasswordPrompt().WaitingForTurn(); }
        } prompt;
        CNetConnect store;
        store.SetPasswordPrompt(&prompt);

        std::atomic<bool> done{false};
        // Starts as a failure, so a result that was never written cannot pass for success.
        HRESULT workerResult = E_FAIL;
        std::thread worker([&] {
            workerResult = store.Connect("\\\\VAULT", 0, TRUE, TRUE, FALSE);
            done = true;
        });
        // Without serving events: the worker now holds the store and waits
        // for this thread to show its dialog.
        QDeadlineTimer deadline(30000);
        while (prompt.nAsked.load() == 0 && !deadline.hasExpired())
            std::this_thread::yield();
        QCOMPARE(prompt.nAsked.load(), 1);

        // Armed before the blocking Connect: the timer fires inside that call and answers the
        // worker's dialog, not one of its own.
        AnswerWhenShown(QStringLiteral("demo"), QStringLiteral("vault-demo"), true);
        QCOMPARE(store.Connect("\\\\VAULT", 0, TRUE, TRUE, FALSE), S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        worker.join();
        QCOMPARE(workerResult, S_OK);
        QCOMPARE(prompt.nAsked.load(), 1); // the second request found the record
        QCOMPARE(store.RecordCount(), std::size_t(1));
    }
};

// Supplies main with a QApplication; its thread is the user-interface thread of these tests. The
// moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(AskForPasswordDlgTest)
#include "AskForPasswordDlgTest.moc"
