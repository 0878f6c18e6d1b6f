// SPDX-License-Identifier: Apache-2.0
// A desktop notification received on a private session bus: the fixture
// starts its own dbus-daemon, and a small service of the test's own stands
// in for the desktop's notification daemon. The window's alert reaches it,
// and the notification's default action brings the printer up selected.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStatusBar>
#include <QTextStream>
#include <gtest/gtest.h>

#include "app/AlertWatch.h"
#include "app/DesktopNotifier.h"
#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "tests/app/DocTestSupport.h"
#include "tests/support/ViewTestSupport.h"
#include "ui/MainFrm.h"
#include "ui/controls/SplashWnd.h"
#include "ui/tree/WatchTreeView.h"

using namespace doctest;

namespace {

// What the desktop's notification daemon would get, kept for the test.
class CFakeNotificationDaemon : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as it came over the bus, with the id it was answered with.
    struct Sent {
        QString sApp, sIcon, sSummary, sBody;
        QStringList actions;
        uint nId;
    };
    std::vector<Sent> sent;

public slots:
    // The unnamed parameters have to stay: Qt builds the method's D-Bus signature from the slot's
    // types, and a caller using the standard signature would not find a shorter one.
    uint Notify(const QString& sApp, uint, const QString& sIcon, const QString& sSummary,
                const QString& sBody, const QStringList& actions, const QVariantMap&, int)
    {
        // Ids count from 1, the first being 0 + 1, because 0 is not a valid notification id in the
        // protocol.
        sent.push_back({sApp, sIcon, sSummary, sBody, actions, uint(sent.size() + 1)});
        return sent.back().nId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // Accepted and ignored, so the record in sent stays whole for the test.
    void CloseNotification(uint) {}
};

// The private bus, once for the program.
class CPrivateBus : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        // Without forking, the daemon stays the child process that TearDown can kill. It prints
        // its address on standard output, where it is read below.
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        // Either wait can last up to ten seconds. On failure s_address stays empty, and the
        // fixture takes that as the sign to skip its tests.
        if (!m_daemon.waitForStarted(10000) || !m_daemon.waitForReadyRead(10000))
            return;
        s_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        // Read by the application's first look at the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_address.toLocal8Bit());
    }
    void TearDown() override
    {
        m_daemon.kill();
        // The process must have ended before its QProcess is destroyed.
        m_daemon.waitForFinished(5000);
    }
    // Static, so that the fixture can read it without a pointer to the environment object.
    static QString s_address;

private:
    QProcess m_daemon;
};
QString CPrivateBus::s_address;

class AlertsWindowTest : public ::testing::Test, protected viewtest::CViewSession
{
protected:
    void SetUp() override
    {
        if (CPrivateBus::s_address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon could be started";
        // The real application is run here, so it keeps its own services; the scripted prompt is
        // still put in.
        ASSERT_NO_FATAL_FAILURE(StartView(TestScenario(), false));
        CSplashWnd::EnableSplashScreen(false);
        app = std::make_unique<CTolvApp>();
        app->m_bShowSplash = false;
        // The cast relies on the application's document being a CTolvDoc, as Doc() below does too.
        app->m_makeFrame = [](CDocument& d) -> std::unique_ptr<CFrameWnd> {
            return std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(d));
        };
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no application was made.
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        if (bRegistered) {
            daemonBus.unregisterObject(CDesktopNotifier::kPath);
            daemonBus.unregisterService(CDesktopNotifier::kService);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-daemon"));
        StopView();
    }

    // Null as long as the main window is missing or of another type.
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
    CTolvDoc* Doc() const { return static_cast<CTolvDoc*>(app->GetDocument()); }

    bool RegisterDaemon()
    {
        // A second connection under its own name, so that notifications really cross the bus from
        // the application to another client. The steps stop at the first that fails, and TearDown
        // unregisters when all of them succeeded.
        daemonBus =
            QDBusConnection::connectToBus(CPrivateBus::s_address, QStringLiteral("fake-daemon"));
        bRegistered = daemonBus.isConnected() &&
                      daemonBus.registerService(CDesktopNotifier::kService) &&
                      daemonBus.registerObject(CDesktopNotifier::kPath, &daemon,
                                               QDBusConnection::ExportAllSlots);
        return bRegistered;
    }

    // The desktop's answer to a click on the notification's body.
    void Invoke(uint nId, const QString& sAction)
    {
        // kService is passed as the interface name here, and the signal carries the id and the
        // action key, the two values a client needs to match it to its notification.
        QDBusMessage signal = QDBusMessage::createSignal(
            CDesktopNotifier::kPath, CDesktopNotifier::kService, QStringLiteral("ActionInvoked"));
        signal << nId << sAction;
        daemonBus.send(signal);
    }

    CWatchTreeView* Tree() const
    {
        for (CView* v : Doc()->GetViews())
            if (auto* t = dynamic_cast<CWatchTreeView*>(v))
                return t;
        return nullptr;
    }

    std::unique_ptr<CTolvApp> app;
    CFakeNotificationDaemon daemon;
    // A QDBusConnection cannot be made without a name. Nothing is connected under this one, so it
    // stands for no connection until RegisterDaemon replaces it.
    QDBusConnection daemonBus{QStringLiteral("none")};
    bool bRegistered = false;
};

// Writes what was sent to notifications.txt in the folder named by PRESSLET_SCREENSHOT. Without
// the variable, or if the file cannot be opened, it does nothing and the test's result is
// unaffected.
void SaveRecord(const std::vector<CFakeNotificationDaemon::Sent>& sent)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QFile f(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("notifications.txt")));
    if (!f.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&f);
    for (const auto& s : sent)
        out << "id " << s.nId << "  app \"" << s.sApp << "\"  icon \"" << s.sIcon
            << "\"\n  summary: " << s.sSummary << "\n  body:    " << s.sBody
            << "\n  actions: " << s.actions.join(QStringLiteral(", ")) << "\n";
}

} // namespace

