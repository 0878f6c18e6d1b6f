// SPDX-License-Identifier: Apache-2.0
// The printer user-interface pages against a private cupsd, and an IPP
// Everywhere printer (ippeveprinter) for the driverless wizard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/printui/AddPrinterWizard.h"
#include "platform/printui/DocumentDefaultsDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterPropSheet.h"
#include "platform/printui/ServerPropSheet.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/WinSpool.h"
#include "tests/integration/TestCupsd.h"
#include "tests/support/WidgetApp.h"

using namespace presslet::printui;
using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;

namespace {

// Drives the printer properties, document defaults, add-printer wizard and server settings windows
// without a screen, then checks the outcome with the CUPS tools and the server's own files. A
// global environment starts one cupsd with two queues, which most tests share through g_cupsd; the
// tests that change server settings start their own. The fixture connects the backend to the
// server before a window is made and collects refusals in a list instead of showing them. Because
// the server is shared, a test that changes a queue others use must put back what they rely on.
constexpr auto kBound = std::chrono::seconds(30);

QApplication& App()
{
    // Qt reads the platform name when the application object is built, so it is set before
    // WidgetApp is called.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return viewtest::WidgetApp("printui_integration_test");
}

// Calls f about every 100 ms until it is true or kBound has passed. f runs at least once, and the
// time is checked only between calls, so a slow f can overrun. The wait blocks the thread and
// handles no Qt events, so it suits changes in the server, not in a widget.
template <class F> bool Eventually(F f)
{
    auto end = std::chrono::steady_clock::now() + kBound;
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// A file that cannot be opened reads as empty, which lets callers poll for text in a log before
// the file exists.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An IPP Everywhere printer on loopback. ippeveprinter will not start
// without an avahi-daemon, so it gets a private bus and avahi of its own,
// which advertise nothing (-r off) and touch nothing of the machine's.
class CEvePrinter
{
public:
    // Also cleans up after a Start that gave up halfway. Calling Stop earlier does no harm, since
    // it forgets the processes and the folder.
    ~CEvePrinter() { Stop(); }

    // Names the first tool that is missing, or returns an empty string when all three can be run.
    static std::string Unavailable()
    {
        for (const char* tool :
             {"/usr/sbin/ippeveprinter", "/usr/sbin/avahi-daemon", "/usr/bin/dbus-daemon"})
            if (access(tool, X_OK) != 0)
                return std::string(tool) + " is not installed";
        return std::string();
    }

    // Starts the bus, then avahi, then the printer, and waits for each to be ready because the
    // next one needs it. On false, whatever was started is left for Stop, and the logs can still
    // be read.
    bool Start()
    {
        char tmpl[] = "/tmp/presslet-eve-XXXXXX";
        if (!mkdtemp(tmpl))
            return false;
        m_sDir = tmpl;
        chmod(m_sDir.c_str(), 0755);
        const std::string bus = "unix:path=" + m_sDir + "/bus";
        std::ofstream(m_sDir + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type><listen>"
            << bus
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow user=\"*\"/><allow own=\"*\"/>"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "</policy></busconfig>\n";
        std::ofstream(m_sDir + "/avahi.conf")
            << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
               "[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\n"
               "publish-workstation=no\n";
        // With --nofork the daemon stays the direct child, so the process id kept by Spawn is the
        // one that Stop signals and waits for.
        Spawn({"/usr/bin/dbus-daemon", "--config-file=" + m_sDir + "/bus.conf", "--nofork",
               "--nopidfile"},
              "bus.log");
        // The socket appears when the bus listens. avahi started before that would find no bus to
        // connect to.
        if (!Eventually([&] { return access((m_sDir + "/bus").c_str(), F_OK) == 0; }))
            return false;
        Spawn({"/usr/sbin/avahi-daemon", "-f", m_sDir + "/avahi.conf", "--no-drop-root",
               "--no-chroot", "--no-rlimits"},
              "avahi.log", true);
        // The log line is the sign that avahi is ready; its process being there would not say so.
        if (!Eventually([&] {
                return Slurp(m_sDir + "/avahi.log").find("Server startup complete") !=
                       std::string::npos;
            }))
            return false;
        // Chosen only now, after the slower starts, so that little time is left for something else
        // to take the port.
        m_nPort = CTestCupsd::FreeLoopbackPort();
        mkdir((m_sDir + "/spool").c_str(), 0755);
        mkdir((m_sDir + "/ssl").c_str(), 0700);
        // The model and the service name are both "Presslet Eve", the text the driverless test
        // later looks for in the queue's description. Each job is handed to /bin/true, which does
        // nothing with it.
        Spawn({"/usr/sbin/ippeveprinter", "-r", "off", "-n", "localhost", "-p",
               std::to_string(m_nPort), "-d", m_sDir + "/spool", "-K", m_sDir + "/ssl", "-k", "-c",
               "/bin/true", "-f", "application/pdf,image/pwg-raster,image/jpeg", "-m",
               "Presslet Eve", "Presslet Eve"},
              "eve.log");
        return Eventually([&] { return CTestCupsd::LoopbackAccepts(m_nPort); });
    }

    void Stop()
    {
        // Newest first, so that the printer and avahi end before the bus they use. Each is waited
        // for without a time limit, which also leaves no zombie behind.
        for (auto it = m_pids.rbegin(); it != m_pids.rend(); ++it) {
            kill(*it, SIGTERM);
            int status = 0;
            waitpid(*it, &status, 0);
        }
        m_pids.clear();
        // The prefix is exactly 18 characters long. The check keeps rm -rf to a folder made by
        // Start, whatever else m_sDir might hold.
        if (!m_sDir.empty() && m_sDir.compare(0, 18, "/tmp/presslet-eve-") == 0)
            std::system(("rm -rf '" + m_sDir + "'").c_str());
        m_sDir.clear();
    }

    // Meaningful only after Start has chosen a port; before that the port in it is 0.
    std::string Uri() const { return "ipp://127.0.0.1:" + std::to_string(m_nPort) + "/ipp/print"; }
    // To be read before Stop, which removes the folder with the logs.
    std::string Log() const { return Slurp(m_sDir + "/eve.log") + Slurp(m_sDir + "/avahi.log"); }

private:
    // privateRun: the child gets a /run of its own, so that its pid file
    // never meets another avahi-daemon's (the machine's or another test's).
    void Spawn(const std::vector<std::string>& args, const std::string& log,
               bool privateRun = false)
    {
        // These strings are built before the fork and stay alive in the child until execv, so the
        // pointers taken from them below remain valid.
        const std::string logPath = m_sDir + "/" + log;
        const std::string busEnv = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + m_sDir + "/bus";
        pid_t pid = fork();
        if (pid == 0) {
            // Standard output and error both go to the log, which Start polls and Log returns. If
            // it cannot be opened, the child keeps the test's own output.
            int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
            // Asks the kernel to end the child when the thread that started it dies, so a test
            // that crashes before Stop leaves no daemons running.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The mounts are made private before the tmpfs goes over /run; otherwise the new mount
            // could spread to the machine's own /run. This needs privileges, and if a step fails
            // the child goes on with the /run it has.
            if (privateRun && unshare(CLONE_NEWNS) == 0 &&
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0)
                mkdir("/run/avahi-daemon", 0755);
            // putenv keeps the pointer and makes no copy, which is fine here because busEnv lives
            // until execv replaces the process.
            putenv(const_cast<char*>(busEnv.c_str()));
            std::vector<char*> argv;
            // execv wants an array that ends in a null pointer, and it does not search PATH, so
            // the first argument must be a full path.
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv failed. _exit skips the exit handlers and static destructors
            // inherited from the test process, which belong to the parent.
            _exit(127);
        }
        // A failed fork returns -1 and must not be kept: kill(-1) in Stop would signal every
        // process it may reach.
        if (pid > 0)
            m_pids.push_back(pid);
    }

    // Empty when there is no folder to remove.
    std::string m_sDir;
    int m_nPort = 0;
    // In the order they were started, which Stop relies on when it goes through them backwards.
    std::vector<pid_t> m_pids;
};

// Borrowed from PrintUiCupsd, which owns the server. Null before its SetUp, after its TearDown,
// and when the server did not start.
CTestCupsd* g_cupsd = nullptr;

// googletest runs SetUp once before the first test and TearDown after the last. Problems are kept
// as text instead of being asserted here, so that the fixture can skip each test when cupsd is
// missing and fail it when cupsd or lpadmin went wrong.
class PrintUiCupsd : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_unavailable = CTestCupsd::Unavailable();
        if (!s_unavailable.empty())
            return;
        m_cupsd = std::make_unique<CTestCupsd>();
        if (!m_cupsd->Start()) {
            s_why = m_cupsd->Error();
            return;
        }
        g_cupsd = m_cupsd.get();
        // "front" has a driver, because the defaults test looks for its sides, media and InputSlot
        // options, and the description and location are read back by the properties test. "plain"
        // has none.
        if (!g_cupsd->AddFileQueue("front", "-m drv:///sample.drv/generic.ppd -o Option1=True "
                                            "-D 'Front desk' -L 'Room 12'") ||
            !g_cupsd->AddFileQueue("plain", "-m raw"))
            s_why = "lpadmin failed: " + g_cupsd->Error();
    }
    void TearDown() override
    {
        // Cleared before the server is destroyed, so the pointer never refers to a dead object.
        g_cupsd = nullptr;
        m_cupsd.reset();
    }
    static std::string s_unavailable, s_why;

private:
    std::unique_ptr<CTestCupsd> m_cupsd;
};
std::string PrintUiCupsd::s_unavailable;
std::string PrintUiCupsd::s_why;
// Runs during static initialisation, so the environment is registered before the tests start.
// googletest takes ownership and deletes it, hence the plain new.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new PrintUiCupsd);

// Short intervals, so that polling and retrying happen many times within kBound: a retry every 300
// ms against a limit of 30 seconds.
CIppOptions Options(const CTestCupsd&)
{
    CIppOptions o;
    o.dwPollMs = 100;
    o.dwRequestMs = 5000;
    o.dwConnectMs = 2000;
    o.dwRetryMs = 300;
    return o;
}

class PrintUiIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the next check, because g_cupsd is null in this case too and the test would
        // be failed instead of skipped.
        if (!PrintUiCupsd::s_unavailable.empty())
            GTEST_SKIP() << "no private cupsd here: " << PrintUiCupsd::s_unavailable;
        ASSERT_TRUE(g_cupsd && PrintUiCupsd::s_why.empty())
            << "the private cupsd failed: " << PrintUiCupsd::s_why;
        App();
        Use(*g_cupsd);
        // The hook captures this fixture, so it must not outlive it; TearDown clears it.
        g_fnShowRefusal = [this](QWidget*, const std::string& text) { refusals.push_back(text); };
    }
    void TearDown() override
    {
        g_fnShowRefusal = nullptr;
        ResetActiveBackend();
    }
    // Replaces the backend for the tests that have a server of their own. A failed ASSERT in here
    // leaves only this function, not the test that called it.
    void Use(const CTestCupsd& cupsd)
    {
        ResetActiveBackend();
        ASSERT_TRUE(
            SetActiveBackend(std::make_unique<CIppBackend>(cupsd.Server(), Options(cupsd))));
    }
    static // The name the console gives its own server.
        std::string
        ThisComputer()
    {
        // The buffer has room for the longest name and its terminator. cch passes the size in and
        // takes the length out; if the call fails the result is empty.
        char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
        DWORD cch = sizeof computer;
        return GetComputerNameA(computer, &cch) ? std::string("\\\\") + computer : std::string();
    }

    // Only the output is returned and the exit status is dropped, so callers must check the text.
    std::string Tool(const CTestCupsd& cupsd, const std::string& command)
    {
        std::string out;
        cupsd.Run(command, &out);
        return out;
    }
    // The window has to be shown and its pending events handled before the picture is taken, or it
    // may not be laid out and painted yet.
    static void Shoot(QWidget& w, const std::string& name)
    {
        w.show();
        QApplication::processEvents();
        SaveScreenshot(&w, name);
    }

    // In the order they came. Each test has a new fixture, so the list starts empty.
    std::vector<std::string> refusals;
};

} // namespace

