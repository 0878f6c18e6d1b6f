// SPDX-License-Identifier: Apache-2.0
// A queue's whole definition against a private cupsd: queues of every kind
// (a driver description with options changed by lpadmin, a raw queue, a
// class, a device with a password, policies, banners and user lists) are
// read, made again under another name, and the two compared with the
// server's own lpstat and lpoptions; pending jobs move between queues and a
// queue is deleted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/SpoolerAdmin.h"
#include "tests/integration/CupsTools.h"
#include "tests/integration/TestCupsd.h"
#include "tests/notify/Eventually.h"

using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;

namespace {

CTestCupsd* g_cupsd = nullptr;

// A second operation policy besides the server's default one.
const char* const kPolicy = "<Policy strict>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n";

// The queues the table reads: name and what lpadmin gives it.
struct QueueCase {
    const char* name;
    const char* lpadmin;
};
const QueueCase kQueues[] = {
    {"ppdq", "-m drv:///sample.drv/generic.ppd -D 'Hall laser' -L 'Room 4' -o PageSize=A4 "
             "-o copies-default=3 -o number-up-default=2 -o printer-error-policy=abort-job "
             "-u allow:alice,bob"},
    {"rawq", "-m raw -D 'Raw one' -o printer-is-shared=true -o job-sheets-default=standard,none "
             "-o printer-op-policy=strict -u deny:carol -o job-priority-default=70"},
    {"pwq", "-m raw -o media-default=iso_a4_210x297mm"},
};

class CupsdEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_unavailable = CTestCupsd::Unavailable();
        if (!s_unavailable.empty())
            return;
        m_cupsd = std::make_unique<CTestCupsd>();
        m_cupsd->SetExtraConfig(kPolicy);
        if (!m_cupsd->Start()) {
            s_why = m_cupsd->Error();
            m_cupsd.reset();
            return;
        }
        std::string home = m_cupsd->Folder() + "/home";
        mkdir(home.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("CUPS_SERVERROOT", m_cupsd->Folder().c_str(), 1);
        for (const QueueCase& q : kQueues)
            if (!m_cupsd->AddFileQueue(q.name, q.lpadmin)) {
                s_why = std::string("lpadmin failed for ") + q.name + ": " + m_cupsd->Error();
                return;
            }
        std::string out;
        if (m_cupsd->Run("lpadmin -p pwq -v 'ipp://printuser:Pw-secret@127.0.0.1:9/ipp/print'",
                         &out) != 0 ||
            m_cupsd->Run("lpadmin -p ppdq -c cls", &out) != 0 ||
            m_cupsd->Run("lpadmin -p rawq -c cls", &out) != 0 ||
            m_cupsd->Run(
                "lpadmin -p cls -D 'Both' -L 'Floor 2' -o printer-error-policy=retry-current-job",
                &out) != 0) {
            s_why = "lpadmin failed: " + out;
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
std::string CupsdEnvironment::s_unavailable;
std::string CupsdEnvironment::s_why;
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new CupsdEnvironment);

std::string Tool(const std::string& command)
{
    return presslet::test::Tool(*g_cupsd, command);
}

// What lpoptions -p says of the queue's definition, without the bit of its
// type that says it refuses jobs.
std::map<std::string, std::string> Options(const std::string& queue)
{
    auto out = presslet::test::LpOptions(*g_cupsd, queue);
    constexpr long kRejecting = 0x80000;
    if (out.count("printer-type"))
        out["printer-type"] = std::to_string(std::atol(out["printer-type"].c_str()) & ~kRejecting);
    return out;
}

std::string Described(const std::string& queue)
{
    return presslet::test::Described(*g_cupsd, queue);
}

std::string Device(const std::string& queue)
{
    return presslet::test::Device(*g_cupsd, queue);
}

class PrinterDefinitionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CupsdEnvironment::s_unavailable.empty())
            GTEST_SKIP() << "no private cupsd here: " << CupsdEnvironment::s_unavailable;
        ASSERT_TRUE(g_cupsd && CupsdEnvironment::s_why.empty())
            << "the private cupsd failed: " << CupsdEnvironment::s_why;
        CIppOptions o;
        o.dwPollMs = 100;
        m_backend = std::make_unique<CIppBackend>(g_cupsd->Server(), o);
        m_admin = m_backend->Admin();
        ASSERT_NE(m_admin, nullptr);
    }
    std::string Remote(const std::string& queue) const
    {
        return "\\\\" + g_cupsd->Server() + "\\" + queue;
    }

    std::unique_ptr<CIppBackend> m_backend;
    CSpoolerAdmin* m_admin = nullptr;
};

