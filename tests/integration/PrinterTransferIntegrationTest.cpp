// SPDX-License-Identifier: Apache-2.0
// Printers carried between two private cupsd through Export Printers and
// Import Printers: the console's own server holds queues of every kind (a
// driver description with options, a raw shared queue with banners, a
// second policy and a deny list, a device with a password, a class); they
// are exported to a file and imported into a second server, whose policy
// asks for an account for every change and which has one of the names
// already. Both servers' own tools then show the same queues.
#include <gtest/gtest.h>

#include <QApplication>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "net/NetConnect.h"
#include "platform/printui/ExportPrintersDlg.h"
#include "platform/printui/ImportPrintersDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/integration/TestCupsd.h"
#include "tests/support/WidgetApp.h"

using namespace presslet::spooler;
using namespace presslet::printui;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;
using Action = CImportPrintersDlg::Action;

namespace {

// A second operation policy, on both servers.
const char* const kStrict = "<Policy strict>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n";
// The receiving server: every change of a printer needs an account.
const char* const kAdminAuth = "DefaultPolicy adminauth\n"
                               "<Policy adminauth>\n"
                               "  JobPrivateAccess all\n  JobPrivateValues none\n"
                               "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                               "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer "
                               "CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default>\n"
                               "    AuthType Basic\n    Require valid-user\n"
                               "    Order deny,allow\n  </Limit>\n"
                               "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                               "</Policy>\n";

struct QueueCase {
    const char* name;
    const char* lpadmin;
};
const QueueCase kQueues[] = {
    {"ppdq", "-m drv:///sample.drv/generic.ppd -D 'Hall laser' -L 'Room 4' -o PageSize=A4 "
             "-o copies-default=3 -o number-up-default=2 -o printer-error-policy=abort-job "
             "-u allow:alice,bob"},
    {"rawq", "-m raw -D 'Raw one' -L 'Cellar' -o printer-is-shared=true "
             "-o job-sheets-default=standard,none -o printer-op-policy=strict -u deny:carol "
             "-o job-priority-default=70"},
    {"pwq", "-m raw -D 'Behind a password' -o media-default=iso_a4_210x297mm"},
};
const char* const kAll[] = {"ppdq", "rawq", "pwq", "cls"};

CTestCupsd* g_from = nullptr;
CTestCupsd* g_to = nullptr;

class TwoCupsd : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_unavailable = CTestCupsd::Unavailable();
        if (!s_unavailable.empty())
            return;
        m_from = std::make_unique<CTestCupsd>();
        m_from->SetExtraConfig(kStrict);
        if (!m_from->Start()) {
            s_why = "from: " + m_from->Error();
            return;
        }
        // The console keeps its per-user files in the first server's folder.
        const std::string home = m_from->Folder() + "/home";
        mkdir(home.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("CUPS_SERVERROOT", m_from->Folder().c_str(), 1);
        for (const QueueCase& q : kQueues)
            if (!m_from->AddFileQueue(q.name, q.lpadmin)) {
                s_why = std::string("lpadmin failed for ") + q.name + ": " + m_from->Error();
                return;
            }
        std::string out;
        if (m_from->Run("lpadmin -p pwq -v 'ipp://printuser:Pw-secret@127.0.0.1:9/ipp/print'",
                        &out) != 0 ||
            m_from->Run("lpadmin -p ppdq -c cls", &out) != 0 ||
            m_from->Run("lpadmin -p rawq -c cls", &out) != 0 ||
            m_from->Run("lpadmin -p cls -D 'Both' -L 'Floor 2' "
                        "-o printer-error-policy=retry-current-job",
                        &out) != 0) {
            s_why = "lpadmin failed: " + out;
            return;
        }
        m_to = std::make_unique<CTestCupsd>();
        m_to->SetExtraConfig(std::string(kAdminAuth) + kStrict);
        // A queue of one of the names already, set up otherwise.
        m_to->SetPresetQueues({"rawq"}, false, "adminauth");
        if (!m_to->Start(true)) {
            s_why = "to: " + m_to->Error();
            return;
        }
        g_from = m_from.get();
        g_to = m_to.get();
    }
    void TearDown() override
    {
        g_from = g_to = nullptr;
        m_to.reset();
        m_from.reset();
    }
    static std::string s_unavailable, s_why;

private:
    std::unique_ptr<CTestCupsd> m_from, m_to;
};
std::string TwoCupsd::s_unavailable;
std::string TwoCupsd::s_why;
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new TwoCupsd);

class CAnswers : public IPasswordPrompt
{
public:
    bool Ask(CPasswordRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        asked.push_back(request.sResource);
        request.sUserName = g_to->AuthUser();
        request.sPassword = g_to->AuthPassword();
        return true;
    }
    std::vector<std::string> Asked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return asked;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> asked;
};