TEST_F(PrintUiIntegration, PropertiesChangesAreSeenByTheServersTools)
{
    CPrinterPropSheet sheet(nullptr, "front");
    ASSERT_TRUE(sheet.Load());
    EXPECT_EQ(sheet.m_pDescription->text(), "Front desk");
    EXPECT_EQ(sheet.m_pLocation->text(), "Room 12");
    EXPECT_EQ(sheet.m_pDevice->text(), "file:///dev/null");
    EXPECT_EQ(sheet.m_pMakeModel->text(), "Generic PostScript Printer");
    EXPECT_GT(sheet.m_pErrorPolicy->count(), 1);
    for (int i = 0; i < sheet.m_pTabs->count(); ++i) {
        sheet.m_pTabs->setCurrentIndex(i);
        Shoot(sheet, "printui-cups-properties-" + sheet.m_pTabs->tabText(i).toStdString());
    }

    sheet.m_pDescription->setText("Front desk, left");
    sheet.m_pLocation->setText("Room 14");
    // Turned over instead of set to a fixed value, so it is a real change whatever the server
    // started with. The new state is kept for the check against lpoptions.
    sheet.m_pShared->setChecked(!sheet.m_pShared->isChecked());
    const bool bShared = sheet.m_pShared->isChecked();
    sheet.m_pAccepting->setChecked(false);
    sheet.m_pAllButListed->setChecked(true);
    sheet.m_pUsers->setPlainText("mallory");
    // findData gives -1 for a policy the server did not offer, which would clear the selection;
    // the look into printers.conf below would then fail.
    sheet.m_pErrorPolicy->setCurrentIndex(sheet.m_pErrorPolicy->findData("abort-job"));
    ASSERT_TRUE(sheet.Apply());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(refusals.empty()) << refusals.front();
    // After a successful Apply the sheet compares with the values just written, so the second
    // Apply below sends only what is changed back.
    EXPECT_TRUE(sheet.Changes().Empty());

    const std::string lpstat = Tool(*g_cupsd, "lpstat -l -p front");
    EXPECT_NE(lpstat.find("Description: Front desk, left"), std::string::npos) << lpstat;
    EXPECT_NE(lpstat.find("Location: Room 14"), std::string::npos) << lpstat;
    EXPECT_NE(lpstat.find("mallory"), std::string::npos) << lpstat;
    // The server's own record of the queue (written at once here).
    EXPECT_TRUE(Eventually([] {
        return Slurp(g_cupsd->Folder() + "/conf/printers.conf").find("ErrorPolicy abort-job") !=
               std::string::npos;
    }));
    EXPECT_NE(Tool(*g_cupsd, "lpstat -a front").find("not accepting"), std::string::npos);
    const std::string options = Tool(*g_cupsd, "lpoptions -p front");
    EXPECT_NE(options.find(bShared ? "printer-is-shared=true" : "printer-is-shared=false"),
              std::string::npos)
        << options;

    // Back again, so that the other tests find it accepting.
    sheet.m_pAccepting->setChecked(true);
    sheet.m_pEveryone->setChecked(true);
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(Tool(*g_cupsd, "lpstat -a front").find("not accepting"), std::string::npos);
}

