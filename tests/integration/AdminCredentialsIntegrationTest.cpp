// SPDX-License-Identifier: Apache-2.0
// Administration against a private cupsd whose policy asks for Basic
// credentials for every change of a printer (reads stay open): the printer
// pages, the document's Pause Printing and Install Copy each ask once
// through the connection store, are applied, and what was remembered asks
// nothing again; a refusal that stands is shown with the server's words.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/PrinterCopies.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterPropSheet.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "platform/win32/WinSpool.h"
#include "tests/app/DocTestSupport.h"
#include "tests/integration/CupsTools.h"
#include "tests/integration/TestCupsd.h"
#include "tests/integration/TestWorkspace.h"
#include "tests/integration/TwoServers.h"

using namespace presslet::spooler;
using presslet::test::CConsoleTest;
using presslet::test::CTestCupsd;

namespace {

// Printer changes need an account; reading does not.
const char* const kPolicy = "DefaultPolicy adminauth\n"
                            "<Policy adminauth>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer Pause-Printer "
                            "Resume-Printer Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>\n"
                            "    AuthType Basic\n    Require valid-user\n    Order deny,allow\n"
                            "  </Limit>\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n";

CTestCupsd* g_cupsd = nullptr;

class AdminAuthCupsd : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_unavailable = CTestCupsd::Unavailable();
        if (!s_unavailable.empty())
            return;
        m_cupsd = std::make_unique<CTestCupsd>();
        m_cupsd->SetExtraConfig(kPolicy);
        m_cupsd->SetPresetQueues({"front", "paused", "refused", "copied", "wrong"}, false,
                                 "adminauth");
        if (!m_cupsd->Start(true)) {
            s_why = m_cupsd->Error();
            return;
        }
        g_cupsd = m_cupsd.get();
    }
    void TearDown() override
    {
        g_cupsd = nullptr;
        m_cupsd.reset();
    }
    static std::string s_unavailable, s_why;

private:
    std::unique_ptr<CTestCupsd> m_cupsd;
};
std::string AdminAuthCupsd::s_unavailable;
std::string AdminAuthCupsd::s_why;
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new AdminAuthCupsd);

std::string Tool(const std::string& command)
{
    return presslet::test::Tool(*g_cupsd, command);
}

class AdminCredentials : public CConsoleTest
{
protected:
    AdminCredentials() : CConsoleTest("admin_credentials_integration_test") {}
    void SetUp() override
    {
        if (!AdminAuthCupsd::s_unavailable.empty())
            GTEST_SKIP() << "no private cupsd here: " << AdminAuthCupsd::s_unavailable;
        ASSERT_TRUE(g_cupsd && AdminAuthCupsd::s_why.empty())
            << "the private cupsd failed: " << AdminAuthCupsd::s_why;
        StartConsole(*g_cupsd);
    }
    void NewRun() { CConsoleTest::NewRun(*g_cupsd); }
    void GoodAnswer()
    {
        m_prompt.answers.push_back({g_cupsd->AuthUser(), g_cupsd->AuthPassword()});
    }
    std::string Resource() const { return "\\\\" + g_cupsd->Server(); }

    // The Properties page: a new description for printer.
    bool Describe(const std::string& printer, const std::string& text)
    {
        presslet::printui::CPrinterPropSheet sheet(nullptr, printer);
        if (!sheet.Load())
            return false;
        sheet.m_pDescription->setText(QString::fromStdString(text));
        return sheet.Apply();
    }

    // The document's Pause Printing on a workspace that holds printer.
    std::string PauseThroughTheDocument(const std::string& printer)
    {
        const std::string path = m_sReg + "/w.ini";
        std::ofstream(path) << "[F]\r\n" << printer << "\r\n";
        auto w = presslet::test::OpenWorkspace(path);
        CPrinter* p = w->doc->FindPrinter(printer);
        EXPECT_TRUE(p != nullptr && p->IsValid());
        w->doc->SetCurrentPrinterFilter(printer, FALSE, FALSE);
        w->frame.SetMessageText("Ready");
        EXPECT_TRUE(w->frame.RunCommand(ID_PRINTER_PAUSE));
        const std::string shown = w->frame.GetMessageText();
        presslet::test::CloseWorkspace(w);
        return shown;
    }

    // Install Copy of printer as name, on this computer's server.
    DWORD Copy(const std::string& printer, const std::string& name, std::string& message)
    {
        HANDLE h = nullptr;
        std::string copy = printer;
        if (!OpenPrinterA(copy.data(), &h, nullptr))
            return GetLastError();
        DWORD needed = 0;
        GetPrinterA(h, 2, nullptr, 0, &needed);
        std::vector<BYTE> buf(needed ? needed : 1);
        const BOOL read = GetPrinterA(h, 2, buf.data(), needed, &needed);
        ClosePrinter(h);
        if (!read)
            return GetLastError();
        const auto* source = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
        return CPrinterCopies::Install(*source, name, std::string(), 1, nullptr, message);
    }

