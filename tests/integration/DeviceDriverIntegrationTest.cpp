// SPDX-License-Identifier: Apache-2.0
// A printer's device and driver changed after the fact, on a server other
// than the console's own: two private cupsd, the console's own (the
// backend's default server) and a remote one whose policy asks for Basic
// credentials for every change and for its list of devices. The General
// page sends device, driver and its other changes in one request, asks the
// server's credentials once, never shows a password of a device address,
// and leaves the queue's credentials on the server while its device is not
// changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framework/WaitedWork.h"
#include "platform/printui/DeviceList.h"
#include "platform/printui/DriverChooser.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterPropSheet.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/integration/CupsTools.h"
#include "tests/integration/TestCupsd.h"
#include "tests/integration/TestIppServers.h"
#include "tests/integration/TwoServers.h"
#include "tests/notify/Eventually.h"

using namespace presslet::spooler;
using namespace presslet::printui;
using namespace presslet::test;
using presslet::test::CTestEvePrinter;

namespace {

// Changes and the list of devices need an account; reading does not.
const char* const kPolicy = "DefaultPolicy adminauth\n"
                            "<Policy adminauth>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer "
                            "CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default "
                            "CUPS-Get-Devices CUPS-Accept-Jobs CUPS-Reject-Jobs>\n"
                            "    AuthType Basic\n    Require valid-user\n    Order deny,allow\n"
                            "  </Limit>\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n";

// The device of "vault": an address with a password in it.
const char* const kVaultDevice = "ipp://alice:s3cret@127.0.0.1:9/ipp/print";

class TwoCupsd : public CTwoServers
{
    void Configure(CTestCupsd&, CTestCupsd& remote) override { remote.SetExtraConfig(kPolicy); }
    std::string AddQueues(CTestCupsd&, CTestCupsd& remote) override
    {
        const std::string policy = " -o printer-op-policy=adminauth";
        std::string out;
        if (!remote.AddFileQueue("laser", "-m drv:///sample.drv/generic.ppd" + policy) ||
            !remote.AddFileQueue("refusing", "-m drv:///sample.drv/generic.ppd" + policy) ||
            !remote.AddFileQueue("plain", "-m drv:///sample.drv/generic.ppd" + policy) ||
            remote.Run(std::string("lpadmin -p vault -E -v '") + kVaultDevice +
                           "' -m drv:///sample.drv/generic.ppd -D Vault" + policy,
                       &out) != 0)
            return "lpadmin failed: " + remote.Error() + out;
        return std::string();
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new TwoCupsd);

// The queue's block of the server's own record of its queues.
std::string QueueRecord(const std::string& queue)
{
    const std::string all = Slurp(g_remote->Folder() + "/conf/printers.conf");
    const auto start = all.find("<Printer " + queue + ">");
    if (start == std::string::npos)
        return std::string();
    return all.substr(start, all.find("</Printer>", start) - start);
}

// Changes of printers the server carried out, from its access log.
int ModifyRequestsDone()
{
    std::istringstream log(Slurp(g_remote->Folder() + "/log/access_log"));
    int n = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find("\" 200 ") != std::string::npos &&
            line.find("CUPS-Add-Modify-Printer") != std::string::npos)
            ++n;
    return n;
}

bool WaitShown(const std::function<bool()>& condition)
{
    return presslet::test::Eventually(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        std::chrono::seconds(60));
}

class DeviceDriver : public CTwoServerTest
{
protected:
    DeviceDriver() : CTwoServerTest("device_driver_integration_test", Prompt::RemoteAccount) {}
    void TearDown() override
    {
        // A search the page stopped waiting for may still be running.
        presslet::framework::JoinWaitedWork();
        CTwoServerTest::TearDown();
    }
    static std::string Server() { return "\\\\" + g_remote->Server(); }
    static std::string Remote(const std::string& queue) { return Server() + "\\" + queue; }
    static void Shoot(QWidget& w, const std::string& name)
    {
        w.show();
        QApplication::processEvents();
        SaveScreenshot(&w, name);
    }
};

} // namespace