TEST_F(PrintUiIntegration, ARefusedChangeShowsTheServersWords)
{
    CPrinterPropSheet sheet(nullptr, "plain");
    ASSERT_TRUE(sheet.Load());
    // A policy the server does not have, as if it had gone since the pages
    // were read.
    sheet.m_pOpPolicy->addItem("no-such-policy", "no-such-policy");
    // Selects the entry just added, which is the last one.
    sheet.m_pOpPolicy->setCurrentIndex(sheet.m_pOpPolicy->count() - 1);
    // A change the server would accept, sent along with the bad one, so the test can tell whether
    // part of the request took effect.
    sheet.m_pLocation->setText("never written");
    EXPECT_FALSE(sheet.Apply());
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("no-such-policy"), std::string::npos) << refusals[0];
    EXPECT_EQ(Tool(*g_cupsd, "lpstat -l -p plain").find("never written"), std::string::npos)
        << "one request: nothing of it was applied";
}

TEST_F(PrintUiIntegration, DocumentDefaultsAreThePrintersDefaults)
{
    CDocumentDefaultsDlg dlg(nullptr, "front");
    ASSERT_TRUE(dlg.Load());
    Shoot(dlg, "printui-cups-document-defaults");
    // The cast gives null both when there is no such control and when it is not a combo box, and
    // the checks below catch either.
    auto* sides = qobject_cast<QComboBox*>(dlg.Control("sides"));
    auto* media = qobject_cast<QComboBox*>(dlg.Control("media"));
    ASSERT_NE(sides, nullptr);
    ASSERT_NE(media, nullptr);
    // Looks for the IPP keyword stored with the entry, not the visible text, so wording and
    // translation do not matter. A missing keyword gives -1.
    const int longEdge = sides->findData("two-sided-long-edge");
    ASSERT_GE(longEdge, 0) << "the driver has a duplex unit";
    sides->setCurrentIndex(longEdge);
    const int a4 = media->findData("iso_a4_210x297mm");
    ASSERT_GE(a4, 0);
    media->setCurrentIndex(a4);
    auto* slot = qobject_cast<QComboBox*>(dlg.Control("InputSlot"));
    ASSERT_NE(slot, nullptr) << "the driver's own option";
    EXPECT_GT(slot->count(), 1);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_TRUE(refusals.empty()) << refusals.front();
    const std::string options = Tool(*g_cupsd, "lpoptions -p front");
    EXPECT_NE(options.find("sides=two-sided-long-edge"), std::string::npos) << options;
    EXPECT_NE(options.find("media=iso_a4_210x297mm"), std::string::npos) << options;

    // Read again, the pages start from the new defaults.
    CDocumentDefaultsDlg again(nullptr, "front");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(qobject_cast<QComboBox*>(again.Control("sides"))->currentData().toString(),
              "two-sided-long-edge");
    // Merely loading the saved defaults must not count as a change, or pressing OK would send them
    // again.
    EXPECT_TRUE(again.Changes().empty());
}