std::string Tool(const CTestCupsd& cupsd, const std::string& command)
{
    std::string out;
    cupsd.Run(command, &out);
    return out;
}

// lpoptions -p: name=value words, some values quoted; without what is a
// state, a date or the queue's own address.
std::map<std::string, std::string> Options(const CTestCupsd& cupsd, const std::string& queue)
{
    const std::string line = Tool(cupsd, "lpoptions -p " + queue);
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\n'))
            ++i;
        std::string key, value;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\n')
            key += line[i++];
        if (i < line.size() && line[i] == '=') {
            ++i;
            char quote = 0;
            while (i < line.size() && (quote || (line[i] != ' ' && line[i] != '\n'))) {
                if (!quote && (line[i] == '\'' || line[i] == '"'))
                    quote = line[i];
                else if (quote && line[i] == quote)
                    quote = 0;
                else if (line[i] == '\\' && i + 1 < line.size())
                    value += line[++i];
                else
                    value += line[i];
                ++i;
            }
        }
        if (!key.empty())
            out[key] = value;
    }
    for (const char* k :
         {"printer-state", "printer-state-change-time", "printer-state-reasons",
          "printer-is-accepting-jobs", "printer-uri-supported", "marker-change-time"})
        out.erase(k);
    // Bits of the type that are states, or left behind by a queue's former
    // driver (the receiving server's rawq had another set-up before).
    constexpr long kRejecting = 0x80000, kCommands = 0x800000;
    if (out.count("printer-type"))
        out["printer-type"] =
            std::to_string(std::atol(out["printer-type"].c_str()) & ~(kRejecting | kCommands));
    return out;
}

// lpstat -l -p from "Form mounted" on (the state lines before it are not
// compared), without the driver file's path, which names the server's
// folder.
std::string Described(const CTestCupsd& cupsd, const std::string& queue)
{
    std::istringstream in(Tool(cupsd, "lpstat -l -p " + queue));
    std::string line, out;
    bool state = true;
    while (std::getline(in, line)) {
        state = state && line.find("Form mounted:") == std::string::npos;
        if (state || line.find("Interface:") != std::string::npos)
            continue;
        out += line + "\n";
    }
    return out;
}

std::string Device(const CTestCupsd& cupsd, const std::string& queue)
{
    std::string v = Tool(cupsd, "lpstat -v " + queue);
    const auto colon = v.find(": ");
    return colon == std::string::npos ? v : v.substr(colon + 2);
}

// lpstat -c CLASS: its members, one a line.
std::string Members(const CTestCupsd& cupsd, const std::string& cls)
{
    return Tool(cupsd, "lpstat -c " + cls);
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PrinterTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TwoCupsd::s_unavailable.empty())
            GTEST_SKIP() << "no private cupsd here: " << TwoCupsd::s_unavailable;
        ASSERT_TRUE(g_from && g_to && TwoCupsd::s_why.empty())
            << "the private cupsd failed: " << TwoCupsd::s_why;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        viewtest::WidgetApp("printer_transfer_integration_test");
        char tmpl[] = "/tmp/presslet-transfer-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_sDir = tmpl;
        setenv("PRESSLET_CONFIG_DIR", m_sDir.c_str(), 1);
        presslet::win32::ResetRegistry();
        CIppOptions o;
        o.dwPollMs = 100;
        o.dwRequestMs = 20000; // above cupsd's delay after a failed password
        o.dwConnectMs = 2000;
        o.dwRetryMs = 300;
        ASSERT_TRUE(SetActiveBackend(std::make_unique<CIppBackend>(g_from->Server(), o)));
        m_store = std::make_unique<CNetConnect>();
        m_store->SetPasswordPrompt(&m_prompt);
        m_store->LoadStore(nullptr);
        SetCredentialHandler(
            [this](const std::string& resource, const std::function<DWORD()>& request) {
                return m_store->ConnectAndRun(resource.c_str(), request);
            });
        g_fnShowRefusal = [this](QWidget*, const std::string& text) { m_refusals.push_back(text); };
        g_fnShowTransferReport = [this](QWidget*, const std::string& text, bool bTrouble) {
            m_reports.push_back({text, bTrouble});
        };
    }
    void TearDown() override
    {
        g_fnShowRefusal = nullptr;
        g_fnShowTransferReport = nullptr;
        g_fnChoosePrinterFile = nullptr;
        SetCredentialHandler(nullptr);
        m_store.reset();
        ResetActiveBackend();
        presslet::win32::ResetRegistry();
        std::error_code ec;
        if (!m_sDir.empty())
            std::filesystem::remove_all(m_sDir, ec);
    }
    static std::string To() { return "\\\\" + g_to->Server(); }

    CAnswers m_prompt;
    std::unique_ptr<CNetConnect> m_store;
    std::string m_sDir;
    std::vector<std::string> m_refusals;
    std::vector<std::pair<std::string, bool>> m_reports;
};

} // namespace