TEST_F(DeviceDriver, DeviceAndDriverChangeInOneRequestAndTheCredentialsAreAskedOnce)
{
    CPrinterPropSheet sheet(nullptr, Remote("laser"));
    ASSERT_TRUE(sheet.Load()) << Refusal();
    EXPECT_EQ(sheet.m_pDevice->text(), "file:///dev/null");
    EXPECT_EQ(sheet.m_pMakeModel->text(), "Generic PostScript Printer");
    sheet.show();

    // The server takes its time to list its devices; the page goes on.
    sheet.FindDevices();
    EXPECT_TRUE(sheet.FindingDevices());
    EXPECT_TRUE(sheet.m_pDeviceSearch->isVisible());
    sheet.m_pDescription->setText("Laser on the test device");
    Shoot(sheet, "remote-general-device-search");
    ASSERT_TRUE(WaitShown([&] { return !sheet.FindingDevices(); }));
    EXPECT_TRUE(sheet.m_pDeviceList->isVisible()) << sheet.m_pSearchText->text().toStdString();
    int row = -1;
    for (int i = 0; i < sheet.m_pDeviceList->count(); ++i)
        if (sheet.m_pDeviceList->item(i)->data(Qt::UserRole).toString() == "presslettest:/dev/null")
            row = i;
    ASSERT_GE(row, 0) << "the server lists its backends' devices";
    sheet.m_pDeviceList->item(row)->setSelected(true);
    EXPECT_EQ(sheet.m_pDevice->text(), "presslettest:/dev/null");

    sheet.ChooseDriver();
    ASSERT_NE(sheet.m_pDriverDlg, nullptr) << Refusal();
    CDriverChooser* chooser = sheet.m_pDriverDlg->m_pChooser;
    EXPECT_FALSE(chooser->m_pDriverless->isEnabled()) << "not a device that speaks IPP";
    chooser->m_pFilter->setText("Generic PCL Laser");
    for (int i = 0; i < chooser->m_pDrivers->count(); ++i)
        if (!chooser->m_pDrivers->item(i)->isHidden())
            chooser->m_pDrivers->setCurrentRow(i);
    ASSERT_TRUE(chooser->IsComplete());
    Shoot(*sheet.m_pDriverDlg, "remote-driver-dialog");
    const QString chosen = chooser->MakeModel();
    sheet.m_pDriverDlg->accept();
    EXPECT_EQ(sheet.m_pMakeModel->text(), chosen);
    sheet.m_pTabs->setCurrentIndex(0);
    Shoot(sheet, "remote-general-device-driver");

    const int before = ModifyRequestsDone();
    ASSERT_TRUE(sheet.Apply()) << Refusal();
    const std::string lpstat = Tool(*g_remote, "lpstat -h " + g_remote->Server() + " -v laser");
    EXPECT_NE(lpstat.find("presslettest:/dev/null"), std::string::npos) << lpstat;
    const std::string ppd = Slurp(g_remote->Folder() + "/conf/ppd/laser.ppd");
    EXPECT_NE(ppd.find("Generic PCL Laser Printer"), std::string::npos) << "the new driver";
    EXPECT_NE(Tool(*g_remote, "lpstat -l -p laser").find("Laser on the test device"),
              std::string::npos);
    EXPECT_EQ(ModifyRequestsDone() - before, 1) << "device, driver and description in one";
    // The console reads the new make and model back.
    EXPECT_EQ(sheet.m_pMakeModel->text().toStdString(), chosen.toStdString());
    PrinterAdminData now;
    ASSERT_EQ(ActiveAdmin()->GetPrinterAdmin(Remote("laser"), now), 0u);
    EXPECT_EQ(now.sMakeModel, chosen.toStdString());
    EXPECT_TRUE(sheet.Changes().Empty());
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{Server()}) << "one question";
    EXPECT_TRUE(m_refusals.empty()) << Refusal();
    EXPECT_EQ(Tool(*g_own, "lpstat -v").find("presslettest"), std::string::npos)
        << "the console's own server is untouched";
}

