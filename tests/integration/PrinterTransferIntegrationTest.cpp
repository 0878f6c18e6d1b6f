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
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printui/ExportPrintersDlg.h"
#include "platform/printui/ImportPrintersDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/integration/CupsTools.h"
#include "tests/integration/TestCupsd.h"
#include "tests/integration/TwoServers.h"

using namespace presslet::spooler;
using namespace presslet::printui;
using namespace presslet::test;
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

class TwoCupsd : public CTwoServers
{
    void Configure(CTestCupsd& from, CTestCupsd& to) override
    {
        from.SetExtraConfig(kStrict);
        to.SetExtraConfig(std::string(kAdminAuth) + kStrict);
        // A queue of one of the names already, set up otherwise.
        to.SetPresetQueues({"rawq"}, false, "adminauth");
    }
    std::string AddQueues(CTestCupsd& from, CTestCupsd&) override
    {
        // The console keeps its per-user files in the first server's folder.
        KeepUserFilesWith(from);
        for (const QueueCase& q : kQueues)
            if (!from.AddFileQueue(q.name, q.lpadmin))
                return std::string("lpadmin failed for ") + q.name + ": " + from.Error();
        std::string out;
        if (from.Run("lpadmin -p pwq -v 'ipp://printuser:Pw-secret@127.0.0.1:9/ipp/print'", &out) !=
                0 ||
            from.Run("lpadmin -p ppdq -c cls", &out) != 0 ||
            from.Run("lpadmin -p rawq -c cls", &out) != 0 ||
            from.Run("lpadmin -p cls -D 'Both' -L 'Floor 2' "
                     "-o printer-error-policy=retry-current-job",
                     &out) != 0)
            return "lpadmin failed: " + out;
        return std::string();
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new TwoCupsd);

// The console's own server, which exports, and the one that imports.
CTestCupsd* const& g_from = g_own;
CTestCupsd* const& g_to = g_remote;

// What lpoptions -p says of the queue's definition, without the bits of
// its type that are states or left behind by a queue's former driver (the
// receiving server's rawq had another set-up before).
std::map<std::string, std::string> Options(const CTestCupsd& cupsd, const std::string& queue)
{
    auto out = LpOptions(cupsd, queue);
    constexpr long kRejecting = 0x80000, kCommands = 0x800000;
    if (out.count("printer-type"))
        out["printer-type"] =
            std::to_string(std::atol(out["printer-type"].c_str()) & ~(kRejecting | kCommands));
    return out;
}

// lpstat -c CLASS: its members, one a line.
std::string Members(const CTestCupsd& cupsd, const std::string& cls)
{
    return Tool(cupsd, "lpstat -c " + cls);
}

class PrinterTransfer : public CTwoServerTest
{
protected:
    PrinterTransfer() : CTwoServerTest("printer_transfer_integration_test", Prompt::RemoteAccount)
    {
    }
    void SetUp() override
    {
        CTwoServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_fnShowTransferReport = [this](QWidget*, const std::string& text, bool bTrouble) {
            m_reports.push_back({text, bTrouble});
        };
    }
    void TearDown() override
    {
        g_fnShowTransferReport = nullptr;
        g_fnChoosePrinterFile = nullptr;
        CTwoServerTest::TearDown();
    }
    static std::string To() { return "\\\\" + g_to->Server(); }

    std::vector<std::pair<std::string, bool>> m_reports;
};

} // namespace

TEST_F(PrinterTransfer, ExportedFromOneServerAndImportedIntoAnotherTheQueuesAreTheSame)
{
    const std::string file = m_sReg + "/all.printers";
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