TEST_F(PrintUiIntegration, TheWizardAddsOnAFileDeviceWithADriverAndRefusesBadNames)
{
    CAddPrinterWizard wizard(nullptr, "New Printer");
    ASSERT_TRUE(wizard.Load());
    wizard.show();
    // The page is checked first because a next() from another page would leave the later steps
    // working on the wrong one.
    ASSERT_EQ(wizard.currentPage(), wizard.m_pServerPage);
    wizard.next(); // this computer's server, chosen when it opens
    wizard.m_pDevicePage->m_pUri->setText("file:///dev/null");
    Shoot(wizard, "printui-cups-wizard-device");
    wizard.next();
    CDriverPage* drivers = wizard.m_pDriverPage;
    EXPECT_FALSE(drivers->m_pDriverless->isEnabled());
    drivers->m_pFilter->setText("Generic PostScript");
    // The filter hides rows but keeps them in the list, so hidden ones must be passed over. The
    // last visible row ends up chosen; if none is visible the page stays incomplete and the check
    // below fails.
    for (int i = 0; i < drivers->m_pDrivers->count(); ++i)
        if (!drivers->m_pDrivers->item(i)->isHidden())
            drivers->m_pDrivers->setCurrentRow(i);
    ASSERT_TRUE(drivers->isComplete()) << "the server lists the sample drivers";
    Shoot(wizard, "printui-cups-wizard-driver");
    wizard.next();
    CNamePage* name = wizard.m_pNamePage;
    EXPECT_EQ(name->m_pName->text(), "New_Printer") << "a space is not allowed here";

    const struct {
        const char* name;
        const char* problem;
    } refused[] = {
        {"has space", "The printer name is not valid."},
        {"slash/name", "The printer name is not valid."},
        {"front", "That printer is already there."},
    };
    // validatePage is called directly, so the wizard stays on this page and the next name can be
    // tried. "front" is refused because the environment made that queue.
    for (const auto& r : refused) {
        name->m_pName->setText(r.name);
        EXPECT_FALSE(name->validatePage()) << r.name;
        EXPECT_EQ(name->m_pProblem->text().toStdString(), r.problem);
    }
    EXPECT_TRUE(refusals.empty()) << "checked before any request";
    name->m_pName->setText("added_file");
    name->m_pDescription->setText("Made by the wizard");
    Shoot(wizard, "printui-cups-wizard-name");
    // On success this call also creates the printer on the server, which is why lpstat can find it
    // straight afterwards.
    ASSERT_TRUE(name->validatePage()) << name->m_pProblem->text().toStdString();
    const std::string lpstat = Tool(*g_cupsd, "lpstat -v");
    // (lpstat shows a file device without its scheme.)
    EXPECT_NE(lpstat.find("device for added_file: ///dev/null"), std::string::npos) << lpstat;
    EXPECT_NE(Tool(*g_cupsd, "lpstat -l -p added_file").find("Made by the wizard"),
              std::string::npos);
}

