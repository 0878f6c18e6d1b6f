// SPDX-License-Identifier: Apache-2.0
// The printer user-interface pages over the simulated network: what they
// read, what they send, and what they refuse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <future>

#include "platform/framework/WaitedWork.h"
#include "platform/printui/AddPrinterWizard.h"
#include "platform/printui/ClassDlg.h"
#include "platform/printui/DeviceList.h"
#include "platform/printui/DocumentDefaultsDlg.h"
#include "platform/printui/DriverChooser.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterPropSheet.h"
#include "platform/printui/ServerPropSheet.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinSpool.h"
#include "tests/notify/Eventually.h"
#include "tests/support/DemoSession.h"
#include "tests/support/WidgetApp.h"

using namespace presslet::printui;
using namespace presslet::spooler;
using presslet::spooler::demo::CDemoBackend;
using presslet::spooler::demo::CDemoNetwork;
using presslet::spooler::demo::CScenario;

namespace {

QApplication& App()
{
    return viewtest::WidgetApp("printui_test");
}

CScenario::Printer MakePrinter(const std::string& name, const std::string& driver,
                               const std::string& port, bool bShared)
{
    CScenario::Printer p;
    p.data.PrinterName = name;
    p.data.PortName = port;
    p.data.DriverName = driver;
    p.data.Comment = "comment of " + name;
    p.data.Location = "Room 1";
    p.data.Priority = 1;
    if (bShared)
        p.data.ShareName = name;
    return p;
}

class PrintUi : public ::testing::Test, protected viewtest::CDemoSession
{
protected:
    void SetUp() override
    {
        App();
        CScenario sc;
        CScenario::Server local;
        local.bLocal = true;
        local.printers = {
            MakePrinter("Office", "HP LaserJet 4050 Series PCL6", "IP_10.1.0.21", true),
            MakePrinter("Plain", "Generic / Text Only", "LPT1:", false)};
        CScenario::Server other;
        other.sName = "SRV1";
        other.printers = {MakePrinter("P1", "Vellomar ColorJet 300", "IP_10.2.0.5", true)};
        sc.m_servers = {local, other};
        ASSERT_NO_FATAL_FAILURE(StartDemo(sc, "presslet-printui"));
        g_fnShowRefusal = [this](QWidget*, const std::string& text) { refusals.push_back(text); };
    }
    void TearDown() override
    {
        g_fnShowRefusal = nullptr;
        // A cancelled request may still be running on the backend.
        presslet::framework::JoinWaitedWork();
        StopDemo();
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }

    PrinterData Info(const std::string& name)
    {
        PrinterData d;
        EXPECT_EQ(net->PrinterInfo(name, d), 0u) << name;
        return d;
    }

    std::vector<std::string> refusals;
};

void Shoot(QWidget& w, const std::string& name)
{
    w.show();
    QApplication::processEvents();
    SaveScreenshot(&w, name);
}

} // namespace

