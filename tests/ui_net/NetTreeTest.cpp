// SPDX-License-Identifier: Apache-2.0
// The network tree over a demo network: what it shows, the check boxes,
// the search of checked containers, refused and dead servers, and that
// enumeration leaves the event loop running.
#include <QAbstractItemModelTester>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/TolvDoc.h"
#include "net/NetResource.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppBrowse.h"
#include "platform/win32/MprServers.h"
#include "tests/settings/TempRegistry.h"
#include "tests/ui_net/NetUiTestSupport.h"
#include "ui/controls/NetEnumTask.h"
#include "ui/controls/NetTreeCtrl.h"
#include "ui/controls/WaitDialog.h"
#include "ui/net/NetworkBrowseView.h"

using nettest::CConnector;
using nettest::UseNetwork;

namespace {

// The path of texts from the top, e.g. {"Test Net", "EAST", "ALPHA"}.
CNetResource* Find(CNetTreeCtrl& tree, std::initializer_list<const char*> path)
{
    // A null node stands for the top of the tree, so the first round fills the top level.
    CNetResource* node = nullptr;
    for (const char* text : path) {
        // Each node is expanded before its child is looked up, but the last one found is not. A
        // test that wants the children of the result has to expand it itself. A null result means
        // either that a level could not be expanded or that the text is not there.
        if (!tree.ExpandNode(node))
            return nullptr;
        node = tree.FindChild(node, text);
        if (!node)
            return nullptr;
    }
    return node;
}

// Reads the rows the model already holds and expands nothing, so an unexpanded parent gives an
// empty list.
QStringList Texts(CNetTreeCtrl& tree, CNetResource* parent)
{
    QStringList out;
    for (CNetResource* n : tree.Model()->Rows(parent))
        out << QString::fromStdString(n->DisplayText());
    return out;
}

// The printer has no share name, which is the case the remote name check is about.
const char* const kOnePrinter = R"json({ "servers": [
    { "local": true, "printers": [ { "name": "Only One", "comment": "by the door" } ] } ] })json";
const char* const kNoPrinters = R"json({ "servers": [ { "local": true } ] })json";

} // namespace