TEST_F(DeviceDriver, APasswordInTheDeviceIsNeverShownAndStaysWhileTheDeviceIsUnchanged)
{
    ASSERT_NE(QueueRecord("vault").find(kVaultDevice), std::string::npos) << QueueRecord("vault");
    {
        CPrinterPropSheet sheet(nullptr, Remote("vault"));
        ASSERT_TRUE(sheet.Load()) << Refusal();
        // The server itself gives the address without its user part.
        const QString shown = sheet.m_pDevice->text();
        EXPECT_TRUE(shown.startsWith("ipp://") && shown.endsWith("127.0.0.1:9/ipp/print"))
            << shown.toStdString();
        sheet.m_pTabs->setCurrentIndex(0);
        Shoot(sheet, "remote-general-device-credentials");
        for (const QLineEdit* e : sheet.findChildren<QLineEdit*>())
            EXPECT_EQ(e->text().indexOf("s3cret"), -1) << e->text().toStdString();
        for (const QLabel* l : sheet.findChildren<QLabel*>())
            EXPECT_EQ(l->text().indexOf("s3cret"), -1) << l->text().toStdString();
        EXPECT_FALSE(sheet.Changes().Device);

        sheet.m_pDescription->setText("Vault, described anew");
        ASSERT_TRUE(sheet.Apply()) << Refusal();
        EXPECT_EQ(sheet.m_pDevice->text(), shown);
    }
    EXPECT_TRUE(presslet::test::Eventually([] {
        return QueueRecord("vault").find("Vault, described anew") != std::string::npos;
    })) << QueueRecord("vault");
    EXPECT_NE(QueueRecord("vault").find(kVaultDevice), std::string::npos)
        << "the credentials stay on the server: " << QueueRecord("vault");

    // A new address with a password of its own is sent as typed.
    {
        CPrinterPropSheet sheet(nullptr, Remote("vault"));
        ASSERT_TRUE(sheet.Load()) << Refusal();
        sheet.m_pDevice->setText("ipp://alice:n3w@127.0.0.1:9/ipp/print");
        ASSERT_TRUE(sheet.Apply()) << Refusal();
        EXPECT_EQ(sheet.m_pDevice->text().indexOf("n3w"), -1) << "read back without it";
    }
    EXPECT_TRUE(presslet::test::Eventually([] {
        return QueueRecord("vault").find("ipp://alice:n3w@127.0.0.1:9/ipp/print") !=
               std::string::npos;
    })) << QueueRecord("vault");
    EXPECT_TRUE(m_refusals.empty()) << Refusal();
}

TEST_F(DeviceDriver, TheServersRefusalOfADeviceIsShownInItsOwnWords)
{
    CPrinterPropSheet sheet(nullptr, Remote("refusing"));
    ASSERT_TRUE(sheet.Load()) << Refusal();
    // Well formed, so the page lets it go; no backend of the server has it.
    sheet.m_pDevice->setText("nosuchscheme://printer.example/q");
    EXPECT_FALSE(sheet.Apply());
    ASSERT_EQ(m_refusals.size(), 1u);
    EXPECT_NE(m_refusals[0].find("nosuchscheme"), std::string::npos)
        << "the server's words: " << m_refusals[0];
    EXPECT_FALSE(sheet.m_pDeviceProblem->isVisible()) << "not the page's own refusal";
    const std::string lpstat = Tool(*g_remote, "lpstat -h " + g_remote->Server() + " -v refusing");
    EXPECT_NE(lpstat.find("/dev/null"), std::string::npos) << lpstat;
    EXPECT_EQ(lpstat.find("nosuchscheme"), std::string::npos) << lpstat;
}

TEST_F(DeviceDriver, ADriverlessQueueIsMadeFromTheNewIppDeviceInTheSameRequest)
{
    const std::string why = CTestEvePrinter::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << "no IPP Everywhere printer here: " << why;
    CTestEvePrinter eve;
    ASSERT_TRUE(eve.Start("Presslet Eve")) << eve.Error();

    CPrinterPropSheet sheet(nullptr, Remote("plain"));
    ASSERT_TRUE(sheet.Load()) << Refusal();
    sheet.m_pDevice->setText(QString::fromStdString(eve.Uri()));
    sheet.ChooseDriver();
    ASSERT_NE(sheet.m_pDriverDlg, nullptr) << Refusal();
    EXPECT_TRUE(sheet.m_pDriverDlg->m_pChooser->m_pDriverless->isEnabled())
        << "offered for a device that speaks IPP";
    sheet.m_pDriverDlg->m_pChooser->m_pDriverless->setChecked(true);
    sheet.m_pDriverDlg->accept();
    const PrinterAdminChange change = sheet.Changes();
    EXPECT_EQ(change.Driver, std::optional<std::string>(CSpoolerAdmin::kDriverless));
    ASSERT_TRUE(change.Device);

    const int before = ModifyRequestsDone();
    ASSERT_TRUE(sheet.Apply()) << Refusal() << "\n" << eve.Log();
    EXPECT_EQ(ModifyRequestsDone() - before, 1);
    const std::string lpstat = Tool(*g_remote, "lpstat -h " + g_remote->Server() + " -v plain");
    EXPECT_NE(lpstat.find(eve.Uri()), std::string::npos) << lpstat;
    // The server asks the device for what it can do after it answered, and
    // writes the queue's description from that. (Its make and model may be
    // read from its cache, made in the same second, for a while.)
    EXPECT_TRUE(presslet::test::Eventually([] {
        return Slurp(g_remote->Folder() + "/conf/ppd/plain.ppd").find("IPP Everywhere") !=
               std::string::npos;
    })) << Slurp(g_remote->Folder() + "/conf/ppd/plain.ppd").substr(0, 400);
    EXPECT_TRUE(m_refusals.empty()) << Refusal();
}