TEST_F(AlertsWindowTest, ANotificationReachesTheDesktopAndItsDefaultActionSelectsThePrinter)
{
    const std::string file = dir + "/w.ini";
    // Two groups: F holds A and B, G holds C.
    Spit(file, "[F]\r\nA\r\nB\r\n[G]\r\nC\r\n");
    // Set before InitInstance, so that the application starts up with this file open.
    app->m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
    app->m_cmdInfo.m_strFileName = file;
    ASSERT_TRUE(app->InitInstance());
    ASSERT_NE(app->m_pAlerts, nullptr);
    ASSERT_NE(app->m_pAlerts->Notifier(), nullptr);
    ASSERT_TRUE(app->m_pAlerts->Notifier()->HasBus());
    // The window's own hook, as the program sets it.
    app->m_pAlerts->m_fnShowPrinter = [this](const std::string& s) { Frame()->ShowPrinter(s); };
    Frame()->resize(800, 500);
    ASSERT_TRUE(WaitFor([&] { return !Doc()->IsInitRunning(); }));
    ASSERT_TRUE(WaitFor([&] {
        return Doc()->FindPrinter("B") != nullptr && Doc()->FindPrinter("B")->IsValid() &&
               Doc()->FindPrinter("C") != nullptr && Doc()->FindPrinter("C")->IsValid();
    }));
    // Settled: the alerts look at B and C from now on.
    ASSERT_TRUE(WaitFor(
        [&] { return Doc()->m_stateQueue.IsEmpty() && app->m_pAlerts->Rules().KnowsServer(""); }));

    // Nobody serves notifications yet: the status bar says it, no box.
    ASSERT_EQ(net->SetPrinterStatus("C", PRINTER_STATUS_DOOR_OPEN, 0), 0u);
    ASSERT_TRUE(
        WaitFor([&] { return Frame()->GetMessageText() == "C needs attention: Door open"; }));
    EXPECT_TRUE(prompt.messages.empty());

    ASSERT_TRUE(RegisterDaemon());
    CWatchTreeView* pTree = Tree();
    ASSERT_NE(pTree, nullptr);
    // A different group is selected first, so that B, which is in F, can become the selection only
    // through the click.
    pTree->SelectItemByName("G", TRUE);
    ASSERT_EQ(pTree->GetItemName(pTree->GetSelectedItem()), "G");

    ASSERT_EQ(net->SetPrinterStatus("B", PRINTER_STATUS_PAPER_OUT, 0), 0u);
    // Exactly one: the alert for C, raised before the service was there, is not sent on to it
    // later.
    ASSERT_TRUE(WaitFor([&] { return daemon.sent.size() == 1; }));
    const auto& sent = daemon.sent.front();
    EXPECT_EQ(sent.sApp, "Presslet");
    EXPECT_EQ(sent.sSummary, "B needs attention");
    EXPECT_EQ(sent.sBody, "Paper out");
    // Actions come in pairs of key and label, so one action makes two strings. The key "default"
    // is the one a click on the notification itself sends back.
    ASSERT_GE(sent.actions.size(), 2);
    EXPECT_EQ(sent.actions[0], "default");
    SaveRecord(daemon.sent);

    // A click on it: the window comes up with B selected in the tree, and
    // the job list follows it.
    Invoke(sent.nId, QStringLiteral("default"));
    // The signal comes in over the bus, so the selection changes only once events are processed.
    ASSERT_TRUE(WaitFor([&] {
        HWATCHITEM h = pTree->GetSelectedItem();
        return h != nullptr && h->m_data.eType == WI_PRINTER && pTree->GetItemName(h) == "B";
    }));
    // Starts as TRUE, so that the FALSE expected below has to come from the call.
    BOOL bIsGroup = TRUE;
    EXPECT_EQ(Doc()->GetCurrentFilter(&bIsGroup), "B");
    EXPECT_FALSE(bIsGroup);
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(prompt.messages.empty());
}

TEST(DesktopNotifier, WithoutABusEveryNotificationGoesToTheFallback)
{
    // No connection was ever opened under this name, so the object is not connected.
    CDesktopNotifier notifier(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_FALSE(notifier.HasBus());
    QStringList failed;
    notifier.m_fnFailed = [&](const QString& t, const QString& b) { failed << t + ": " + b; };
    notifier.Notify(QStringLiteral("ATLAS does not answer"),
                    QStringLiteral("The server does not answer."), std::string());
    // One entry: the fallback ran exactly once and got both title and text.
    EXPECT_EQ(failed,
              QStringList{QStringLiteral("ATLAS does not answer: The server does not answer.")});
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made before the tests run, since the environment, the windows and the bus connections all
    // work under this application.
    QApplication a(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CPrivateBus);
    return RUN_ALL_TESTS();
}

#include "AlertsWindowTest.moc"