TEST_F(PrinterTransfer, ExportedFromOneServerAndImportedIntoAnotherTheQueuesAreTheSame)
{
    const std::string file = m_sDir + "/all.printers";
    g_fnChoosePrinterFile = [&](QWidget*, bool, const std::string&) { return file; };

    // Everything of the console's own server.
    CExportPrintersDlg out(nullptr, "");
    ASSERT_TRUE(out.Load()) << (m_refusals.empty() ? "" : m_refusals.back());
    EXPECT_EQ(out.Chosen(), (std::vector<std::string>{"cls", "ppdq", "pwq", "rawq"}));
    out.accept();
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_FALSE(m_reports[0].second) << m_reports[0].first;
    EXPECT_TRUE(out.Failures().empty());
    const std::string text = Slurp(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("Pw-secret"), std::string::npos) << "no password in the file";
    EXPECT_TRUE(m_prompt.Asked().empty()) << "reading needs no account";

    // Into the second server, which has a rawq of its own: replaced.
    EXPECT_NE(Described(*g_to, "rawq"), Described(*g_from, "rawq")) << "differs at first";
    CImportPrintersDlg in(nullptr, To());
    ASSERT_TRUE(in.Load(file)) << (m_refusals.empty() ? "" : m_refusals.back());
    ASSERT_EQ(in.Rows(), 4);
    int rawRow = -1;
    for (int i = 0; i < in.Rows(); ++i) {
        EXPECT_EQ(in.Exists(i), in.Definition(i).sName == "rawq") << in.Definition(i).sName;
        if (in.Definition(i).sName == "rawq")
            rawRow = i;
    }
    ASSERT_GE(rawRow, 0);
    EXPECT_EQ(in.RowAction(rawRow), Action::Skip);
    in.SetRowAction(rawRow, Action::Replace);
    ASSERT_TRUE(in.Problem().isEmpty()) << in.Problem().toStdString();
    m_reports.clear();
    in.accept();
    EXPECT_TRUE(in.Result().failed.empty())
        << in.Result().failed.front().first << ": " << in.Result().failed.front().second;
    EXPECT_EQ(in.Result().made, (std::vector<std::string>{"ppdq", "pwq", "rawq", "cls"}));
    EXPECT_EQ(m_prompt.Asked().size(), 1u) << "the receiving server's account, asked once";

    for (const char* q : kAll) {
        SCOPED_TRACE(q);
        const std::map<std::string, std::string> from = Options(*g_from, q), to = Options(*g_to, q);
        EXPECT_EQ(to, from);
        EXPECT_FALSE(from.empty());
        EXPECT_EQ(Described(*g_to, q), Described(*g_from, q));
        EXPECT_EQ(Device(*g_to, q), Device(*g_from, q));
        EXPECT_EQ(Device(*g_to, q).find("Pw-secret"), std::string::npos);
        // What lpoptions shows of the policies and sharing, by name.
        for (const char* k : {"printer-info", "printer-location", "printer-make-and-model",
                              "printer-is-shared", "device-uri", "job-sheets"})
            EXPECT_EQ(to.count(k) ? to.at(k) : "-", from.count(k) ? from.at(k) : "-") << k;
        PrinterAdminData a, b;
        ASSERT_EQ(ActiveAdmin()->GetPrinterAdmin(q, a), 0u);
        ASSERT_EQ(ActiveAdmin()->GetPrinterAdmin(To() + "\\" + q, b), 0u);
        EXPECT_EQ(b.sErrorPolicy, a.sErrorPolicy);
        EXPECT_EQ(b.sOpPolicy, a.sOpPolicy);
        EXPECT_EQ(b.bShared, a.bShared);
        EXPECT_EQ(b.access, a.access);
        EXPECT_EQ(b.users, a.users);
        EXPECT_EQ(b.sMakeModel, a.sMakeModel);
    }
    EXPECT_EQ(Members(*g_to, "cls"), Members(*g_from, "cls"));
    EXPECT_NE(Members(*g_to, "cls").find("ppdq"), std::string::npos);
    // The driver description itself came along.
    PrinterDefinition a, b;
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("ppdq", a), 0u);
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition(To() + "\\ppdq", b), 0u);
    EXPECT_FALSE(a.sPpd.empty());
    EXPECT_TRUE(a.sPpd == b.sPpd);
}
