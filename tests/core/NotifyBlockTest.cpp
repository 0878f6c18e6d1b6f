// SPDX-License-Identifier: Apache-2.0
// Serving a signalled printer notification over the fake spooler: what the
// printer's handler and its error trap's get to apply, and what is logged.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/NotifyBlock.h"
#include "core/Printer.h"
#include "platform/win32/WinSpool.h"
#include "tests/diag/LogFile.h"
#include "tests/support/FakeSpooler.h"

using presslet::test::CFakeSpooler;
using presslet::test::Fake;
using presslet::test::MakePrinter;
using presslet::test::PrinterNumberItem;

namespace {

const char kDropped[] = "dropped for %s";

struct ServeCase {
    const char* name;
    std::function<void(CFakeSpooler&)> post;
    bool bApplied;
    bool bRefreshed;
    std::vector<WORD> fields; // of the items applied, in order; empty: not checked
    int nDroppedLines;
    int nMissingLines;
};

class ServeNotifyBlock : public ::testing::TestWithParam<ServeCase>
{
protected:
    void SetUp() override
    {
        Fake().Clear();
        Fake().m_printers["P1"] = MakePrinter("P1", PRINTER_STATUS_PAUSED);
    }
};

int CountStartingWith(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& line : lines)
        n += line.rfind(text, 0) == 0 ? 1 : 0;
    return n;
}

TEST_P(ServeNotifyBlock, AppliesWhatTheBlockCarries)
{
    const ServeCase& c = GetParam();
    CPrinter printer("P1", TRUE);
    const HANDLE h = printer.CreateWaitableHandle();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_NE(h, nullptr);
    c.post(Fake());

    ScopedLogFile log;
    int nCalls = 0;
    bool bRefreshed = false;
    std::vector<WORD> fields;
    ServePrinterNotifyBlock(h, kDropped, "P1", [&](const PRINTER_NOTIFY_INFO& info, bool b) {
        ++nCalls;
        bRefreshed = b;
        for (DWORD i = 0; i < info.Count; ++i)
            fields.push_back(info.aData[i].Field);
    });
    EXPECT_EQ(nCalls, c.bApplied ? 1 : 0);
    EXPECT_EQ(bRefreshed, c.bRefreshed);
    if (!c.fields.empty()) {
        EXPECT_EQ(fields, c.fields);
    } else if (c.bApplied) {
        EXPECT_FALSE(fields.empty()) << "a refresh reports the requested fields";
    }
    const auto lines = log.Messages();
    EXPECT_EQ(CountStartingWith(lines, "dropped for P1"), c.nDroppedLines);
    EXPECT_EQ(CountStartingWith(lines, "CPrinter::OnWaitableHandleSignaled - dwChange: "),
              c.nMissingLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServeNotifyBlock,
    ::testing::Values(ServeCase{"ItemsInOrder",
                                [](CFakeSpooler& f) {
                                    f.Post("P1", PRINTER_CHANGE_SET_PRINTER,
                                           {PrinterNumberItem(PRINTER_NOTIFY_FIELD_STATUS, 0),
                                            PrinterNumberItem(PRINTER_NOTIFY_FIELD_CJOBS, 4)});
                                },
                                true,
                                false,
                                {PRINTER_NOTIFY_FIELD_STATUS, PRINTER_NOTIFY_FIELD_CJOBS},
                                0,
                                0},
                      ServeCase{"AfterALossTheRefresh",
                                [](CFakeSpooler& f) { f.PostDiscarded("P1"); },
                                true,
                                true,
                                {},
                                1,
                                0},
                      ServeCase{"TimeOutIsPassedOver",
                                [](CFakeSpooler& f) { f.PostTimeout("P1"); },
                                false,
                                false,
                                {},
                                0,
                                0},
                      ServeCase{
                          "NothingPendingIsLogged", [](CFakeSpooler&) {}, false, false, {}, 0, 1}),
    [](const ::testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

// The block is freed whatever apply does (the sanitizer build sees a leak).
TEST(ServeNotifyBlockThrow, AnExceptionOfApplyReachesTheCaller)
{
    Fake().Clear();
    Fake().m_printers["P1"] = MakePrinter("P1");
    CPrinter printer("P1", TRUE);
    const HANDLE h = printer.CreateWaitableHandle();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Fake().Post("P1", PRINTER_CHANGE_SET_PRINTER,
                {PrinterNumberItem(PRINTER_NOTIFY_FIELD_STATUS, 0)});
    EXPECT_THROW(ServePrinterNotifyBlock(h, nullptr, nullptr,
                                         [](const PRINTER_NOTIFY_INFO&, bool) {
                                             throw std::runtime_error("apply failed");
                                         }),
                 std::runtime_error);
}

} // namespace