TEST_F(PrintUiIntegration, ARequestTheServerRefusesAddsNothing)
{
    CAddPrinterWizard wizard(nullptr, "refused_one");
    wizard.show();
    ASSERT_EQ(wizard.currentPage(), wizard.m_pServerPage);
    wizard.next(); // this computer's server, chosen when it opens
    wizard.m_pDevicePage->m_pUri->setText("nosuchscheme://10.9.9.9/q");
    wizard.next();
    // Puts an entry in by hand so that the page has a choice to go on with. Row 0 gets the data
    // "raw" and is selected, leaving the device address as the thing for the server to refuse.
    wizard.m_pDriverPage->m_pDrivers->addItem("raw");
    wizard.m_pDriverPage->m_pDrivers->item(0)->setData(Qt::UserRole, "raw");
    wizard.m_pDriverPage->m_pDrivers->setCurrentRow(0);
    wizard.next();
    // The name itself is acceptable, so the request goes out and the refusal is the server's, in
    // contrast to the names turned down by the page in the test before.
    EXPECT_FALSE(wizard.m_pNamePage->validatePage());
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("nosuchscheme"), std::string::npos) << refusals[0];
    EXPECT_EQ(Tool(*g_cupsd, "lpstat -v").find("refused_one"), std::string::npos);
}