// Tests CNetTreeCtrl, its model and the network view against a demo network. Each test runs
// between init and cleanup, so it starts with a registry of its own and the standard scenario. A
// test that needs another network or the ipp backend puts it in place itself before it makes its
// tree; the next init sets the scenario again.
class NetTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_reg = std::make_unique<CTempRegistry>();
        QVERIFY(UseNetwork(nettest::kScenario));
    }
    void cleanup()
    {
        // An enumeration whose wait was cancelled may still be running here. It has to end before
        // the registry is taken away.
        CNetEnumTask::JoinAll();
        m_reg.reset();
    }

    void topLevelHoldsTheNetworkThenLocal()
    {
        CNetTreeCtrl tree;
        QVERIFY(tree.FillTopLevel());
        // The rows are in the order of their texts, not of the enumeration.
        QCOMPARE(Texts(tree, nullptr), (QStringList{"Local", "Test Net"}));
        CNetResource* local = tree.FindChild(nullptr, "Local");
        QCOMPARE(local->dwDisplayType, RESOURCEDISPLAYTYPE_NETWORK);
        QCOMPARE(local->dwUsage, RESOURCEUSAGE_CONTAINER);
        QCOMPARE(QString::fromStdString(local->lpComment.value_or("")),
                 QStringLiteral("Local Printers"));
        QVERIFY(!local->lpRemoteName && !local->lpLocalName);
        // Unknown children show an expand button.
        QVERIFY(tree.Model()->hasChildren(tree.Model()->IndexOf(local)));
        QCOMPARE(local->ImageIndex(), 28);
        // A shared printer of this computer shows its share name and goes
        // by its own name.
        CNetResource* desk = Find(tree, {"Local", "desk"});
        QVERIFY(desk);
        QCOMPARE(QString::fromStdString(*desk->lpRemoteName), QStringLiteral("desk"));
        QCOMPARE(QString::fromStdString(desk->PrinterName()), QStringLiteral("Desk Printer"));
    }

    void domainsServersAndSharesWithTheirTextsAndImages()
    {
        CNetTreeCtrl tree;
        CNetResource* alpha = Find(tree, {"Test Net", "EAST", "ALPHA"});
        QVERIFY(alpha);
        QCOMPARE(alpha->ImageIndex(), 27);
        // The parent of ALPHA is the domain EAST.
        QCOMPARE(alpha->Parent()->ImageIndex(), 29);
        QVERIFY(tree.ExpandNode(alpha));
        // Sorted by text; the printer that is not shared is not offered.
        QCOMPARE(Texts(tree, alpha), (QStringList{"color", "laser"}));
        CNetResource* laser = tree.FindChild(alpha, "laser");
        QCOMPARE(laser->ImageIndex(), 12);
        // A printer is a leaf from the start; a container keeps its button until an enumeration
        // finds it empty.
        QVERIFY(!tree.Model()->hasChildren(tree.Model()->IndexOf(laser)));
        QCOMPARE(QString::fromStdString(laser->PrinterName()), QStringLiteral("\\\\ALPHA\\laser"));
    }

    // Two nodes may show the same text, so a share is told apart by its remote name, which
    // includes the server.
    void twoServersWithTheSameShareName()
    {
        CNetTreeCtrl tree;
        CNetResource* a = Find(tree, {"Test Net", "EAST", "ALPHA", "laser"});
        CNetResource* b = Find(tree, {"Test Net", "EAST", "BETA", "laser"});
        QVERIFY(a && b);
        QVERIFY(a != b);
        QCOMPARE(a->DisplayText(), b->DisplayText());
        QCOMPARE(QString::fromStdString(*b->lpRemoteName), QStringLiteral("\\\\BETA\\laser"));
        QVERIFY(*a->lpRemoteName != *b->lpRemoteName);
    }

    void localWithOnePrinterAndWithNone()
    {
        // Replaces the network that init set up. Each tree lives in a block of its own, so it is
        // gone before the next network takes over.
        QVERIFY(UseNetwork(kOnePrinter));
        {
            CNetTreeCtrl tree;
            CNetResource* local = Find(tree, {"Local"});
            QVERIFY(tree.ExpandNode(local));
            QCOMPARE(Texts(tree, local), QStringList{"Only One"});
            const CNetResource* p = tree.Model()->Rows(local)[0];
            // Not shared: the remote name is the printer's name.
            QCOMPARE(QString::fromStdString(*p->lpLocalName), QStringLiteral("Only One"));
            QCOMPARE(QString::fromStdString(*p->lpRemoteName), QStringLiteral("Only One"));
            QCOMPARE(QString::fromStdString(*p->lpComment), QStringLiteral("by the door"));
            QCOMPARE(p->dwScope, DWORD(1));
            QCOMPARE(p->dwType, RESOURCETYPE_PRINT);
        }
        QVERIFY(UseNetwork(kNoPrinters));
        {
            CNetTreeCtrl tree;
            CNetResource* local = Find(tree, {"Local"});
            const QModelIndex index = tree.Model()->IndexOf(local);
            // Before the first expansion the model claims children because it cannot know yet.
            // Expanding succeeds with no rows, and that result takes the button away.
            QVERIFY(tree.Model()->hasChildren(index));
            QVERIFY(tree.ExpandNode(local));
            QCOMPARE(tree.Model()->rowCount(index), 0);
            // The expand button has gone.
            QVERIFY(!tree.Model()->hasChildren(index));
        }
    }

    // A check goes down to the descendants as a flag of their own, while the box of a container
    // shows a summary of what is below it. The two are kept apart, so StateImage and m_bChecked
    // can differ for the same node.
    void checkBoxesFollowDownAndSummariseUp()
    {
        CNetTreeCtrl tree;
        tree.SetCheckBoxes(true);
        CNetTreeModel* m = tree.Model();
        CNetResource* alpha = Find(tree, {"Test Net", "EAST", "ALPHA"});
        QVERIFY(tree.ExpandNode(alpha));
        CNetResource* east = alpha->Parent();
        CNetResource* color = tree.FindChild(alpha, "color");
        CNetResource* laser = tree.FindChild(alpha, "laser");

        m->ToggleCheck(color);
        QCOMPARE(m->StateImage(alpha), int(CNetTreeModel::STATE_PARTIAL));
        QCOMPARE(m->StateImage(east), int(CNetTreeModel::STATE_PARTIAL));
        QVERIFY(!alpha->m_bChecked); // an ancestor's own flag stays
        m->ToggleCheck(laser);
        // With color and laser both checked, the summary of ALPHA turns from partial to checked.
        QCOMPARE(m->StateImage(alpha), int(CNetTreeModel::STATE_CHECKED));
        // BETA is still unchecked under EAST.
        QCOMPARE(m->StateImage(east), int(CNetTreeModel::STATE_PARTIAL));

        // Checking a parent gives every existing descendant its flag.
        m->ToggleCheck(east);
        QCOMPARE(m->StateImage(alpha), int(CNetTreeModel::STATE_CHECKED));
        // The first toggle found EAST partly checked and checked all below it; this second one
        // clears it all again.
        m->ToggleCheck(east);
        QVERIFY(!color->m_bChecked && !laser->m_bChecked);
        QCOMPARE(m->StateImage(laser), int(CNetTreeModel::STATE_UNCHECKED));
        QCOMPARE(m->data(m->IndexOf(laser), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Through the view's own path, as a click on the box does.
        QVERIFY(m->setData(m->IndexOf(laser), Qt::Checked, Qt::CheckStateRole));
        // Only laser is checked at this point, so ALPHA is partial in the view's role as well.
        QCOMPARE(m->data(m->IndexOf(alpha), Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    }

    void checkingANetworkCollectsEveryPrinterBelowIt()
    {
        // The returned network is kept because the expected list needs its computer name.
        auto net = UseNetwork(nettest::kScenario);
        CNetTreeCtrl tree;
        tree.SetCheckBoxes(true);
        CConnector connector{"lee", "lee-Pw1"};
        // Passed by reference, so that the tree counts its calls in this object and not in a copy.
        tree.SetConnector(std::ref(connector));
        QVERIFY(tree.FillTopLevel());
        CNetResource* top = tree.FindChild(nullptr, "Test Net");
        // Nothing below the network is known when it is checked, so there are no descendants to
        // receive the flag. The search has to expand the nodes itself and carry the check down.
        QVERIFY(!top->IsEnumerated());
        tree.Model()->ToggleCheck(top);

        std::vector<std::string> list;
        // The search succeeds although DEAD cannot be reached: a server without an answer adds
        // nothing and does not stop the rest.
        QVERIFY(tree.CollectCheckedPrinters(list));
        // Found by expanding during the search, in tree order; LOCKED after
        // its credentials, DEAD has nothing.
        const std::vector<std::string> want{
            "\\\\ALPHA\\color", "\\\\ALPHA\\laser", "\\\\BETA\\laser",
            "\\\\" + net->ComputerName() + "\\desk", "\\\\LOCKED\\secret"};
        QCOMPARE(list, want);
        // LOCKED is the one server that asked for credentials; DEAD did not.
        QCOMPARE(connector.nCalls, 1);
        QCOMPARE(QString::fromStdString(connector.sLast), QStringLiteral("\\\\LOCKED"));
        // Local was not checked and so was never searched.
        QVERIFY(!tree.FindChild(nullptr, "Local")->IsEnumerated());
    }

    void uncheckedBranchesAreSkippedInAPartlyCheckedOne()
    {
        CNetTreeCtrl tree;
        tree.SetCheckBoxes(true);
        CNetResource* beta = Find(tree, {"Test Net", "EAST", "BETA"});
        // Finding BETA expanded EAST, so ALPHA exists as a node, but nobody has looked inside it.
        CNetResource* alpha = tree.FindChild(beta->Parent(), "ALPHA");
        // EAST and Test Net become partly checked by this. The search must pass through them to
        // reach BETA without taking in their other children.
        tree.Model()->ToggleCheck(beta);
        std::vector<std::string> list;
        QVERIFY(tree.CollectCheckedPrinters(list));
        QCOMPARE(list, std::vector<std::string>{"\\\\BETA\\laser"});
        QVERIFY(!alpha->IsEnumerated());
    }

    void refusedServerIsRetriedAfterCredentials()
    {
        CNetTreeCtrl tree;
        CConnector refuse; // no credentials: the store says no
        tree.SetConnector(std::ref(refuse));
        CNetResource* locked = Find(tree, {"Test Net", "WEST", "LOCKED"});
        // A refusal still counts as a finished expansion: the call returns true, the error stays
        // on the node and the button goes.
        QVERIFY(tree.ExpandNode(locked));
        QCOMPARE(refuse.nCalls, 1);
        QCOMPARE(locked->m_dwLastError, ERROR_ACCESS_DENIED);
        QVERIFY(!tree.Model()->hasChildren(tree.Model()->IndexOf(locked)));

        // Opened by the user, with the question in a modal dialog of its own.
        CNetTreeCtrl again;
        again.show();
        CConnector connector{"lee", "lee-Pw1"};
        // The question runs an event loop of its own inside the expansion, as a real credentials
        // dialog would. The timer accepts it after 50 ms, and because it is bound to the dialog it
        // cannot fire once that is gone.
        again.SetConnector([&](const std::string& resource) {
            QDialog question(&again);
            QTimer::singleShot(50, &question, &QDialog::accept);
            question.exec();
            return connector(resource);
        });
        locked = Find(again, {"Test Net", "WEST", "LOCKED"});
        // Opens the network, the domain and then the server through the view itself, from the top
        // down.
        again.expand(again.Model()->IndexOf(locked->Parent()->Parent()));
        again.expand(again.Model()->IndexOf(locked->Parent()));
        again.expand(again.Model()->IndexOf(locked));
        // Expanding through the view need not be finished when expand returns, so the result is
        // polled for.
        QTRY_VERIFY(locked->IsEnumerated());
        QCOMPARE(connector.nCalls, 1);
        QCOMPARE(locked->m_dwLastError, DWORD(0));
        QCOMPARE(Texts(again, locked), QStringList{"secret"});
        // Open as asked, with the retry's children.
        QTRY_VERIFY(again.isExpanded(again.Model()->IndexOf(locked)));
    }

    void deadServerAsksForNothingAndLosesItsButton()
    {
        CNetTreeCtrl tree;
        CConnector connector{"lee", "lee-Pw1"};
        tree.SetConnector(std::ref(connector));
        CNetResource* dead = Find(tree, {"Test Net", "WEST", "DEAD"});
        QVERIFY(tree.ExpandNode(dead));
        QCOMPARE(dead->m_dwLastError, RPC_S_SERVER_UNAVAILABLE);
        // Credentials cannot help a server that does not answer, so the connector is called for a
        // refusal and not for this error.
        QCOMPARE(connector.nCalls, 0);
        QVERIFY(!tree.Model()->hasChildren(tree.Model()->IndexOf(dead)));
    }

    void enumerationKeepsTheEventLoopRunningAndCanBeCancelled()
    {
        auto net = UseNetwork(nettest::kScenario);
        CNetTreeCtrl tree;
        CNetResource* alpha = Find(tree, {"Test Net", "EAST", "ALPHA"});
        // Set after Find, so the path down to ALPHA loads quickly and only its own children take
        // 600 ms.
        net->SetLatency("ALPHA", 600);

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QVERIFY(tree.ExpandNode(alpha));
        // ExpandNode returns when the children are there, and nothing else runs the event loop in
        // between. A tick therefore proves that the wait inside it kept handling events.
        QVERIFY(ticks > 0);
        QCOMPARE(Texts(tree, alpha), (QStringList{"color", "laser"}));

        // Cancel from the wait window: the wait ends, nothing is inserted
        // and the node may be expanded again later.
        CNetResource* beta = tree.FindChild(alpha->Parent(), "BETA");
        // Far longer than the 100 ms until the click, so the cancel comes before the answer.
        net->SetLatency("BETA", 3000);
        CWaitDialog wait;
        tree.SetWaitDialog(&wait);
        // Fires from within the wait of ExpandNode below, since the test itself does not run the
        // event loop.
        QTimer::singleShot(100, &wait, [&] { wait.findChild<QPushButton*>("cancel")->click(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!tree.ExpandNode(beta));
        QVERIFY(!beta->IsEnumerated());
        QVERIFY(tree.Model()->Rows(beta).empty());
        // Cancelling ends the wait and not the work: the enumeration is still counted as pending,
        // and cleanup joins it.
        QCOMPARE(CNetEnumTask::Pending(), std::size_t(1));
        net->SetLatency("BETA", 0);
        // The dialog is declared after the tree and so is destroyed first; the tree must not keep
        // a pointer to it.
        tree.SetWaitDialog(nullptr);
    }

    void networkViewMakesTheChosenShareBold()
    {
        NetworkBrowseView view(nullptr);
        view.resize(260, 320);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CNetTreeCtrl* tree = view.Tree();
        // The view fills its top level in its own time, so the test waits for it.
        QTRY_VERIFY(tree->Root()->IsEnumerated());
        CNetResource* laser = Find(*tree, {"Test Net", "EAST", "ALPHA", "laser"});
        CNetResource* color = tree->FindChild(laser->Parent(), "color");
        tree->expand(tree->Model()->IndexOf(laser->Parent()->Parent()));
        tree->expand(tree->Model()->IndexOf(laser->Parent()));
        // Choosing a server changes nothing; a share becomes bold.
        tree->SelectNode(laser->Parent());
        QVERIFY(!tree->Model()->Bold());
        tree->SelectNode(laser);
        QCOMPARE(tree->Model()->Bold(), laser);
        tree->SelectNode(color);
        QCOMPARE(tree->Model()->Bold(), color);
        QVERIFY(
            tree->Model()->data(tree->Model()->IndexOf(color), Qt::FontRole).value<QFont>().bold());
        // An invalid value leaves the font to the view, which is how the earlier choice loses its
        // bold text.
        QVERIFY(!tree->Model()->data(tree->Model()->IndexOf(laser), Qt::FontRole).isValid());
        nettest::Screenshot(&view, QStringLiteral("network-tab"));

        // Named servers are for the ipp backend only, and so are the hints
        // about them.
        QCOMPARE(tree->HintLines(), QStringList());
        // The caller owns the menu it gets.
        std::unique_ptr<QMenu> menu(tree->MakeServerMenu(laser->Parent()));
        nettest::Screenshot(menu.get(), QStringLiteral("network-tab-menu"));
        // The first entry is greyed here and enabled for a named server in
        // serversNamedOnTheIppBackend.
        QVERIFY(!menu->actions()[0]->isEnabled());
    }

    // A server item's menu carries the document's server commands, Export
    // and Import Printers among them; other items offer them greyed.
    void aServerItemOffersExportAndImportPrinters()
    {
        // Declared before the document, so it is destroyed after it.
        CHeadlessFrame frame;
        CTolvDoc doc;
        // The test does not export what the printer library needs.
        if (doc.m_hPrinterUI != nullptr)
            FreeLibrary(doc.m_hPrinterUI);
        // Cleared whether or not the library was loaded: the commands see that there is none, and
        // the released handle is not used or freed again.
        doc.m_hPrinterUI = nullptr;
        frame.SetActiveDocument(&doc);
        auto view = std::make_unique<NetworkBrowseView>(&doc);
        CNetTreeCtrl* tree = view->Tree();
        QVERIFY(tree->FillTopLevel());
        CNetResource* alpha = Find(*tree, {"Test Net", "EAST", "ALPHA"});
        QVERIFY(alpha);
        CNetResource* laser = Find(*tree, {"Test Net", "EAST", "ALPHA", "laser"});
        QVERIFY(laser);
        // A server and a share take the same path: both menus must contain the two entries, but
        // they are enabled only for the server.
        for (CNetResource* node : {alpha, laser}) {
            std::unique_ptr<QMenu> menu(tree->MakeServerMenu(node));
            QStringList texts;
            for (QAction* a : menu->actions()) {
                texts << a->text();
                if (a->text() == "&Export Printers..." || a->text() == "&Import Printers...")
                    QCOMPARE(a->isEnabled(), node == alpha);
            }
            // Joins the texts for the failure message, so a missing entry can be seen against what
            // the menu did hold.
            QVERIFY2(texts.contains("&Export Printers...") && texts.contains("&Import Printers..."),
                     qPrintable(texts.join(", ")));
            if (node == alpha) {
                nettest::Screenshot(menu.get(), QStringLiteral("network-server-menu-transfer"));
                // Without the library the commands do nothing, and do it quietly.
                for (QAction* a : menu->actions())
                    if (a->text().endsWith("Printers..."))
                        a->trigger();
                // Runs what the commands may have posted, so that a late effect shows up inside
                // the test.
                QCoreApplication::processEvents();
            }
        }
        // The document outlives the view and must forget it before it is destroyed.
        doc.RemoveView(view.get());
        view.reset();
    }

    void serversNamedOnTheIppBackend()
    {
        using namespace presslet::spooler;
        ResetActiveBackend();
        // Nothing listens there; only the names are browsed here.
        SetActiveBackend(std::make_unique<ipp::CIppBackend>("127.0.0.1:9"));
        // Discovery that succeeds and finds nothing, so the servers in the tree are those named by
        // hand.
        ipp::SetDnssdSource([](std::vector<ipp::DnssdService>& out) {
            out.clear();
            return DWORD(0);
        });
        CNetTreeCtrl tree;
        QVERIFY(tree.FillTopLevel());
        {
            // A bad name has to fail with a message to the user. The watch catches its text and
            // ends with this block, before the valid name is tried.
            nettest::CMessageBoxWatch watch;
            QVERIFY(!tree.AddServer(QStringLiteral("no good name")));
            QCOMPARE(watch.sText, QStringLiteral("\"no good name\" is not a server name."));
        }
        QVERIFY(tree.AddServer(QStringLiteral("printhost:8631")));
        // The named server stands under the network although discovery returned nothing.
        CNetResource* server = Find(tree, {"IPP Network", "printhost:8631"});
        QVERIFY(server);
        QCOMPARE(server->dwDisplayType, RESOURCEDISPLAYTYPE_SERVER);
        QVERIFY(CNetTreeCtrl::IsNamedServer(server));
        std::unique_ptr<QMenu> menu(tree.MakeServerMenu(server));
        QVERIFY(menu->actions()[0]->isEnabled());
        QVERIFY(menu->actions()[1]->isEnabled());
        nettest::Screenshot(menu.get(), QStringLiteral("network-server-menu"));
        QVERIFY(tree.RemoveServer(server));
        // Looked up again from the top, since the old pointer must not be used after the removal.
        QVERIFY(!Find(tree, {"IPP Network", "printhost:8631"}));
        // The source is shared by the whole program; left in place it would answer for later tests
        // too.
        ipp::SetDnssdSource(nullptr);
    }

    // Without DNS-SD the ipp backend's network is empty: the tab says that
    // discovery is missing here and how to name a server, and stops saying
    // it once there is one.
    void theNetworkTabSaysHowToNameAServerAndWhenDiscoveryIsMissing_data()
    {
        // The first two columns set the scene: the status that discovery returns and a server to
        // name, empty for none. The other two say which of the hints to expect, the one about
        // discovery and the one about naming a server.
        QTest::addColumn<uint>("dnssd");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("empty");
        QTest::newRow("no discovery") << uint(ERROR_NOT_SUPPORTED) << QString() << true << true;
        QTest::newRow("nothing discovered") << uint(ERROR_SUCCESS) << QString() << false << true;
        QTest::newRow("no discovery, a server named")
            << uint(ERROR_NOT_SUPPORTED) << QStringLiteral("printhost:8631") << true << false;
        QTest::newRow("a server named")
            << uint(ERROR_SUCCESS) << QStringLiteral("printhost:8631") << false << false;
    }
    void theNetworkTabSaysHowToNameAServerAndWhenDiscoveryIsMissing()
    {
        QFETCH(uint, dnssd);
        QFETCH(QString, named);
        QFETCH(bool, missing);
        QFETCH(bool, empty);
        using namespace presslet::spooler;
        ResetActiveBackend();
        SetActiveBackend(std::make_unique<ipp::CIppBackend>("127.0.0.1:9"));
        // The status is captured by value because the source is kept and called later, during the
        // enumeration.
        ipp::SetDnssdSource([dnssd](std::vector<ipp::DnssdService>& out) {
            out.clear();
            return DWORD(dnssd);
        });
        // Named before the view exists, so that its enumeration finds the server.
        if (!named.isEmpty())
            QCOMPARE(presslet::win32::AddNamedServer(named.toStdString()), DWORD(ERROR_SUCCESS));
        NetworkBrowseView view(nullptr);
        view.resize(300, 360);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CNetTreeCtrl* tree = view.Tree();
        QTRY_VERIFY(tree->Root()->IsEnumerated());
        // Nothing is said before the network was looked at.
        QCOMPARE(tree->HintLines(), QStringList());
        CNetResource* network = tree->FindChild(nullptr, "IPP Network");
        QVERIFY(network);
        // ExpandNode loads the children, and the expand after it opens the row on screen, which
        // the search for the last visible row relies on.
        QVERIFY(tree->ExpandNode(network));
        tree->expand(tree->Model()->IndexOf(network));

        const QStringList lines = tree->HintLines();
        // Each condition brings one line. Without discovery and without a server there are two,
        // the discovery line in front and the naming line at the back; with discovery and a server
        // there are none.
        QCOMPARE(lines.size(), int(missing) + int(empty));
        if (missing)
            QCOMPARE(lines.front(), QStringLiteral("Print servers on the network cannot be "
                                                   "discovered on this machine."));
        if (empty)
            QVERIFY2(lines.back().contains(QStringLiteral("Add Server... in the File menu")),
                     qPrintable(lines.back()));
        // The lines are drawn under the last row.
        const int rows = tree->Model()->rowCount(QModelIndex());
        QVERIFY(rows > 0);
        // Starts at the last top-level row and goes down through open nodes to their last child,
        // which ends at the lowest row drawn.
        QModelIndex last = tree->Model()->index(rows - 1, 0);
        while (tree->isExpanded(last) && tree->Model()->rowCount(last) > 0)
            last = tree->Model()->index(tree->Model()->rowCount(last) - 1, 0, last);
        const QImage shot = tree->viewport()->grab().toImage();
        const QColor base = tree->palette().color(QPalette::Base);
        // visualRect counts in logical pixels and the grabbed image in device pixels, hence the
        // ratio. A bottom of 59 at a ratio of 2 gives 118, and the 2 added start the search clear
        // of the row, at 120.
        const int below = int(tree->visualRect(last).bottom() * shot.devicePixelRatio()) + 2;
        bool bInked = false;
        // One pixel that differs from the background is enough, and both loops stop at it. This
        // asks whether something is drawn there and not what it says.
        for (int y = below; y < shot.height() && !bInked; ++y)
            for (int x = 0; x < shot.width() && !bInked; ++x)
                bInked = QColor(shot.pixel(x, y)) != base;
        QCOMPARE(bInked, !lines.isEmpty());
        // Makes a file name of the row's tag: "no discovery, a server named" becomes
        // "no-discovery-a-server-named".
        nettest::Screenshot(&view, QStringLiteral("network-tab-hint-%1")
                                       .arg(QString::fromLatin1(QTest::currentDataTag())
                                                .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                .remove(QLatin1Char(','))));
        ipp::SetDnssdSource(nullptr);
    }

    // Adding a server shows it: its network opened and the server chosen.
    void anAddedServerIsShownChosen()
    {
        using namespace presslet::spooler;
        ResetActiveBackend();
        SetActiveBackend(std::make_unique<ipp::CIppBackend>("127.0.0.1:9"));
        // Discovery finds nothing here either, so the server that ends up chosen can only be the
        // one added below.
        ipp::SetDnssdSource([](std::vector<ipp::DnssdService>& out) {
            out.clear();
            return DWORD(0);
        });
        CNetTreeCtrl tree;
        tree.resize(300, 300);
        tree.show();
        QVERIFY(tree.FillTopLevel());
        QVERIFY(tree.AddServer(QStringLiteral("printhost:8631")));
        // AddServer made the choice; the test has selected nothing itself.
        CNetResource* chosen = tree.SelectedNode();
        QVERIFY(chosen);
        QCOMPARE(chosen->DisplayText(), std::string("printhost:8631"));
        QVERIFY(tree.isExpanded(tree.Model()->IndexOf(chosen->Parent())));
        // Named again: nothing is added, and it is shown all the same.
        tree.clearSelection();
        // False means that nothing was added. The selection was cleared just before, so a chosen
        // node afterwards shows that this call selected it again.
        QVERIFY(!tree.AddServer(QStringLiteral("printhost:8631")));
        QVERIFY(tree.SelectedNode());
        QCOMPARE(tree.SelectedNode()->DisplayText(), std::string("printhost:8631"));
        ipp::SetDnssdSource(nullptr);
    }

    // The tester listens to the model's signals while the tree is loaded on two branches, checked
    // and filled again, and fails the test when rows and signals disagree.
    void modelPassesTheModelTester()
    {
        CNetTreeCtrl tree;
        QAbstractItemModelTester tester(tree.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        tree.SetCheckBoxes(true);
        QVERIFY(Find(tree, {"Test Net", "EAST", "ALPHA", "laser"}));
        QVERIFY(Find(tree, {"Local", "desk"}));
        tree.Model()->ToggleCheck(tree.FindChild(nullptr, "Test Net"));
        // Comes last, so that the refill has to replace a tree with loaded, checked rows.
        QVERIFY(tree.Refill());
    }

private:
    // Made by init and released by cleanup, after the running enumerations have been joined.
    std::unique_ptr<CTempRegistry> m_reg;
};

// Supplies main with a QApplication. The class is declared in a source file, so the moc output has
// to be included after it.
QTEST_MAIN(NetTreeTest)
#include "NetTreeTest.moc"
