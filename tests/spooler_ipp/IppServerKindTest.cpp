// SPDX-License-Identifier: Apache-2.0
// What kind of server a server is, from answers made here: which is cupsd,
// where each printer of the others is reached, what each offers.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <string>
#include <vector>

#include "platform/spooler/ipp/IppServerKind.h"

using presslet::spooler::ipp::CIppServerKind;
using Kind = CIppServerKind::Kind;

namespace {

struct Printer {
    std::string name;
    std::vector<std::string> uris;
    std::vector<int> ops; // none: the attribute is left out
};

ipp_t* Answer(const std::vector<Printer>& printers)
{
    ipp_t* r = ippNew();
    ippSetStatusCode(r, IPP_STATUS_OK);
    for (const Printer& p : printers) {
        ippAddSeparator(r);
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, p.name.c_str());
        if (!p.uris.empty()) {
            std::vector<const char*> v;
            for (const std::string& u : p.uris)
                v.push_back(u.c_str());
            ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported",
                          static_cast<int>(v.size()), nullptr, v.data());
        }
        if (!p.ops.empty())
            ippAddIntegers(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "operations-supported",
                           static_cast<int>(p.ops.size()), p.ops.data());
    }
    return r;
}

const std::vector<int> kAppOps = {IPP_OP_PRINT_JOB,   IPP_OP_CANCEL_JOB,    IPP_OP_HOLD_JOB,
                                  IPP_OP_RELEASE_JOB, IPP_OP_PAUSE_PRINTER, IPP_OP_RESUME_PRINTER};

TEST(IppServerKind, CupsdIsTheServerWhosePrintersNameCupsOperationsOrNone)
{
    struct Case {
        const char* what;
        std::vector<Printer> printers;
        Kind kind;
    } cases[] = {
        {"a CUPS operation listed",
         {{"q1", {"ipp://h:631/printers/q1"}, {IPP_OP_PRINT_JOB, IPP_OP_CUPS_GET_PRINTERS}}},
         Kind::Cupsd},
        {"no operations said", {{"q1", {"ipp://h:631/printers/q1"}, {}}}, Kind::Cupsd},
        {"an empty list", {}, Kind::Cupsd},
        {"IPP operations only",
         {{"Label1", {"ipps://x.local:8000/ipp/print/Label1"}, kAppOps}},
         Kind::Application},
    };
    for (const Case& c : cases) {
        CIppServerKind k;
        EXPECT_EQ(k.Get(), Kind::Unknown);
        ipp_t* r = Answer(c.printers);
        k.TakePrinterList(r);
        ippDelete(r);
        EXPECT_EQ(k.Get(), c.kind) << c.what;
    }
}

TEST(IppServerKind, PrintersOfOtherServersAreWhereTheirUrisSay)
{
    CIppServerKind k;
    ipp_t* r = Answer({{"Label1", {"ipps://vm.local:8000/ipp/print/Label1"}, kAppOps},
                       {"Test Printer",
                        {"ipp://localhost:8000/ipp/print/Test_Printer",
                         "ipps://localhost:8000/ipp/print/Test_Printer"},
                        {IPP_OP_PRINT_JOB, IPP_OP_CANCEL_JOB}},
                       {"Odd", {"ipp://h/ipp/print/a%2fb?x=1"}, kAppOps}});
    k.TakePrinterList(r);
    ippDelete(r);
    ASSERT_TRUE(k.Direct());
    // By name, without case; the path as the printer names it, whatever
    // host it names.
    EXPECT_EQ(k.Resource("test printer"), "/ipp/print/Test_Printer");
    EXPECT_EQ(k.Resource("Label1"), "/ipp/print/Label1");
    // An escaped slash stays inside its step; a query is no part of a path.
    EXPECT_EQ(k.Resource("Odd"), "/ipp/print/a%2Fb");
    EXPECT_EQ(k.Resource("Nobody"), "");
    // Events and jobs name their printer by URI.
    EXPECT_EQ(k.QueueAtUri("ipps://other.local:8000/ipp/print/Test_Printer"), "Test Printer");
    EXPECT_EQ(k.QueueAtUri("ipp://h:8000/ipp/print/Test%5FPrinter"), "Test Printer");
    EXPECT_EQ(k.QueueAtUri("ipp://h:8000/ipp/print/Gone"), "");

    EXPECT_TRUE(k.Supports("Label1", IPP_OP_PAUSE_PRINTER));
    EXPECT_FALSE(k.Supports("Test Printer", IPP_OP_PAUSE_PRINTER));
    EXPECT_TRUE(k.Supports("Test Printer", IPP_OP_CANCEL_JOB));
    // Not said: not refused.
    EXPECT_TRUE(k.Supports("Nobody", IPP_OP_PAUSE_PRINTER));
}

TEST(IppServerKind, ASinglePrinterAndAServerWithoutAList)
{
    CIppServerKind k;
    ipp_t* r = Answer({{"Presslet Eve", {"ipp://localhost:8631/ipp/print"}, {IPP_OP_PRINT_JOB}}});
    k.TakeSinglePrinter(r, "/ipp/print");
    ippDelete(r);
    EXPECT_EQ(k.Get(), Kind::Printer);
    EXPECT_EQ(k.Queues(), std::vector<std::string>{"Presslet Eve"});
    EXPECT_EQ(k.Resource("Presslet Eve"), "/ipp/print");
    EXPECT_FALSE(k.Supports("Presslet Eve", IPP_OP_HOLD_JOB));

    // Without a URI of its own: where it answered.
    ipp_t* bare = Answer({{"Device", {}, {}}});
    k.TakeSinglePrinter(bare, "/ipp/print");
    ippDelete(bare);
    EXPECT_EQ(k.Resource("device"), "/ipp/print");

    // An answer with no printer in it: nothing to list.
    ipp_t* none = Answer({});
    k.TakeSinglePrinter(none, "/ipp/print");
    ippDelete(none);
    EXPECT_EQ(k.Get(), Kind::NoList);
    k.TakeNoList();
    EXPECT_EQ(k.Get(), Kind::NoList);
    EXPECT_FALSE(k.Direct());

    // cupsd's printers keep CUPS's paths.
    ipp_t* cups = Answer({{"q1", {}, {}}});
    k.TakePrinterList(cups);
    ippDelete(cups);
    EXPECT_EQ(k.Resource("odd+name@1"), "/printers/odd%2Bname%401");
}

} // namespace