TEST_F(PrintUiIntegration, TheWizardAddsADriverlessPrinter)
{
    if (!CEvePrinter::Unavailable().empty())
        GTEST_SKIP() << CEvePrinter::Unavailable();
    // Lives until the end of the test, because the server has to reach the printer while it makes
    // the queue.
    CEvePrinter eve;
    ASSERT_TRUE(eve.Start()) << eve.Log();
    CAddPrinterWizard wizard(nullptr, "eve");
    wizard.show();
    ASSERT_EQ(wizard.currentPage(), wizard.m_pServerPage);
    wizard.next(); // this computer's server, chosen when it opens
    wizard.m_pDevicePage->m_pUri->setText(QString::fromStdString(eve.Uri()));
    wizard.next();
    EXPECT_TRUE(wizard.m_pDriverPage->m_pDriverless->isEnabled());
    EXPECT_TRUE(wizard.m_pDriverPage->m_pDriverless->isChecked());
    Shoot(wizard, "printui-cups-wizard-driverless");
    wizard.next();
    wizard.m_pNamePage->m_pName->setText("added_eve");
    ASSERT_TRUE(wizard.m_pNamePage->validatePage())
        << wizard.m_pNamePage->m_pProblem->text().toStdString();
    const std::string lpstat = Tool(*g_cupsd, "lpstat -v");
    EXPECT_NE(lpstat.find("device for added_eve: " + eve.Uri()), std::string::npos) << lpstat;
    // The server asks the printer for its capabilities and makes the
    // printer's description from them.
    EXPECT_TRUE(Eventually([&] {
        return Tool(*g_cupsd, "lpstat -l -p added_eve").find("Presslet Eve") != std::string::npos;
    })) << Tool(*g_cupsd, "lpstat -l -p added_eve");
}

