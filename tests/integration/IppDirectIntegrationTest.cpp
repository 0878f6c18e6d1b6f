// SPDX-License-Identifier: Apache-2.0
// IPP servers that are not cupsd, watched directly: an IPP Everywhere
// printer (ippeveprinter) and a printer application (lprint), beside
// private cupsds.
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/integration/TestCupsd.h"
#include "tests/integration/TestIppServers.h"
#include "tests/support/ProgramRun.h"

using presslet::test::CTestCupsd;
using presslet::test::CTestEvePrinter;
using presslet::test::CTestLprint;
using presslet::test::RunResult;

namespace {

constexpr auto kBound = std::chrono::seconds(30);

template <class F> bool Eventually(F f)
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Each server starts when a test first needs it and once per program.
struct Servers {
    std::unique_ptr<CTestEvePrinter> eve;
    std::unique_ptr<CTestLprint> lprint;
    std::unique_ptr<CTestCupsd> cupsd[2];
    std::string why; // of the last start that failed
};
Servers& All()
{
    static Servers s;
    return s;
}

class ServersEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        Servers& s = All();
        s.eve.reset();
        s.lprint.reset();
        s.cupsd[0].reset();
        s.cupsd[1].reset();
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

// The lprint printers every test may use.
const char* const kLabel = "Label1";
const char* const kSpaced = "Test Printer";

CTestEvePrinter* Eve()
{
    Servers& s = All();
    if (!s.eve) {
        s.eve = std::make_unique<CTestEvePrinter>();
        if (!s.eve->Start("Presslet Eve"))
            s.why = s.eve->Error();
    }
    return s.eve->Port() && CTestCupsd::LoopbackAccepts(s.eve->Port()) ? s.eve.get() : nullptr;
}

CTestLprint* Lprint()
{
    Servers& s = All();
    if (!s.lprint) {
        s.lprint = std::make_unique<CTestLprint>();
        if (!s.lprint->Start() || !s.lprint->AddPrinter(kLabel) || !s.lprint->AddPrinter(kSpaced))
            s.why = s.lprint->Error();
    }
    return s.why.empty() || CTestCupsd::LoopbackAccepts(s.lprint->Port()) ? s.lprint.get()
                                                                          : nullptr;
}

[[maybe_unused]] CTestCupsd* Cupsd(int i)
{
    Servers& s = All();
    if (!s.cupsd[i]) {
        s.cupsd[i] = std::make_unique<CTestCupsd>();
        const std::string queue = i == 0 ? "front" : "back";
        if (!s.cupsd[i]->Start() || !s.cupsd[i]->AddFileQueue(queue, "-m raw"))
            s.why = s.cupsd[i]->Error();
    }
    return s.cupsd[i]->Running() ? s.cupsd[i].get() : nullptr;
}

#define NEED(server, unavailable)                                                                  \
    do {                                                                                           \
        if (const std::string why = unavailable; !why.empty())                                     \
            GTEST_SKIP() << why;                                                                   \
        ASSERT_TRUE(server) << All().why;                                                          \
    } while (0)

// ---------------------------------------------------------------------------

TEST(IppDirectFixtures, EachServerTakesJobsAtItsOwnPrinterUri)
{
    NEED(Lprint(), CTestLprint::Unavailable());
    NEED(Eve(), CTestEvePrinter::Unavailable());
    std::string error;
    // A held job stays where a test can watch it; a free one on lprint's
    // /dev/null or ippeveprinter's /bin/true is done within a second.
    EXPECT_GT(presslet::test::SubmitIppJob(Lprint()->Uri(kLabel), "application/vnd.zebra-zpl", true,
                                           &error),
              0)
        << error << Lprint()->Log();
    EXPECT_GT(presslet::test::SubmitIppJob(Lprint()->Uri(kSpaced), "application/vnd.zebra-zpl",
                                           false, &error),
              0)
        << error << Lprint()->Log();
    EXPECT_GT(presslet::test::SubmitIppJob(Eve()->Uri(), "application/pdf", false, &error), 0)
        << error << Eve()->Log();
    // The guessed resource of a name that is not there is refused.
    EXPECT_EQ(presslet::test::SubmitIppJob(Lprint()->Uri("Nobody"), "application/vnd.zebra-zpl",
                                           false, &error),
              0);
}

} // namespace