TEST(PrintUiText, DeviceAddressesLoseTheirPassword)
{
    const std::pair<const char*, const char*> cases[] = {
        {"smb://alice:secret@host/queue", "smb://alice@host/queue"},
        {"ipp://bob:p%40ss@10.0.0.1:631/ipp/print", "ipp://bob@10.0.0.1:631/ipp/print"},
        {"ipp://carol@host/ipp", "ipp://carol@host/ipp"},
        {"socket://10.0.0.2:9100", "socket://10.0.0.2:9100"},
        {"file:///dev/null", "file:///dev/null"},
        {"ipp://host/path?user=x:y@z", "ipp://host/path?user=x:y@z"},
        {"LPT1:", "LPT1:"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WithoutPassword(in), out) << in;
}

TEST_F(PrintUi, PropertiesShowThePrinterAndSendOnlyWhatChanged)
{
    CPrinterPropSheet sheet(nullptr, "Office");
    ASSERT_TRUE(sheet.Load());
    EXPECT_EQ(sheet.windowTitle(), "Office Properties");
    EXPECT_EQ(sheet.m_pTabs->count(), 4);
    EXPECT_EQ(sheet.m_pDescription->text(), "comment of Office");
    EXPECT_EQ(sheet.m_pLocation->text(), "Room 1");
    EXPECT_EQ(sheet.m_pMakeModel->text(), "HP LaserJet 4050 Series PCL6");
    EXPECT_EQ(sheet.m_pDevice->text(), "IP_10.1.0.21");
    EXPECT_TRUE(sheet.m_pAccepting->isChecked());
    EXPECT_TRUE(sheet.m_pShared->isChecked());
    EXPECT_TRUE(sheet.m_pEveryone->isChecked());
    EXPECT_FALSE(sheet.m_pUsers->isEnabled());
    EXPECT_TRUE(sheet.Changes().Empty());
    for (int i = 0; i < sheet.m_pTabs->count(); ++i) {
        sheet.m_pTabs->setCurrentIndex(i);
        Shoot(sheet, "printui-demo-properties-" + sheet.m_pTabs->tabText(i).toStdString());
    }

    sheet.m_pDescription->setText("Laser by the kitchen");
    sheet.m_pShared->setChecked(false);
    sheet.m_pAccepting->setChecked(false);
    sheet.m_pErrorPolicy->setCurrentIndex(sheet.m_pErrorPolicy->findData("retry-job"));
    sheet.m_pOnlyListed->setChecked(true);
    sheet.m_pUsers->setPlainText("alice\nbob, carol");
    const PrinterAdminChange c = sheet.Changes();
    EXPECT_EQ(c.Comment, std::optional<std::string>("Laser by the kitchen"));
    EXPECT_FALSE(c.Location);
    EXPECT_EQ(c.Shared, std::optional<bool>(false));
    EXPECT_EQ(c.Accepting, std::optional<bool>(false));
    EXPECT_EQ(c.ErrorPolicy, std::optional<std::string>("retry-job"));
    EXPECT_FALSE(c.OpPolicy);
    EXPECT_FALSE(c.BannerStart);
    ASSERT_TRUE(c.Access);
    EXPECT_EQ(c.Access->first, AccessMode::OnlyListed);
    EXPECT_EQ(c.Access->second, (std::vector<std::string>{"alice", "bob", "carol"}));

    ASSERT_TRUE(sheet.Apply());
    EXPECT_TRUE(refusals.empty());
    EXPECT_TRUE(sheet.Changes().Empty()) << "read back after Apply";
    const PrinterData d = Info("Office");
    EXPECT_EQ(d.Comment, std::optional<std::string>("Laser by the kitchen"));
    EXPECT_EQ(d.Attributes & PRINTER_ATTRIBUTE_SHARED, 0u);
    PrinterAdminData a;
    ASSERT_EQ(ActiveAdmin()->GetPrinterAdmin("Office", a), 0u);
    EXPECT_FALSE(a.bAccepting);
    EXPECT_EQ(a.sErrorPolicy, "retry-job");
    EXPECT_EQ(a.access, AccessMode::OnlyListed);

    // A list emptied again means everyone.
    sheet.m_pUsers->setPlainText("  ");
    ASSERT_TRUE(sheet.Changes().Access);
    EXPECT_EQ(sheet.Changes().Access->first, AccessMode::Everyone);
}

TEST_F(PrintUi, TheApplyButtonSendsThePagesChangesAndKeepsTheSheetOpen)
{
    CPrinterPropSheet sheet(nullptr, "Office");
    ASSERT_TRUE(sheet.Load());
    sheet.show();
    sheet.m_pLocation->setText("Room 9");
    sheet.m_pShared->setChecked(false);
    QPushButton* apply = sheet.m_pButtons->button(QDialogButtonBox::Apply);
    ASSERT_NE(apply, nullptr);
    apply->click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(refusals.empty());
    const PrinterData d = Info("Office");
    EXPECT_EQ(d.Location.value_or(""), "Room 9");
    EXPECT_EQ(d.Attributes & PRINTER_ATTRIBUTE_SHARED, 0u);
    EXPECT_TRUE(sheet.Changes().Empty()) << "read back after Apply";
}

TEST_F(PrintUi, ARefusedChangeIsShownAndKeepsTheSheetOpen)
{
    CPrinterPropSheet sheet(nullptr, "Plain");
    ASSERT_TRUE(sheet.Load());
    ASSERT_EQ(net->RemovePrinter("Plain"), 0u);
    sheet.m_pLocation->setText("Basement");
    sheet.show();
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "The printer name is not valid.");

    // The demo's own refusal carries its words.
    PrinterAdminChange bad;
    bad.ErrorPolicy = "explode";
    std::string message;
    EXPECT_NE(ActiveAdmin()->SetPrinterAdmin("Office", bad, message), 0u);
    EXPECT_EQ(FailureText(ERROR_INVALID_PARAMETER, message), "Unknown error policy \"explode\".");
}

// Whether w's frame is centred on owner's, within the frames' rounding.
::testing::AssertionResult CentredOn(const QRect& w, const QRect& owner)
{
    const QPoint d = w.center() - owner.center();
    if (std::abs(d.x()) <= 3 && std::abs(d.y()) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "centre (" << w.center().x() << "," << w.center().y() << ") against ("
           << owner.center().x() << "," << owner.center().y() << ")";
}

// Calls f with the first modal window that shows, from the event loop.
void OnFirstModal(std::function<void(QWidget*)> f)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, f] {
        if (QWidget* w = QApplication::activeModalWidget(); w != nullptr && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            f(w);
        }
    });
    poll->start(10);
}