// A cupsd of its own: new settings restart it.
TEST_F(PrintUiIntegration, AServerSettingSurvivesTheRestartAndTheConsoleStillWatches)
{
    CTestCupsd own;
    ASSERT_TRUE(own.Start()) << own.Error();
    ASSERT_TRUE(own.AddFileQueue("watched", "-m raw"));
    // Must come before the printer is opened and the sheet is made, since both go through the
    // active backend.
    Use(own);

    std::shared_ptr<CBackendPrinter> printer;
    ASSERT_EQ(ActiveBackend()->OpenPrinter("watched", nullptr, printer), ERROR_SUCCESS);
    // Watches the comment field alone, the one that lpadmin -D changes, so the other settings of
    // the queue are not asked for.
    std::vector<WORD> fields{PRINTER_NOTIFY_FIELD_COMMENT};
    PRINTER_NOTIFY_OPTIONS_TYPE t{PRINTER_NOTIFY_TYPE, 0, 0, 0, 1, fields.data()};
    PRINTER_NOTIFY_OPTIONS o{2, 0, 1, &t};
    auto channel = std::make_shared<CNotifyChannel>(PRINTER_CHANGE_PRINTER, &o);
    ASSERT_EQ(printer->WatchChanges(channel), ERROR_SUCCESS);

    CServerPropSheet sheet(nullptr, ThisComputer());
    ASSERT_TRUE(sheet.Load());
    Shoot(sheet, "printui-cups-server");
    const ServerSettings before = sheet.Settings();
    EXPECT_TRUE(before.bJobHistory) << "the private cupsd keeps its history";
    // Set to the opposite of what was read, so the wait below can tell the new configuration from
    // the old one.
    sheet.m_pCancelAny->setChecked(!before.bUserCancelAny);
    sheet.m_pHistory->setChecked(false);
    ASSERT_TRUE(sheet.Apply());
    EXPECT_TRUE(refusals.empty()) << refusals.front();

    ServerSettings now;
    ASSERT_TRUE(Eventually([&] {
        // A call that fails during the restart just counts as not yet. The old value may also
        // still be read for a while, so success alone is not enough.
        return ActiveAdmin()->GetServerSettings("", now) == ERROR_SUCCESS &&
               now.bUserCancelAny != before.bUserCancelAny;
    }));
    EXPECT_FALSE(now.bJobHistory);
    EXPECT_NE(Slurp(own.Folder() + "/conf/cupsd.conf").find("PreserveJobHistory No"),
              std::string::npos);
    EXPECT_NE(Slurp(own.Folder() + "/conf/cupsd.conf").find("<Policy default>"), std::string::npos);

    // The server went through its restart (a reload of the configuration)...
    EXPECT_TRUE(Eventually([&] {
        return Slurp(own.Folder() + "/log/error_log").find("reload complete") != std::string::npos;
    }));
    // ...and the console still watches: a change made afterwards arrives.
    bool seen = false;
    auto end = std::chrono::steady_clock::now() + kBound;
    int tries = 0;
    while (!seen && std::chrono::steady_clock::now() < end) {
        // Every twentieth round, starting with the first, in case a change made before the watch
        // was restored is lost. The counter is already raised when printed, so the texts end in 1,
        // 21, 41 and each one is a real change.
        if (tries++ % 20 == 0)
            own.Run("lpadmin -p watched -D 'after the restart " + std::to_string(tries) + "'");
        CNotifyChannel::Block b = channel->Take();
        // bBuffer is checked before the data is read as text. Only the start of the text is
        // compared, since the number at the end varies.
        for (const NotifyItem& i : b.items)
            if (i.Field == PRINTER_NOTIFY_FIELD_COMMENT && i.bBuffer &&
                std::string(reinterpret_cast<const char*>(i.buffer.data()))
                        .rfind("after the restart", 0) == 0)
                seen = true;
        // Waits up to 100 ms for the channel to have something. The result is not needed, because
        // the next round calls Take in either case.
        pollfd p{channel->WaitFd(), POLLIN, 0};
        poll(&p, 1, 100);
    }
    EXPECT_TRUE(seen);
    // The watch is ended first, then the printer released, then the backend, so nothing is left
    // using an object that has gone.
    printer->UnwatchChanges(channel);
    printer.reset();
    ResetActiveBackend();
}

