// SPDX-License-Identifier: Apache-2.0
// The "Browse For Printer" and "Duplicate Printer Installation" dialogs on
// the offscreen platform: what OK returns, the message when nothing is
// chosen, the range of copies; and pictures of both and of the wait window.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "dialogs/BrowseForPrinterDlg.h"
#include "dialogs/InstallDupPrinterDlg.h"
#include "net/NetResource.h"
#include "tests/settings/TempRegistry.h"
#include "tests/ui_net/NetUiTestSupport.h"
#include "ui/controls/NetEnumTask.h"
#include "ui/controls/NetTreeCtrl.h"
#include "ui/controls/WaitDialog.h"

using nettest::CMessageBoxWatch;

namespace {

// Walks down from the root by node text, expanding each level before searching it. It gives null
// as soon as a level fails to expand or a name is not found. The last node found is returned
// without being expanded: for {"Test Net", "EAST", "ALPHA"} the root, "Test Net" and "EAST" are
// opened, and a caller that needs ALPHA's shares must expand ALPHA itself.
CNetResource* Open(CNetTreeCtrl* tree, std::initializer_list<const char*> path)
{
    // Null stands for the root, here and in FindChild.
    CNetResource* node = nullptr;
    for (const char* text : path) {
        if (!tree->ExpandNode(node))
            return nullptr;
        // The root has no row of its own to open in the view, so the first round skips this.
        if (node)
            tree->expand(tree->Model()->IndexOf(node));
        node = tree->FindChild(node, text);
        if (!node)
            return nullptr;
    }
    return node;
}

// Presses the real button instead of calling accept(), so the dialog's own wiring of OK is tested
// too. The dialog must have a button box with an OK button, as neither pointer is checked.
void ClickOk(QDialog& dlg)
{
    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// QtTest runs each private slot as a test, with init() before and cleanup() after each one, and
// again for each row of a data-driven test. No test can therefore rely on what another left in the
// registry or the network.
class BrowseForPrinterDlgTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_reg = std::make_unique<CTempRegistry>();
        QVERIFY(nettest::UseNetwork(nettest::kScenario));
    }
    void cleanup()
    {
        // Enumeration tasks may still be running when a test's dialog is gone. They are joined
        // before the temporary registry is dropped, so none runs on into the next test.
        CNetEnumTask::JoinAll();
        m_reg.reset();
    }