    int m_nRuns = 0;
};

} // namespace

TEST_F(AdminCredentials, EachRequestAsksOnceIsAppliedAndIsRememberedAfterwards)
{
    const struct {
        const char* what;
        std::function<bool()> change;
        std::function<bool()> applied;
    } requests[] = {
        {"the Properties page", [this] { return Describe("front", "Front, asked once"); },
         [] { return Tool("lpstat -l -p front").find("Front, asked once") != std::string::npos; }},
        // (The start-up's own texts may reach the status bar meanwhile.)
        {"Pause Printing",
         [this] {
             return PauseThroughTheDocument("paused").find("Could not") == std::string::npos;
         },
         [] { return Tool("lpstat -p paused").find("disabled") != std::string::npos; }},
        {"Install Copy",
         [this] {
             std::string message;
             return Copy("copied", "copied_again", message) == ERROR_SUCCESS;
         },
         [] { return Tool("lpstat -p copied_again").find("copied_again") != std::string::npos; }},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.what);
        // Nothing remembered, nothing known to the server object.
        const std::string fresh = m_sReg + "/" + std::to_string(++m_nRuns);
        std::filesystem::create_directories(fresh);
        setenv("PRESSLET_CONFIG_DIR", fresh.c_str(), 1);
        presslet::win32::ResetRegistry();
        NewRun();
        m_prompt.asked.clear();
        GoodAnswer();
        EXPECT_TRUE(r.change());
        EXPECT_TRUE(m_refusals.empty()) << m_refusals.front();
        ASSERT_EQ(m_prompt.asked, std::vector<std::string>{Resource()});
        EXPECT_TRUE(r.applied());
    }

    // A second change asks nothing: the server object has the credentials...
    ASSERT_TRUE(Describe("front", "Front, second change"));
    EXPECT_EQ(m_prompt.Count(), 1u);
    // ...and so has the store in the next run of the program.
    NewRun();
    ASSERT_TRUE(Describe("front", "Front, next run"));
    EXPECT_EQ(m_prompt.Count(), 1u);
    EXPECT_NE(Tool("lpstat -l -p front").find("Front, next run"), std::string::npos);
    EXPECT_TRUE(m_refusals.empty()) << m_refusals.front();
}

TEST_F(AdminCredentials, AWrongPasswordIsAskedAgainAndNeverRemembered)
{
    m_prompt.answers.push_back({g_cupsd->AuthUser(), "not-the-password"});
    GoodAnswer();
    ASSERT_TRUE(Describe("wrong", "Wrong first")) << (m_refusals.empty() ? "" : m_refusals.front());
    EXPECT_EQ(m_prompt.refused, (std::vector<bool>{false, true}));
    EXPECT_NE(Tool("lpstat -l -p wrong").find("Wrong first"), std::string::npos);
    CPasswordInfo record;
    ASSERT_TRUE(m_store->FindRecord(g_cupsd->Server(), record));
    EXPECT_EQ(record.UserData, g_cupsd->AuthPassword());
}

TEST_F(AdminCredentials, ARefusalThatStandsIsShownWithTheServersWords)
{
    // The question cancelled: the pause is refused and the status bar says
    // so with the server's reason.
    m_prompt.answers.push_back({"", ""});
    const std::string shown = PauseThroughTheDocument("refused");
    EXPECT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(shown.rfind("Could not pause refused: ", 0), 0u) << shown;
    EXPECT_GT(shown.size(), std::string("Could not pause refused: ").size()) << shown;
    EXPECT_EQ(Tool("lpstat -p refused").find("disabled"), std::string::npos);

    // The printer pages show it in a message box.
    m_prompt.answers.push_back({"", ""});
    EXPECT_FALSE(Describe("refused", "never written"));
    EXPECT_EQ(m_prompt.Count(), 2u);
    ASSERT_EQ(m_refusals.size(), 1u);
    EXPECT_FALSE(m_refusals[0].empty());
    // Both carry the server's reason, not a text of the error number.
    EXPECT_EQ(shown, "Could not pause refused: " + m_refusals[0]);
    EXPECT_EQ(m_refusals[0].find("Access is"), std::string::npos) << m_refusals[0];
    EXPECT_EQ(Tool("lpstat -l -p refused").find("never written"), std::string::npos);
}