// A server set up with listen lines of its own keeps them through a change
// of the settings that decide who may reach it.
TEST_F(PrintUiIntegration, AServerSettingsChangeKeepsTheServersOwnListenLines)
{
    CTestCupsd own;
    ASSERT_TRUE(own.Start()) << own.Error();
    Use(own);
    const std::string local = "Listen " + own.Folder() + "/cups.sock";
    const struct {
        const char* what;
        bool share, remoteAny, remoteAdmin;
    } changes[] = {
        // (Remote administration would put the configuration behind a
        // password that the test has not got.)
        {"sharing on", true, false, false},
        {"printing from anywhere on too", true, true, false},
        {"everything off again", false, false, false},
    };
    // The log keeps earlier lines, so the nth change must wait for n of them. Without the count,
    // the line from the first change would satisfy the later waits at once.
    int reloads = 0;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // A new sheet for each change, so it starts from the settings the server has after the one
        // before.
        CServerPropSheet sheet(nullptr, ThisComputer());
        ASSERT_TRUE(sheet.Load());
        sheet.m_pShare->setChecked(c.share);
        sheet.m_pRemoteAny->setChecked(c.remoteAny);
        sheet.m_pRemoteAdmin->setChecked(c.remoteAdmin);
        ASSERT_TRUE(sheet.Apply());
        EXPECT_TRUE(refusals.empty()) << refusals.front();
        ++reloads;
        ASSERT_TRUE(Eventually([&] {
            const std::string log = Slurp(own.Folder() + "/log/error_log");
            int n = 0;
            for (size_t at = log.find("reload complete"); at != std::string::npos;
                 at = log.find("reload complete", at + 1))
                ++n;
            return n >= reloads;
        }));
        const std::string conf = Slurp(own.Folder() + "/conf/cupsd.conf");
        // Its own port, on loopback at least, and its own socket.
        const std::string port = std::to_string(own.Port());
        EXPECT_TRUE(conf.find("Port " + port + "\n") != std::string::npos ||
                    conf.find(":" + port + "\n") != std::string::npos)
            << conf;
        // The newline ends the number, so a port such as 6310 is not taken for 631, the standard
        // IPP port, which must not appear in place of the server's own.
        EXPECT_EQ(conf.find(":631\n"), std::string::npos) << conf;
        EXPECT_EQ(conf.find("Port 631\n"), std::string::npos) << conf;
        EXPECT_NE(conf.find(local + "\n"), std::string::npos) << conf;
        EXPECT_TRUE(Eventually([&] { return CTestCupsd::LoopbackAccepts(own.Port()); }));
        // The console still reaches it there: an answer, whether the
        // settings or a refusal (remote administration puts the
        // configuration behind a password).
        ServerSettings now;
        EXPECT_TRUE(Eventually([&] {
            return ActiveAdmin()->GetServerSettings("", now) != RPC_S_SERVER_UNAVAILABLE;
        })) << conf;
    }
    ResetActiveBackend();
}