    void textsAndTopLevel()
    {
        CBrowseForPrinterDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Browse For Printer"));
        QStringList labels;
        for (auto* l : dlg.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral(
            "Select the network printer that you want to create a shortcut to.  Note: Printers "
            "are usually attached to computers.")));
        // The top level is filled in the background, so an exposed window may still have an empty
        // tree. QTRY_VERIFY keeps the event loop turning until the root is done, and the lookup of
        // "Local" below depends on that.
        QTRY_VERIFY(dlg.Tree()->Root()->IsEnumerated());
        QVERIFY(dlg.Tree()->Model()->HasCheckBoxes());
        QVERIFY(dlg.Tree()->FindChild(nullptr, "Local"));
    }

    // Gives the dialog ticked nodes and a typed name at once, and expects OK to return the ticked
    // ones only.
    void checkedPrintersWinOverATypedName()
    {
        CBrowseForPrinterDlg dlg;
        dlg.resize(360, 440);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CNetTreeCtrl* tree = dlg.Tree();
        CNetResource* alpha = Open(tree, {"Test Net", "EAST", "ALPHA"});
        CNetResource* local = Open(tree, {"Local"});
        QVERIFY(alpha && local);
        // BETA is a sibling of ALPHA, so it is looked up under the same parent instead of walking
        // the whole path again.
        CNetResource* beta = tree->FindChild(alpha->Parent(), "BETA");
        QVERIFY(tree->ExpandNode(alpha) && tree->ExpandNode(beta));
        // BETA is opened but never ticked, so none of its shares may turn up in the result.
        tree->expand(tree->Model()->IndexOf(beta));
        // ALPHA is a computer, not a share. Ticking it stands for the shares below it, which is
        // why both "color" and "laser" are in the expected list.
        tree->Model()->ToggleCheck(alpha);
        tree->ExpandNode(local);
        tree->expand(tree->Model()->IndexOf(alpha));
        tree->expand(tree->Model()->IndexOf(local));
        tree->Model()->ToggleCheck(tree->FindChild(local, "desk"));
        QTest::keyClicks(dlg.Edit(), QStringLiteral("\\\\TYPED\\name"));
        // The typed name reaches m_sFullName while typing, before OK. This shows that the name was
        // really there to be passed over.
        QCOMPARE(QString::fromStdString(dlg.m_sFullName), QStringLiteral("\\\\TYPED\\name"));
        nettest::Screenshot(&dlg, QStringLiteral("browse-dialog"));

        ClickOk(dlg);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Tree order: "Local" sorts before "Test Net".
        // This computer's printer by its own name: its share name opens nothing.
        const std::vector<std::string> want{"Desk Printer", "\\\\ALPHA\\color", "\\\\ALPHA\\laser"};
        QCOMPARE(dlg.m_list, want);
    }

    void nothingChosenShowsTheMessageAndStaysOpen()
    {
        CBrowseForPrinterDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTRY_VERIFY(dlg.Tree()->Root()->IsEnumerated());
        // The watch has to exist before the click, because the message comes up while ClickOk() is
        // still running.
        CMessageBoxWatch watch;
        ClickOk(dlg);
        QCOMPARE(watch.nSeen, 1);
        QCOMPARE(watch.sText, QStringLiteral("Please select a printer or click cancel"));
        QCOMPARE(watch.icon, QMessageBox::Critical);
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.m_list.empty());
    }

    // With nothing ticked, the result is the one name in the edit box, whether a selection or the
    // keyboard put it there. Each half uses a new dialog so that nothing carries over.
    void aSelectedShareOrATypedNameIsTheOnlyResult()
    {
        {
            CBrowseForPrinterDlg dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            CNetResource* laser = Open(dlg.Tree(), {"Test Net", "EAST", "BETA", "laser"});
            QVERIFY(laser);
            // Selecting a share fills the edit box with its full name and m_sShortName with the
            // last part: \\BETA\laser gives "laser".
            dlg.Tree()->SelectNode(laser);
            QCOMPARE(dlg.Edit()->text(), QStringLiteral("\\\\BETA\\laser"));
            QCOMPARE(QString::fromStdString(dlg.m_sShortName), QStringLiteral("laser"));
            ClickOk(dlg);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.m_list, std::vector<std::string>{"\\\\BETA\\laser"});
        }
        {
            CBrowseForPrinterDlg dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QTest::keyClicks(dlg.Edit(), QStringLiteral("\\\\ELSEWHERE\\plotter"));
            ClickOk(dlg);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.m_list, std::vector<std::string>{"\\\\ELSEWHERE\\plotter"});
        }
    }

    // A double click on a computer leaves the dialog open, while one on a share accepts it without
    // OK being pressed.
    void doubleClickOnAShareEndsTheDialog()
    {
        CBrowseForPrinterDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CNetTreeCtrl* tree = dlg.Tree();
        CNetResource* alpha = Open(tree, {"Test Net", "EAST", "ALPHA"});
        // Emitting doubleClicked by hand does not move the selection as a real mouse would, so the
        // node is selected first.
        tree->SelectNode(alpha);
        emit tree->doubleClicked(tree->Model()->IndexOf(alpha));
        QVERIFY(dlg.isVisible());
        CNetResource* color = Open(tree, {"Test Net", "EAST", "ALPHA", "color"});
        tree->SelectNode(color);
        emit tree->doubleClicked(tree->Model()->IndexOf(color));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_list, std::vector<std::string>{"\\\\ALPHA\\color"});
    }

    void waitWindowLooks()
    {
        CWaitDialog wait;
        wait.SetText(QStringLiteral("Searching the network for printers..."));
        wait.ShowNow();
        QVERIFY(QTest::qWaitForWindowExposed(&wait));
        QCOMPARE(wait.findChild<QLabel*>(QString::number(CWaitDialog::IDC_MESSAGE))->text(),
                 QStringLiteral("Searching the network for printers..."));
        QTest::qWait(300);
        nettest::Screenshot(&wait, QStringLiteral("wait-window"));
        // A spy records only what is emitted after it is made, so it must come before the key
        // press.
        QSignalSpy cancelled(&wait, &CWaitDialog::cancelled);
        QTest::keyClick(&wait, Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(wait.IsCancelled());
    }

    // Both ends of the range are tested from each side: 0 and 1, then 1000 and 1001. The last two
    // rows are a negative number and text that is no number.
    void copiesOutsideOneToAThousandAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("1000") << "1000" << true;
        QTest::newRow("1001") << "1001" << false;
        QTest::newRow("negative") << "-3" << false;
        QTest::newRow("text") << "many" << false;
    }
    void copiesOutsideOneToAThousandAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        CInstallDupPrinterDlg dlg;
        dlg.m_sOriginalName = "\\\\SRV\\Laser";
        dlg.m_sNewName = "Laser";
        dlg.m_sShareName = "LaserS";
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The controls carry their numeric id, written in decimal, as their object name.
        auto* copies =
            dlg.findChild<QLineEdit*>(QString::number(CInstallDupPrinterDlg::IDC_COPIES));
        QCOMPARE(copies->text(), QStringLiteral("1"));
        QVERIFY(copies->isVisible() && copies->isEnabled());
        if (typed == QLatin1String("1000"))
            nettest::Screenshot(&dlg, QStringLiteral("install-copy-dialog"));
        // The text is set whole and not typed key by key, so the check under test is the one made
        // on OK.
        copies->setText(typed);
        CMessageBoxWatch watch;
        ClickOk(dlg);
        // A dialog's result is Rejected until it is accepted, so a refused row compares false with
        // false here.
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        QCOMPARE(watch.nSeen, accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(watch.sText, QStringLiteral("Please enter an integer between 1 and 1000."));
            QVERIFY(dlg.isVisible());
        } else {
            QCOMPARE(dlg.m_nCopies, typed.toUInt());
            QCOMPARE(QString::fromStdString(dlg.m_sNewName), QStringLiteral("Laser"));
        }
    }

    void installCopyDialogShowsTheOriginal()
    {
        CInstallDupPrinterDlg dlg;
        // The members are set after construction and before show(), so the dialog must take its
        // texts from them no earlier than that.
        dlg.m_sOriginalName = "\\\\SRV\\Laser";
        dlg.m_sNewName = "Laser";
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Duplicate Printer Installation"));
        QCOMPARE(
            dlg.findChild<QLabel*>(QString::number(CInstallDupPrinterDlg::IDC_ORIGINAL))->text(),
            QStringLiteral("\\\\SRV\\Laser"));
        QCOMPARE(dlg.findChild<QLabel*>(QString::number(CInstallDupPrinterDlg::IDC_COPIES_LABEL))
                     ->text(),
                 QStringLiteral("How Many Copies"));
        dlg.findChild<QLineEdit*>(QString::number(CInstallDupPrinterDlg::IDC_SHARE_NAME))
            ->setText(QString());
        ClickOk(dlg);
        QVERIFY(dlg.m_sShareName.empty());
    }

private:
    std::unique_ptr<CTempRegistry> m_reg;
};

// Supplies main() with the QApplication. The .moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(BrowseForPrinterDlgTest)
#include "BrowseForPrinterDlgTest.moc"