TEST_F(PrintUi, AWaitAndARefusalForAPageStillBeingMadeAreCentredOnTheWindowThatShows)
{
    QWidget main;
    main.setGeometry(240, 160, 800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // A page reads its printer before it shows: it has no place of its own.
    QDialog page(&main);
    g_fnShowRefusal = nullptr;

    std::promise<void> release;
    QRect wait;
    OnFirstModal([&](QWidget* w) {
        wait = w->frameGeometry();
        release.set_value();
    });
    std::shared_future<void> gate = release.get_future().share();
    EXPECT_EQ(RunWaiting(&page,
                         [gate]() -> DWORD {
                             gate.wait();
                             return 0;
                         }),
              0u);
    ASSERT_TRUE(wait.isValid());
    EXPECT_TRUE(CentredOn(wait, main.frameGeometry())) << "the wait window";

    QRect box;
    OnFirstModal([&](QWidget* w) {
        box = w->frameGeometry();
        w->close();
    });
    ShowRefusal(&page, "The printer name is not valid.");
    ASSERT_TRUE(box.isValid());
    EXPECT_TRUE(CentredOn(box, main.frameGeometry())) << "the refusal";

    // A page that shows has its boxes over itself.
    page.setGeometry(300, 200, 300, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    box = QRect();
    OnFirstModal([&](QWidget* w) {
        box = w->frameGeometry();
        w->close();
    });
    ShowRefusal(&page, "The printer name is not valid.");
    ASSERT_TRUE(box.isValid());
    EXPECT_TRUE(CentredOn(box, page.frameGeometry())) << "over the page";
}

TEST_F(PrintUi, AWaitForTheServerCanBeCancelledWhileTheRequestRunsOn)
{
    QWidget main;
    main.setGeometry(240, 160, 800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* other = new QPushButton(QStringLiteral("Other"), &main);
    other->setGeometry(10, 10, 100, 30);
    other->show();
    int nOtherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++nOtherClicks; });

    // Cancel as a person presses it, through the window system; a click
    // on the window below first, which the wait holds back.
    bool bCancelOffered = false;
    auto cancel = [&](QWidget* w) {
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          other->mapTo(&main, other->rect().center()));
        auto* button = w->findChild<QPushButton*>(QStringLiteral("cancel"));
        ASSERT_NE(button, nullptr);
        bCancelOffered = button->isVisible();
        SaveScreenshot(w, "print-server-wait");
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(w, button->rect().center()));
    };
    struct Gate {
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
    };

    // A request: the refusal box stays shut and the server's words are
    // not taken.
    {
        Gate gate;
        auto ran = std::make_shared<std::atomic<bool>>(false);
        OnFirstModal(cancel);
        std::string text = "untouched";
        EXPECT_EQ(RunAdminRequest(
                      &main, std::string(),
                      [opened = gate.opened, ran](CSpoolerAdmin&, std::string& message) -> DWORD {
                          opened.wait_for(std::chrono::seconds(30));
                          message = "refused";
                          *ran = true;
                          return ERROR_ACCESS_DENIED;
                      },
                      &text),
                  DWORD(ERROR_CANCELLED));
        EXPECT_TRUE(bCancelOffered);
        EXPECT_EQ(nOtherClicks, 0) << "the window below took no input";
        EXPECT_FALSE(*ran) << "the wait ended before the request";
        EXPECT_EQ(text, "untouched");
        EXPECT_TRUE(refusals.empty());
        gate.open.set_value();
        presslet::framework::JoinWaitedWork();
        EXPECT_TRUE(*ran) << "the request ran on to its end";
        EXPECT_TRUE(refusals.empty());
    }
    // A read: what it read is left where it was.
    {
        Gate gate;
        OnFirstModal(cancel);
        std::vector<std::string> names = {"before"};
        EXPECT_EQ(RunWaiting(&main, names,
                             [opened = gate.opened](std::vector<std::string>& out) -> DWORD {
                                 opened.wait_for(std::chrono::seconds(30));
                                 out = {"read"};
                                 return ERROR_SUCCESS;
                             }),
                  DWORD(ERROR_CANCELLED));
        EXPECT_EQ(names, std::vector<std::string>{"before"});
        gate.open.set_value();
    }
    // Uncancelled, the read's value is the caller's.
    std::vector<std::string> names;
    EXPECT_EQ(RunWaiting(&main, names,
                         [](std::vector<std::string>& out) -> DWORD {
                             out = {"read"};
                             return ERROR_SUCCESS;
                         }),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(names, std::vector<std::string>{"read"});
}