TEST_F(PrinterDefinitionTest, EveryKindOfQueueIsMadeAgainUnderAnotherName)
{
    // The class last: its copy's members are the originals.
    for (const char* name : {"ppdq", "rawq", "pwq", "cls"}) {
        SCOPED_TRACE(name);
        const std::string copy = std::string(name) + "copy";
        PrinterDefinition def;
        ASSERT_EQ(m_admin->GetPrinterDefinition(Remote(name), def), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(def.sName, name);
        def.sName = copy;
        std::string message;
        ASSERT_EQ(m_admin->AddPrinterFromDefinition("\\\\" + g_cupsd->Server(), def, message),
                  DWORD(ERROR_SUCCESS))
            << message;
        EXPECT_EQ(Options(copy), Options(name));
        EXPECT_EQ(Described(copy), Described(name));
        PrinterDefinition again;
        ASSERT_EQ(m_admin->GetPrinterDefinition(Remote(copy), again), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(again.sPpd, def.sPpd);
        EXPECT_EQ(again.defaults, def.defaults);
        EXPECT_EQ(again.members, def.members);
        EXPECT_EQ(Device(copy), Device(name));
    }
}

TEST_F(PrinterDefinitionTest, TheDefinitionHoldsWhatTheQueueWasGiven)
{
    PrinterDefinition ppd, raw, pw, cls;
    ASSERT_EQ(m_admin->GetPrinterDefinition(Remote("ppdq"), ppd), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(m_admin->GetPrinterDefinition(Remote("rawq"), raw), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(m_admin->GetPrinterDefinition("\\\\" + g_cupsd->Server() + "\\pwq", pw),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(m_admin->GetPrinterDefinition(Remote("cls"), cls), DWORD(ERROR_SUCCESS));

    EXPECT_FALSE(ppd.bClass);
    EXPECT_EQ(ppd.sComment, "Hall laser");
    EXPECT_EQ(ppd.sLocation, "Room 4");
    EXPECT_NE(ppd.sPpd.find("*DefaultPageSize: A4"), std::string::npos);
    EXPECT_EQ(ppd.sErrorPolicy, "abort-job");
    EXPECT_EQ(ppd.access, AccessMode::OnlyListed);
    EXPECT_EQ(ppd.users, (std::vector<std::string>{"alice", "bob"}));
    auto has = [](const PrinterDefinition& d, const std::string& k, const std::string& v) {
        return std::find(d.defaults.begin(), d.defaults.end(), std::make_pair(k, v)) !=
               d.defaults.end();
    };
    EXPECT_TRUE(has(ppd, "copies-default", "3"));
    EXPECT_TRUE(has(ppd, "number-up-default", "2"));

    EXPECT_TRUE(raw.sPpd.empty());
    EXPECT_TRUE(raw.bShared);
    EXPECT_EQ(raw.sOpPolicy, "strict");
    EXPECT_EQ(raw.sBannerStart, "standard");
    EXPECT_EQ(raw.sBannerEnd, "none");
    EXPECT_EQ(raw.access, AccessMode::AllButListed);
    EXPECT_EQ(raw.users, (std::vector<std::string>{"carol"}));
    EXPECT_TRUE(has(raw, "job-priority-default", "70"));

    // cupsd shows a device's address without its user part, so the
    // definition has neither user nor password (and cannot tell there were
    // any).
    EXPECT_EQ(pw.sDevice, "ipp://127.0.0.1:9/ipp/print");
    EXPECT_FALSE(raw.bDeviceCredentialsDropped);

    EXPECT_TRUE(cls.bClass);
    EXPECT_TRUE(cls.sPpd.empty());
    EXPECT_EQ(cls.members, (std::vector<std::string>{"ppdq", "rawq"}));
    EXPECT_EQ(cls.sErrorPolicy, "retry-current-job");
}

TEST_F(PrinterDefinitionTest, AnExistingQueueIsMadeToMatch)
{
    // A raw queue's definition laid over a queue with a driver description
    // and settings of its own.
    ASSERT_TRUE(g_cupsd->AddFileQueue(
        "overlaid", "-m drv:///sample.drv/generic.ppd -D 'Old' -o copies-default=5 "
                    "-u allow:dave -o printer-error-policy=retry-job"));
    PrinterDefinition def;
    ASSERT_EQ(m_admin->GetPrinterDefinition(Remote("rawq"), def), DWORD(ERROR_SUCCESS));
    def.sName = "overlaid";
    std::string message;
    ASSERT_EQ(m_admin->AddPrinterFromDefinition("\\\\" + g_cupsd->Server(), def, message),
              DWORD(ERROR_SUCCESS))
        << message;
    // cupsd keeps the commands bit of a former driver description in the
    // queue's type (lpadmin -m raw leaves it too).
    std::map<std::string, std::string> overlaid = Options("overlaid"), raw = Options("rawq");
    constexpr long kCommands = 0x800000;
    overlaid["printer-type"] =
        std::to_string(std::atol(overlaid["printer-type"].c_str()) & ~kCommands);
    EXPECT_EQ(overlaid, raw);
    EXPECT_EQ(Described("overlaid"), Described("rawq"));
    PrinterDefinition again;
    ASSERT_EQ(m_admin->GetPrinterDefinition(Remote("overlaid"), again), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(again.sPpd.empty());
    EXPECT_EQ(again.defaults, def.defaults);
}

TEST_F(PrinterDefinitionTest, RefusedDefinitionsSendNothing)
{
    PrinterDefinition def;
    def.sName = "bad/name";
    std::string message;
    EXPECT_EQ(m_admin->AddPrinterFromDefinition("", def, message),
              DWORD(ERROR_INVALID_PRINTER_NAME));
    def.sName = "emptyclass";
    def.bClass = true;
    EXPECT_EQ(m_admin->AddPrinterFromDefinition("", def, message), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_NE(Tool("lpstat -p emptyclass").find("emptyclass"), 0u);
    PrinterDefinition none;
    EXPECT_EQ(m_admin->GetPrinterDefinition(Remote("nosuchqueue"), none),
              DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(PrinterDefinitionTest, PendingJobsMoveAndADeletedQueueIsGone)
{
    ASSERT_TRUE(g_cupsd->AddFileQueue("movefrom", "-m raw"));
    ASSERT_TRUE(g_cupsd->AddFileQueue("moveto", "-m raw"));
    const int a = g_cupsd->Submit("movefrom");
    const int b = g_cupsd->Submit("movefrom");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    std::string message;
    ASSERT_EQ(m_admin->MoveJobs(Remote("movefrom"), "moveto", message), DWORD(ERROR_SUCCESS))
        << message;
    const std::string onTarget = Tool("lpstat -o moveto");
    EXPECT_NE(onTarget.find("moveto-" + std::to_string(a)), std::string::npos) << onTarget;
    EXPECT_NE(onTarget.find("moveto-" + std::to_string(b)), std::string::npos) << onTarget;
    EXPECT_EQ(Tool("lpstat -o movefrom"), "");
    // Back again, named as the first was.
    ASSERT_EQ(m_admin->MoveJobs(Remote("moveto"), Remote("movefrom"), message),
              DWORD(ERROR_SUCCESS))
        << message;
    EXPECT_NE(Tool("lpstat -o movefrom").find("movefrom-" + std::to_string(a)), std::string::npos);
    EXPECT_EQ(m_admin->MoveJobs(Remote("movefrom"), "\\\\127.0.0.1:1\\moveto", message),
              DWORD(ERROR_NOT_SAME_DEVICE));

    // A class goes the same way as a printer.
    std::string out;
    ASSERT_EQ(g_cupsd->Run("lpadmin -p moveto -c moveclass", &out), 0) << out;
    ASSERT_EQ(m_admin->DeletePrinter(Remote("moveclass"), message), DWORD(ERROR_SUCCESS))
        << message;
    EXPECT_EQ(Tool("lpstat -c moveclass").find("members of class moveclass"), std::string::npos);
    ASSERT_EQ(m_admin->DeletePrinter(Remote("movefrom"), message), DWORD(ERROR_SUCCESS)) << message;
    EXPECT_NE(g_cupsd->Run("lpstat -p movefrom", &out), 0) << out;
    EXPECT_NE(m_admin->DeletePrinter(Remote("movefrom"), message), DWORD(ERROR_SUCCESS));
}

} // namespace