TEST_F(PrintUi, DocumentDefaultsOfferOnlyWhatThePrinterSupports)
{
    CDocumentDefaultsDlg plain(nullptr, "Plain");
    ASSERT_TRUE(plain.Load());
    EXPECT_EQ(plain.Control("sides"), nullptr) << "no duplex unit";
    auto* colour = qobject_cast<QComboBox*>(plain.Control("print-color-mode"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->count(), 1);
    EXPECT_FALSE(colour->isEnabled());
    EXPECT_EQ(plain.Control("Resolution"), nullptr);

    CDocumentDefaultsDlg office(nullptr, "Office");
    ASSERT_TRUE(office.Load());
    Shoot(office, "printui-demo-document-defaults");
    auto* sides = qobject_cast<QComboBox*>(office.Control("sides"));
    auto* copies = qobject_cast<QSpinBox*>(office.Control("copies"));
    auto* resolution = qobject_cast<QComboBox*>(office.Control("Resolution"));
    ASSERT_TRUE(sides && copies && resolution);
    EXPECT_EQ(sides->count(), 3);
    EXPECT_EQ(copies->maximum(), 999);
    EXPECT_TRUE(office.Changes().empty());
    sides->setCurrentIndex(sides->findData("two-sided-long-edge"));
    copies->setValue(3);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(office.Changes(), (Pairs{{"copies", "3"}, {"sides", "two-sided-long-edge"}}));
    ASSERT_TRUE(office.Apply());
    EXPECT_TRUE(office.Changes().empty());

    std::vector<PrinterOption> options;
    ASSERT_EQ(ActiveAdmin()->GetPrinterOptions("Office", options), 0u);
    for (const PrinterOption& o : options) {
        if (o.sKeyword == "sides") {
            EXPECT_EQ(o.sDefault, "two-sided-long-edge");
        } else if (o.sKeyword == "copies") {
            EXPECT_EQ(o.sDefault, "3");
        }
    }
    // A value the printer does not list is refused whole.
    std::string message;
    EXPECT_NE(ActiveAdmin()->SetPrinterDefaults(
                  "Plain", {{"copies", "2"}, {"sides", "two-sided-long-edge"}}, message),
              0u);
    EXPECT_FALSE(message.empty());
    ASSERT_EQ(ActiveAdmin()->GetPrinterOptions("Plain", options), 0u);
    for (const PrinterOption& o : options) {
        if (o.sKeyword == "copies") {
            EXPECT_EQ(o.sDefault, "1");
        }
    }
}

TEST_F(PrintUi, ServerSettingsAreReadAndWritten)
{
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD cch = sizeof computer;
    ASSERT_TRUE(GetComputerNameA(computer, &cch));
    CServerPropSheet sheet(nullptr, std::string("\\\\") + computer);
    ASSERT_TRUE(sheet.Load());
    Shoot(sheet, "printui-demo-server");
    const ServerSettings before = sheet.Settings();
    sheet.m_pCancelAny->setChecked(!before.bUserCancelAny);
    sheet.m_pDebug->setChecked(!before.bDebugLogging);
    ASSERT_TRUE(sheet.Apply());
    ServerSettings now;
    ASSERT_EQ(ActiveAdmin()->GetServerSettings("", now), 0u);
    EXPECT_EQ(now.bUserCancelAny, !before.bUserCancelAny);
    EXPECT_EQ(now.bDebugLogging, !before.bDebugLogging);
    EXPECT_EQ(now.bSharePrinters, before.bSharePrinters);
}

TEST_F(PrintUi, TheWizardChecksTheNameBeforeAnyRequest)
{
    CAddPrinterWizard wizard(nullptr, "New Printer");
    ASSERT_TRUE(wizard.Load());
    const std::pair<const char*, const char*> cases[] = {
        {"Office", "That printer is already there."},
        {"Back\\slash", "The printer name is not valid."},
        {"Comma,name", "The printer name is not valid."},
        {"Fresh", ""},
    };
    for (const auto& [name, problem] : cases)
        EXPECT_EQ(wizard.NameProblem(name), problem) << name;

    // The other servers' shared printers are offered as network devices.
    bool bNetworkDevice = false;
    for (const DeviceData& d : wizard.m_devices)
        bNetworkDevice |= d.sUri == "ipp://srv1/printers/P1" && d.bNetwork && d.bIpp;
    EXPECT_TRUE(bNetworkDevice);

    // Through the pages: an existing name stays on the last page and adds
    // nothing.
    const std::size_t nBefore = net->PrinterCount();
    wizard.show();
    ASSERT_EQ(wizard.currentPage(), wizard.m_pServerPage);
    wizard.next(); // this computer's server, chosen when it opens
    wizard.m_pDevicePage->m_pUri->setText("IP_10.1.0.40");
    wizard.next();
    EXPECT_FALSE(wizard.m_pDriverPage->m_pDriverless->isEnabled()) << "not an IPP device";
    wizard.m_pDriverPage->m_pDrivers->setCurrentRow(0);
    wizard.next();
    EXPECT_EQ(wizard.currentPage(), wizard.m_pNamePage);
    wizard.m_pNamePage->m_pName->setText("Office");
    EXPECT_FALSE(wizard.m_pNamePage->validatePage());
    EXPECT_EQ(wizard.m_pNamePage->m_pProblem->text(), "That printer is already there.");
    EXPECT_EQ(net->PrinterCount(), nBefore);
}

TEST_F(PrintUi, TheWizardAddsWithADriverOrDriverless)
{
    struct Case {
        const char* device;
        const char* name;
        bool bDriverless;
        const char* driverShown;
    } cases[] = {
        {"IP_10.1.0.40", "Fresh", false, "HP LaserJet 4050 Series PCL6"},
        {"ipp://10.1.0.41/ipp/print", "Eve", true, "IPP Everywhere"},
    };
    for (const Case& c : cases) {
        CAddPrinterWizard wizard(nullptr, "New Printer");
        ASSERT_TRUE(wizard.Load());
        wizard.show();
        ASSERT_EQ(wizard.currentPage(), wizard.m_pServerPage);
        wizard.next(); // this computer's server, chosen when it opens
        QListWidget* devices = wizard.m_pDevicePage->m_pDevices;
        for (int i = 0; i < devices->count(); ++i)
            if (devices->item(i)->data(Qt::UserRole).toString() == c.device)
                devices->setCurrentRow(i);
        EXPECT_EQ(wizard.Device(), c.device);
        if (c.bDriverless)
            Shoot(wizard, "printui-demo-wizard-device");
        wizard.next();
        CDriverPage* drivers = wizard.m_pDriverPage;
        EXPECT_EQ(drivers->m_pDriverless->isChecked(), c.bDriverless) << c.device;
        if (!c.bDriverless) {
            drivers->m_pFilter->setText("4050");
            for (int i = 0; i < drivers->m_pDrivers->count(); ++i)
                if (!drivers->m_pDrivers->item(i)->isHidden())
                    drivers->m_pDrivers->setCurrentRow(i);
        }
        ASSERT_TRUE(drivers->isComplete());
        if (c.bDriverless)
            Shoot(wizard, "printui-demo-wizard-driver");
        wizard.next();
        EXPECT_EQ(wizard.m_pNamePage->m_pName->text(), "New Printer") << "the demo allows spaces";
        wizard.m_pNamePage->m_pName->setText(c.name);
        wizard.m_pNamePage->m_pDescription->setText("added by the wizard");
        if (c.bDriverless)
            Shoot(wizard, "printui-demo-wizard-name");
        ASSERT_TRUE(wizard.validateCurrentPage())
            << wizard.m_pNamePage->m_pProblem->text().toStdString();
        EXPECT_EQ(wizard.NewName(), c.name);
        const PrinterData d = Info(c.name);
        EXPECT_EQ(d.PortName, std::optional<std::string>(c.device));
        EXPECT_EQ(d.DriverName, std::optional<std::string>(c.driverShown));
        EXPECT_EQ(d.Comment, std::optional<std::string>("added by the wizard"));
    }
    EXPECT_TRUE(refusals.empty());
}

TEST_F(PrintUi, TheSimulatedServersTakeTheSameCommands)
{
    // The pages of a printer of another server change it there.
    CPrinterPropSheet sheet(nullptr, "\\\\SRV1\\P1");
    ASSERT_TRUE(sheet.Load());
    EXPECT_EQ(sheet.m_pDescription->text(), "comment of P1");
    sheet.m_pDescription->setText("changed from the console");
    sheet.m_pErrorPolicy->setCurrentIndex(sheet.m_pErrorPolicy->findData("abort-job"));
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(Info("\\\\SRV1\\P1").Comment, std::optional<std::string>("changed from the console"));
    PrinterAdminData admin;
    ASSERT_EQ(ActiveAdmin()->GetPrinterAdmin("\\\\SRV1\\P1", admin), 0u);
    EXPECT_EQ(admin.sErrorPolicy, "abort-job");

    // Each server keeps its own settings.
    ServerSettings own, other;
    ASSERT_EQ(ActiveAdmin()->GetServerSettings("", own), 0u);
    CServerPropSheet server(nullptr, "\\\\SRV1");
    ASSERT_TRUE(server.Load());
    server.m_pRemoteAdmin->setChecked(!own.bRemoteAdmin);
    ASSERT_TRUE(server.Apply());
    ASSERT_EQ(ActiveAdmin()->GetServerSettings("\\\\SRV1", other), 0u);
    EXPECT_EQ(other.bRemoteAdmin, !own.bRemoteAdmin);
    ServerSettings ownAfter;
    ASSERT_EQ(ActiveAdmin()->GetServerSettings("", ownAfter), 0u);
    EXPECT_TRUE(ownAfter == own) << "this computer's settings are untouched";

    // The wizard, opened on that server, adds the printer there.
    CAddPrinterWizard wizard(nullptr, "New Printer", "\\\\SRV1");
    ASSERT_TRUE(wizard.Load());
    wizard.show();
    EXPECT_EQ(wizard.m_pServerPage->Server(), "\\\\SRV1") << "the server it was opened on";
    wizard.next();
    wizard.m_pDevicePage->m_pUri->setText("LPT1:");
    wizard.next();
    wizard.m_pDriverPage->m_pDrivers->setCurrentRow(0);
    wizard.next();
    wizard.m_pNamePage->m_pName->setText("Added There");
    ASSERT_TRUE(wizard.validateCurrentPage())
        << wizard.m_pNamePage->m_pProblem->text().toStdString();
    EXPECT_EQ(Info("\\\\SRV1\\Added There").PortName, std::optional<std::string>("LPT1:"));
    PrinterData none;
    EXPECT_NE(net->PrinterInfo("Added There", none), 0u) << "not on this computer";

    // A server that wants credentials refuses until it has them.
    ASSERT_EQ(net->RequireCredentials("SRV1", "admin", "pw"), 0u);
    ServerSettings refused;
    EXPECT_EQ(ActiveAdmin()->GetServerSettings("\\\\SRV1", refused), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(PrintUi, TheServerDefaultMovesBetweenTheServersPrinters)
{
    std::string message;
    for (const char* name : {"Office", "Plain"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ActiveAdmin()->SetServerDefault(name, message), 0u) << message;
        EXPECT_TRUE(Info(name).Attributes & PRINTER_ATTRIBUTE_SERVER_DEFAULT);
        const std::string other = std::string(name) == "Office" ? "Plain" : "Office";
        EXPECT_FALSE(Info(other).Attributes & PRINTER_ATTRIBUTE_SERVER_DEFAULT);
        EXPECT_FALSE(Info("\\\\SRV1\\P1").Attributes & PRINTER_ATTRIBUTE_SERVER_DEFAULT)
            << "another server's printers keep their own default";
    }
    ASSERT_EQ(ActiveAdmin()->SetServerDefault("\\\\SRV1\\P1", message), 0u);
    EXPECT_TRUE(Info("\\\\SRV1\\P1").Attributes & PRINTER_ATTRIBUTE_SERVER_DEFAULT);
    EXPECT_TRUE(Info("Plain").Attributes & PRINTER_ATTRIBUTE_SERVER_DEFAULT);
}

TEST_F(PrintUi, ASimulatedClassIsMadeShownWithItsMembersAndDeleted)
{
    std::string message;
    EXPECT_EQ(ActiveAdmin()->SetClassMembers("\\\\SRV1\\Pool", {}, message),
              DWORD(ERROR_INVALID_PARAMETER))
        << "a class needs a member";
    EXPECT_EQ(ActiveAdmin()->SetClassMembers("\\\\SRV1\\Pool", {"Nope"}, message),
              DWORD(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(ActiveAdmin()->SetClassMembers("\\\\SRV1\\Pool", {"P1"}, message), 0u) << message;
    EXPECT_TRUE(Info("\\\\SRV1\\Pool").Attributes & PRINTER_ATTRIBUTE_CLASS);
    std::vector<std::string> members;
    ASSERT_EQ(ActiveAdmin()->GetClassMembers("\\\\SRV1\\Pool", members), 0u);
    EXPECT_EQ(members, std::vector<std::string>{"P1"});

    // The Network tab offers it with the class image.
    std::vector<NetResourceData> shares;
    NetResourceData srv;
    srv.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    srv.RemoteName = std::string("\\\\SRV1");
    ASSERT_EQ(
        ActiveBackend()->EnumNetResources(&srv, RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, shares),
        0u);
    bool bListed = false;
    for (const NetResourceData& r : shares)
        if (r.RemoteName == std::optional<std::string>("\\\\SRV1\\Pool"))
            bListed = (r.dwUsage & RESOURCEUSAGE_PRINTER_CLASS) != 0;
    EXPECT_TRUE(bListed);

    // Its properties have a Members page, from which members change.
    CPrinterPropSheet sheet(nullptr, "\\\\SRV1\\Pool");
    ASSERT_TRUE(sheet.Load());
    ASSERT_NE(sheet.m_pMembers, nullptr);
    EXPECT_EQ(sheet.m_pMembers->Ticked(), std::vector<std::string>{"P1"});
    sheet.m_pMembers->SetTicked("P1", false);
    EXPECT_FALSE(sheet.Apply()) << "not without a member";
    EXPECT_EQ(refusals.size(), 1u);
    ASSERT_EQ(ActiveAdmin()->GetClassMembers("\\\\SRV1\\Pool", members), 0u);
    EXPECT_EQ(members, std::vector<std::string>{"P1"}) << "left as it was";

    // New Class on this computer's server.
    CNewClassDlg dlg(nullptr, "");
    ASSERT_TRUE(dlg.Load());
    EXPECT_EQ(dlg.m_pMembers->count(), 2) << "Office and Plain";
    dlg.m_pName->setText("Both");
    EXPECT_FALSE(dlg.Apply());
    EXPECT_FALSE(dlg.m_pProblem->text().isEmpty()) << "no member chosen";
    dlg.m_pMembers->SetTicked("Office", true);
    dlg.m_pMembers->SetTicked("Plain", true);
    ASSERT_TRUE(dlg.Apply()) << dlg.m_pProblem->text().toStdString();
    ASSERT_EQ(ActiveAdmin()->GetClassMembers("Both", members), 0u);
    EXPECT_EQ(members, (std::vector<std::string>{"Office", "Plain"}));

    ASSERT_EQ(ActiveAdmin()->DeleteClass("\\\\SRV1\\Pool", message), 0u);
    PrinterData gone;
    EXPECT_NE(net->PrinterInfo("\\\\SRV1\\Pool", gone), 0u);
    EXPECT_EQ(ActiveAdmin()->DeleteClass("Office", message), DWORD(ERROR_INVALID_PRINTER_NAME))
        << "a printer is not a class";
}

TEST_F(PrintUi, ASimulatedQueueIsMadeAgainFromItsDefinitionAndItsJobsFollow)
{
    std::string message;
    PrinterAdminChange change;
    change.ErrorPolicy = "abort-job";
    change.BannerStart = "standard";
    change.Access = std::make_pair(AccessMode::OnlyListed, std::vector<std::string>{"alice"});
    ASSERT_EQ(ActiveAdmin()->SetPrinterAdmin("\\\\SRV1\\P1", change, message), 0u) << message;
    ASSERT_EQ(ActiveAdmin()->SetPrinterDefaults("\\\\SRV1\\P1", {{"number-up", "2"}}, message), 0u)
        << message;
    PrinterData d = Info("\\\\SRV1\\P1");
    d.PortName = std::string("ipp://scan:Secret1@10.2.0.5/ipp/print");
    std::shared_ptr<presslet::spooler::demo::DemoPrinter> p1;
    ASSERT_EQ(net->Resolve("\\\\SRV1\\P1", p1), 0u);
    ASSERT_EQ(net->SetPrinterFields(*p1, d), 0u);

    PrinterDefinition def;
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("\\\\SRV1\\P1", def), 0u);
    EXPECT_EQ(def.sName, "P1");
    EXPECT_EQ(def.sDevice, "ipp://10.2.0.5/ipp/print");
    EXPECT_TRUE(def.bDeviceCredentialsDropped);
    EXPECT_EQ(def.defaults,
              (std::vector<std::pair<std::string, std::string>>{{"number-up-default", "2"}}));
    def.sName = "P2";
    ASSERT_EQ(ActiveAdmin()->AddPrinterFromDefinition("\\\\SRV1", def, message), 0u) << message;
    PrinterDefinition again;
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("\\\\SRV1\\P2", again), 0u);
    EXPECT_EQ(again.sComment, def.sComment);
    EXPECT_EQ(again.sLocation, def.sLocation);
    EXPECT_EQ(again.sDevice, def.sDevice);
    EXPECT_EQ(again.sMakeModel, def.sMakeModel);
    EXPECT_EQ(again.bShared, def.bShared);
    EXPECT_EQ(again.sErrorPolicy, "abort-job");
    EXPECT_EQ(again.sBannerStart, "standard");
    EXPECT_EQ(again.access, AccessMode::OnlyListed);
    EXPECT_EQ(again.users, std::vector<std::string>{"alice"});
    EXPECT_EQ(again.defaults, def.defaults);

    JobData job;
    job.Document = "Held";
    job.Status = JOB_STATUS_PAUSED;
    DWORD id = 0;
    ASSERT_EQ(net->AddJob("\\\\SRV1\\P1", job, 0, &id), 0u);
    ASSERT_EQ(ActiveAdmin()->MoveJobs("\\\\SRV1\\P1", "P2", message), 0u) << message;
    std::vector<JobData> jobs;
    ASSERT_EQ(net->Jobs("\\\\SRV1\\P2", jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Document, std::optional<std::string>("Held"));
    ASSERT_EQ(net->Jobs("\\\\SRV1\\P1", jobs), 0u);
    EXPECT_TRUE(jobs.empty());

    ASSERT_EQ(ActiveAdmin()->DeletePrinter("\\\\SRV1\\P1", message), 0u) << message;
    PrinterData gone;
    EXPECT_NE(net->PrinterInfo("\\\\SRV1\\P1", gone), 0u);
}

TEST(PrintUiText, TypedDeviceAddressesAreCheckedBeforeTheyAreSent)
{
    const char* const good[] = {
        "socket://10.0.0.2:9100",
        "ipp://printer.example/ipp/print",
        "ipps://printer.example:443/ipp/print",
        "ipp://[::1]:631/printers/x",
        "file:///dev/null",
        "parallel:/dev/lp0",
        "serial:/dev/ttyS0?baud=115200",
        "usb://HP/LaserJet%201020?serial=00CN1234",
        "dnssd://Office%20Jet._ipp._tcp.local/?uuid=1",
        "smb://alice:secret@host/queue",
        "  lpd://host/queue  ", // the spaces around are the field's, not the address's
    };
    for (const char* uri : good)
        EXPECT_TRUE(DeviceProblem(uri).isEmpty())
            << uri << ": " << DeviceProblem(uri).toStdString();
    const char* const bad[] = {
        "",        "   ",          "printer.example",           "socket:",
        "ipp://",  "ipp:///ipp/x", "ipp://host:port/ipp/print", "ipp://my printer/ipp",
        "://host", "9100:host",    "ipp://host/a\tb",           "ipp://[::1/x",
    };
    for (const char* uri : bad)
        EXPECT_FALSE(DeviceProblem(uri).isEmpty()) << uri;
    EXPECT_TRUE(DeviceProblem("file:///tmp/out").isEmpty()) << "a file names no host";
}

namespace {

bool WaitShown(const std::function<bool()>& condition)
{
    return presslet::test::Eventually([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

int RowOf(QListWidget* list, const QString& uri)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == uri)
            return i;
    return -1;
}

} // namespace

TEST_F(PrintUi, TheGeneralPageChangesDeviceAndDriverTogether)
{
    for (const std::string printer : {"Office", "\\\\SRV1\\P1"}) {
        SCOPED_TRACE(printer);
        CPrinterPropSheet sheet(nullptr, printer);
        ASSERT_TRUE(sheet.Load());
        sheet.show();
        EXPECT_FALSE(sheet.m_pDeviceList->isVisible()) << "no list before the server is asked";
        sheet.FindDevices();
        ASSERT_TRUE(WaitShown([&] { return !sheet.FindingDevices(); }));
        ASSERT_TRUE(sheet.m_pDeviceList->isVisible());
        const int ipp = RowOf(sheet.m_pDeviceList, "ipp://10.1.0.41/ipp/print");
        ASSERT_GE(ipp, 0);
        sheet.m_pDeviceList->item(ipp)->setSelected(true);
        EXPECT_EQ(sheet.m_pDevice->text(), "ipp://10.1.0.41/ipp/print");

        sheet.ChooseDriver();
        ASSERT_NE(sheet.m_pDriverDlg, nullptr);
        CDriverChooser* chooser = sheet.m_pDriverDlg->m_pChooser;
        EXPECT_TRUE(chooser->m_pDriverless->isEnabled()) << "the device speaks IPP";
        // The dialog starts from the printer's own driver: OK alone
        // changes nothing.
        EXPECT_TRUE(chooser->m_pWithDriver->isChecked());
        ASSERT_NE(chooser->m_pDrivers->currentItem(), nullptr);
        EXPECT_EQ(chooser->m_pDrivers->currentItem()->text(), sheet.m_pMakeModel->text());
        sheet.m_pDriverDlg->accept();
        EXPECT_FALSE(sheet.Changes().Driver);
        sheet.ChooseDriver();
        ASSERT_NE(sheet.m_pDriverDlg, nullptr);
        chooser = sheet.m_pDriverDlg->m_pChooser;
        chooser->m_pDriverless->setChecked(true);
        if (printer == "Office") {
            sheet.m_pDriverDlg->resize(480, 420);
            Shoot(*sheet.m_pDriverDlg, "printui-demo-driver-dialog");
        }
        sheet.m_pDriverDlg->accept();
        EXPECT_EQ(sheet.m_pMakeModel->text(), "IPP Everywhere");
        sheet.m_pDescription->setText("moved");
        const PrinterAdminChange c = sheet.Changes();
        EXPECT_EQ(c.Device, std::optional<std::string>("ipp://10.1.0.41/ipp/print"));
        EXPECT_EQ(c.Driver, std::optional<std::string>(CSpoolerAdmin::kDriverless));
        EXPECT_EQ(c.Comment, std::optional<std::string>("moved"));
        if (printer == "Office") {
            sheet.m_pTabs->setCurrentIndex(0);
            Shoot(sheet, "printui-demo-general-devices");
        }
        ASSERT_TRUE(sheet.Apply()) << (refusals.empty() ? "" : refusals.front());
        EXPECT_TRUE(refusals.empty());
        const PrinterData d = Info(printer);
        EXPECT_EQ(d.PortName.value_or(""), "ipp://10.1.0.41/ipp/print");
        EXPECT_EQ(d.DriverName.value_or(""), "IPP Everywhere");
        EXPECT_EQ(d.Comment.value_or(""), "moved");
        EXPECT_TRUE(sheet.Changes().Empty()) << "read back after Apply";
        EXPECT_EQ(sheet.m_pMakeModel->text(), "IPP Everywhere");

        // Back to a driver from the server's list, through the filter.
        sheet.m_pDevice->setText("IP_10.1.0.40"); // listed, though not a URI
        sheet.ChooseDriver();
        ASSERT_NE(sheet.m_pDriverDlg, nullptr);
        chooser = sheet.m_pDriverDlg->m_pChooser;
        EXPECT_FALSE(chooser->m_pDriverless->isEnabled());
        chooser->m_pFilter->setText("4050");
        int shown = 0;
        for (int i = 0; i < chooser->m_pDrivers->count(); ++i)
            if (!chooser->m_pDrivers->item(i)->isHidden()) {
                chooser->m_pDrivers->setCurrentRow(i);
                ++shown;
            }
        EXPECT_EQ(shown, 1);
        sheet.m_pDriverDlg->accept();
        ASSERT_TRUE(sheet.Apply()) << (refusals.empty() ? "" : refusals.front());
        EXPECT_EQ(Info(printer).PortName.value_or(""), "IP_10.1.0.40");
        EXPECT_EQ(Info(printer).DriverName.value_or(""), "HP LaserJet 4050 Series PCL6");
    }
}

TEST_F(PrintUi, ADriverlessPrinterOnANewIppDeviceIsDescribedByItAgain)
{
    std::string message;
    PrinterAdminChange driverless;
    driverless.Device = "ipp://10.1.0.41/ipp/print";
    driverless.Driver = CSpoolerAdmin::kDriverless;
    ASSERT_EQ(ActiveAdmin()->SetPrinterAdmin("Plain", driverless, message), 0u) << message;
    CPrinterPropSheet sheet(nullptr, "Plain");
    ASSERT_TRUE(sheet.Load());
    EXPECT_EQ(sheet.m_pMakeModel->text(), "IPP Everywhere");
    sheet.ChooseDriver();
    ASSERT_NE(sheet.m_pDriverDlg, nullptr);
    EXPECT_TRUE(sheet.m_pDriverDlg->m_pChooser->m_pDriverless->isChecked()) << "as it is now";
    sheet.m_pDriverDlg->accept();
    EXPECT_TRUE(sheet.Changes().Empty());
    // Another IPP device: the server asks it what it can do.
    sheet.m_pDevice->setText("ipps://10.1.0.42/ipp/print");
    EXPECT_EQ(sheet.Changes().Driver, std::optional<std::string>(CSpoolerAdmin::kDriverless));
    // A device without IPP keeps the description it has.
    sheet.m_pDevice->setText("socket://10.1.0.42:9100");
    EXPECT_FALSE(sheet.Changes().Driver);
}

TEST_F(PrintUi, AnEmptyOrMalformedDeviceIsRefusedOnThePageBeforeAnythingIsSent)
{
    CPrinterPropSheet sheet(nullptr, "Office");
    ASSERT_TRUE(sheet.Load());
    sheet.show();
    const struct {
        const char* device;
        bool bDriverless;
        const char* said; // a part of what the page says
    } cases[] = {
        {"", false, "Choose a device"},
        {"printer.example", false, "is not a device address"},
        {"ipp://my printer/ipp", false, "no spaces"},
        {"ipp://host:port/ipp/print", false, "is not a device address"},
        {"socket://", false, "names no host"},
        {"socket://10.0.0.9:9100", true, "needs a device that speaks IPP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        sheet.m_pTabs->setCurrentIndex(2);
        sheet.m_pDescription->setText("never sent");
        sheet.m_pDevice->setText(c.device);
        if (c.bDriverless) {
            // Driverless chosen for an IPP device, then the device changed.
            sheet.m_pDevice->setText("ipp://10.1.0.41/ipp/print");
            sheet.ChooseDriver();
            ASSERT_NE(sheet.m_pDriverDlg, nullptr);
            sheet.m_pDriverDlg->m_pChooser->m_pDriverless->setChecked(true);
            sheet.m_pDriverDlg->accept();
            sheet.m_pDevice->setText(c.device);
        }
        EXPECT_FALSE(sheet.Apply());
        EXPECT_TRUE(refusals.empty()) << "said on the page, not as the server's refusal";
        EXPECT_TRUE(sheet.m_pDeviceProblem->isVisible());
        EXPECT_NE(sheet.m_pDeviceProblem->text().indexOf(c.said), -1)
            << sheet.m_pDeviceProblem->text().toStdString();
        EXPECT_EQ(sheet.m_pTabs->currentIndex(), 0) << "the General page is shown";
        if (c.bDriverless)
            Shoot(sheet, "printui-demo-general-refused");
        const PrinterData d = Info("Office");
        EXPECT_EQ(d.Comment.value_or(""), "comment of Office") << "nothing was sent";
        EXPECT_EQ(d.PortName.value_or(""), "IP_10.1.0.21");
        EXPECT_EQ(d.DriverName.value_or(""), "HP LaserJet 4050 Series PCL6");
    }
    // The address the printer has is sent back as it is, even one that is
    // no URI, because it is not sent at all.
    sheet.m_pDevice->setText("IP_10.1.0.21");
    ASSERT_TRUE(sheet.Load());
    sheet.m_pDescription->setText("sent");
    EXPECT_TRUE(sheet.Apply());
    EXPECT_FALSE(sheet.m_pDeviceProblem->isVisible());
    EXPECT_EQ(Info("Office").Comment.value_or(""), "sent");
    EXPECT_EQ(Info("Office").PortName.value_or(""), "IP_10.1.0.21");
}

TEST_F(PrintUi, TheDeviceSearchKeepsThePageInUseAndCanBeStopped)
{
    CPrinterPropSheet sheet(nullptr, "Office");
    ASSERT_TRUE(sheet.Load());
    sheet.show();
    sheet.FindDevices();
    EXPECT_TRUE(sheet.FindingDevices());
    EXPECT_TRUE(sheet.m_pDeviceSearch->isVisible()) << "the page shows that it is asking";
    EXPECT_FALSE(sheet.m_pFindDevices->isEnabled());
    // Stopped before its answer arrived: the answer is dropped.
    sheet.StopFindingDevices();
    EXPECT_FALSE(sheet.m_pDeviceSearch->isVisible());
    EXPECT_TRUE(sheet.m_pFindDevices->isEnabled());
    presslet::framework::JoinWaitedWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.m_pDeviceList->count(), 0);
    EXPECT_FALSE(sheet.m_pDeviceList->isVisible());
    // A page closed while its search runs takes no answer either.
    {
        CPrinterPropSheet gone(nullptr, "Office");
        ASSERT_TRUE(gone.Load());
        gone.FindDevices();
    }
    presslet::framework::JoinWaitedWork();
    QCoreApplication::processEvents();
    // And one that waits gets the list.
    sheet.FindDevices();
    ASSERT_TRUE(WaitShown([&] { return !sheet.FindingDevices(); }));
    EXPECT_GE(RowOf(sheet.m_pDeviceList, "LPT1:"), 0);
}
