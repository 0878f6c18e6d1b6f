// SPDX-License-Identifier: Apache-2.0
// The ipp backend against a server of the test's own that answers wrongly:
// impossible event numbers, numbers that go backwards, answers cut short
// or of the wrong types, answers too large for one read.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/WinSpool.h"
#include "tests/notify/Eventually.h"
#include "tests/support/ScriptedIppServer.h"

using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CScriptedIppServer;
using presslet::test::Eventually;
using presslet::test::ScriptedReply;

namespace {

std::shared_ptr<CNotifyChannel> JobChannel()
{
    static WORD fields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_DOCUMENT};
    static PRINTER_NOTIFY_OPTIONS_TYPE type{JOB_NOTIFY_TYPE, 0, 0, 0, 2, fields};
    static PRINTER_NOTIFY_OPTIONS options{2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &type};
    return std::make_shared<CNotifyChannel>(PRINTER_CHANGE_JOB, &options);
}

// Gathers what a channel hands over, as a waiter would.
struct Seen {
    bool discarded = false;
    size_t items = 0;
    void Take(CNotifyChannel& ch)
    {
        CNotifyChannel::Block b = ch.Take();
        discarded = discarded || (b.dwFlags & PRINTER_NOTIFY_INFO_DISCARDED);
        items += b.items.size();
    }
};

// One event whose number is given with the value tag of the case
// (IPP_TAG_ZERO: no number at all).
void AddEvent(ipp_t* r, int number, ipp_tag_t tag)
{
    ippAddSeparator(r);
    if (tag == IPP_TAG_INTEGER)
        ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-sequence-number",
                      number);
    else if (tag != IPP_TAG_ZERO)
        ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, tag, "notify-sequence-number", nullptr,
                     std::to_string(number).c_str());
    ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD, "notify-subscribed-event", nullptr,
                 "job-state-changed");
    ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_NAME, "printer-name", nullptr, "q1");
    ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-job-id", 1);
    ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_ENUM, "job-state", IPP_JSTATE_HELD);
}

} // namespace

// The first Get-Notifications brings the case's events, every later one
// none. Whatever the numbers, the next request asks from a number the
// protocol allows (1 and up), the poller goes on, and when the numbers do
// not follow on from 1 every watcher is told to read everything again.
TEST(IppBadAnswers, EventNumbersFromTheServerAreCheckedBeforeUse)
{
    struct Case {
        const char* name;
        std::vector<int> numbers;
        ipp_tag_t tag;
        bool refresh;      // watchers read everything again
        int askedNext;     // the number the second request asks from (0: any)
        bool resubscribes; // a second subscription is made
    } cases[] = {
        {"FollowOnFromOne", {1, 2}, IPP_TAG_INTEGER, false, 3, false},
        {"TopOfTheRange", {INT_MAX}, IPP_TAG_INTEGER, true, 1, true},
        {"UpToTheTop", {INT_MAX - 1, INT_MAX}, IPP_TAG_INTEGER, true, 1, true},
        {"Zero", {0}, IPP_TAG_INTEGER, true, 1, false},
        {"Negative", {-5}, IPP_TAG_INTEGER, true, 1, false},
        {"AsText", {1}, IPP_TAG_TEXT, true, 1, false},
        {"Missing", {1}, IPP_TAG_ZERO, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex m;
        std::vector<int> asked;
        CScriptedIppServer* self = nullptr;
        CScriptedIppServer server([&](ipp_t* request, const std::string& resource) {
            if (ippGetOperation(request) != IPP_OP_GET_NOTIFICATIONS)
                return self->DefaultReply(request, resource);
            ipp_attribute_t* a = ippFindAttribute(request, "notify-sequence-numbers", IPP_TAG_ZERO);
            ScriptedReply reply;
            reply.ipp = CScriptedIppServer::Response(request);
            std::lock_guard<std::mutex> lock(m);
            asked.push_back(a ? ippGetInteger(a, 0) : INT_MIN);
            if (asked.size() == 1)
                for (int n : c.numbers)
                    AddEvent(reply.ipp.get(), n, c.tag);
            return reply;
        });
        self = &server;
        server.AddQueue("q1", 2);

        CIppBackend backend(server.Address(), CIppOptions());
        std::shared_ptr<CBackendPrinter> printer;
        ASSERT_EQ(backend.OpenPrinter("q1", nullptr, printer), ERROR_SUCCESS);
        auto channel = JobChannel();
        ASSERT_EQ(printer->WatchChanges(channel), ERROR_SUCCESS);

        auto askedCount = [&] {
            std::lock_guard<std::mutex> lock(m);
            return asked.size();
        };
        // Three more requests after the one with the events: the poller lives.
        ASSERT_TRUE(Eventually([&] { return askedCount() >= 4; }));
        Seen seen;
        seen.Take(*channel);
        {
            std::lock_guard<std::mutex> lock(m);
            for (int n : asked) {
                EXPECT_GE(n, 1);
            }
            if (c.askedNext) {
                EXPECT_EQ(asked[1], c.askedNext);
            }
        }
        EXPECT_EQ(seen.discarded, c.refresh);
        const int subscriptions = server.Count(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
        EXPECT_EQ(subscriptions >= 2, c.resubscribes) << subscriptions;
        PrinterData p;
        EXPECT_EQ(printer->GetPrinter(p), ERROR_SUCCESS);
        printer->UnwatchChanges(channel);
    }
}

namespace {

// A Get-Printer-Attributes answer for q1 as the server would send it.
std::string GoodPrinterAnswer(CScriptedIppServer& server, ipp_t* request,
                              const std::string& resource)
{
    ScriptedReply good = server.DefaultReply(request, resource);
    return CScriptedIppServer::Encode(good.ipp.get());
}

// The answer with the first integer value's length field made 2 (an
// integer is always 4 bytes long).
std::string WithIllTypedInteger(std::string wire)
{
    const char name[] = "queued-job-count";
    auto at = wire.find(name);
    if (at == std::string::npos)
        return std::string();
    wire[at + sizeof name - 1 + 1] = 2; // low byte of the value length
    return wire;
}

std::string ErrorText(DWORD e)
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, e, 0, text, sizeof text, nullptr);
    return text;
}

} // namespace

// An answer that arrives but cannot be decoded (cut short, a value of the
// wrong size, not IPP at all, a job without a usable id) is its own failure:
// the server's answer could not be read. The server is not taken for down,
// so the next request is sent and answered; silence stays "does not answer".
TEST(IppBadAnswers, AnAnswerThatCannotBeReadIsNotSilence)
{
    enum Kind { CutShortThenClosed, CutShortAndSaysSo, IllTypedValue, NotIpp, JobIdAsText, Silent };
    struct Case {
        const char* name;
        Kind kind;
        DWORD error;
    } cases[] = {
        {"CutShortThenClosed", CutShortThenClosed, ERROR_BAD_NET_RESP},
        {"CutShortAndSaysSo", CutShortAndSaysSo, ERROR_BAD_NET_RESP},
        {"IllTypedValue", IllTypedValue, ERROR_BAD_NET_RESP},
        {"NotIpp", NotIpp, ERROR_BAD_NET_RESP},
        {"JobIdAsText", JobIdAsText, ERROR_BAD_NET_RESP},
        {"Silent", Silent, RPC_S_SERVER_UNAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> bad{true};
        CScriptedIppServer* self = nullptr;
        CScriptedIppServer server([&](ipp_t* request, const std::string& resource) {
            const ipp_op_t op = ippGetOperation(request);
            const bool target =
                c.kind == JobIdAsText ? op == IPP_OP_GET_JOBS : op == IPP_OP_GET_PRINTER_ATTRIBUTES;
            if (!bad || !target)
                return self->DefaultReply(request, resource);
            ScriptedReply reply;
            if (c.kind == Silent) {
                reply.silent = true;
                return reply;
            }
            if (c.kind == JobIdAsText) {
                reply.ipp = CScriptedIppServer::Response(request);
                ippAddSeparator(reply.ipp.get());
                ippAddString(reply.ipp.get(), IPP_TAG_JOB, IPP_TAG_TEXT, "job-id", nullptr, "7");
                ippAddString(reply.ipp.get(), IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr,
                             "report.pdf");
                return reply;
            }
            const std::string wire = GoodPrinterAnswer(*self, request, resource);
            switch (c.kind) {
            case CutShortThenClosed:
                reply.rawBody = wire.substr(0, wire.size() / 2);
                reply.contentLength = wire.size();
                reply.closeAfter = true;
                break;
            case CutShortAndSaysSo:
                reply.rawBody = wire.substr(0, wire.size() / 2);
                break;
            case IllTypedValue:
                reply.rawBody = WithIllTypedInteger(wire);
                break;
            default:
                reply.rawBody = "<html>Hello</html>";
                break;
            }
            return reply;
        });
        self = &server;
        server.AddQueue("q1", 2);
        CIppOptions options;
        options.dwRequestMs = 1500; // the silent case waits this long
        CIppBackend backend(server.Address(), options);

        std::shared_ptr<CBackendPrinter> printer;
        DWORD e;
        if (c.kind == JobIdAsText) {
            ASSERT_EQ(backend.OpenPrinter("q1", nullptr, printer), ERROR_SUCCESS);
            std::vector<JobData> jobs;
            e = printer->EnumJobs(0, 100, jobs);
            EXPECT_TRUE(jobs.empty());
        } else {
            e = backend.OpenPrinter("q1", nullptr, printer);
        }
        EXPECT_EQ(e, c.error) << ErrorText(e);
        if (c.error == ERROR_BAD_NET_RESP) {
            EXPECT_EQ(ErrorText(e), "The server's answer could not be read.");
        }
        EXPECT_EQ(backend.DefaultServer()->IsDown(), c.kind == Silent);
        // Answered properly again: a server that answered wrongly is asked
        // at once, one that was silent after its retry pause.
        bad = false;
        ASSERT_TRUE(Eventually(
            [&] { return backend.OpenPrinter("q1", nullptr, printer) == ERROR_SUCCESS; }));
        std::vector<JobData> jobs;
        EXPECT_EQ(printer->EnumJobs(0, 100, jobs), ERROR_SUCCESS);
        EXPECT_EQ(jobs.size(), 2u);
    }
}

// A queue of 10 000 jobs from a server that sends 1 MB a second: in one
// answer (about 3.5 MB) it would not arrive within the 2 s limit, in pages
// of at most 1 000 jobs it does. A server that sends every job at once
// anyway is read so when its answer comes in time (here a generous limit);
// one that does not page says what it cannot give rather than giving part
// of the queue as all of it.
TEST(IppBadAnswers, ALargeQueueIsReadInPagesOrNotAtAll)
{
    struct Case {
        const char* name;
        bool honoursIndex, honoursLimit;
        size_t bytesPerSecond;
        DWORD requestMs;
        DWORD error;
    } cases[] = {
        {"Pages", true, true, 1000000, 2000, ERROR_SUCCESS},
        {"SendsAllAtOnce", true, false, 0, 60000, ERROR_SUCCESS},
        {"AlwaysFromTheFirst", false, true, 0, 2000, ERROR_BAD_NET_RESP},
    };
    constexpr int kJobs = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedIppServer server;
        server.AddQueue("big", kJobs, 1);
        server.AddQueue("small", 1500, kJobs + 1);
        server.SetHonoursIndex(c.honoursIndex);
        server.SetHonoursLimit(c.honoursLimit);
        server.SetBytesPerSecond(c.bytesPerSecond);
        CIppOptions options;
        options.dwRequestMs = c.requestMs;
        CIppBackend backend(server.Address(), options);
        std::shared_ptr<CBackendPrinter> printer;
        ASSERT_EQ(backend.OpenPrinter("big", nullptr, printer), ERROR_SUCCESS);
        std::vector<JobData> jobs;
        EXPECT_EQ(printer->EnumJobs(0, 0xFFFFFFFF, jobs), c.error);
        if (c.error != ERROR_SUCCESS) {
            EXPECT_TRUE(jobs.empty());
            continue;
        }
        ASSERT_EQ(jobs.size(), size_t(kJobs));
        for (int i = 0; i < kJobs; ++i)
            ASSERT_EQ(jobs[i].JobId, DWORD(i + 1)) << "in queue order, each once";
        if (c.honoursLimit) {
            EXPECT_LE(server.MostJobsInOneAnswer(), 1000);
        }
    }
}

// Only a refusal of the subscription makes the backend poll for a minute;
// a server that was busy or did not answer in time is asked again at the
// next round.
TEST(IppBadAnswers, ASubscriptionThatFailedForNowIsAskedForAgainAtOnce)
{
    enum Kind { Refused, Busy, Silent };
    struct Case {
        const char* name;
        Kind kind;
        bool fallsBack;
    } cases[] = {
        {"TooManySubscriptions", Refused, true},
        {"ServiceUnavailable", Busy, false},
        {"NoAnswerInTime", Silent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> asked{0};
        CScriptedIppServer* self = nullptr;
        CScriptedIppServer server([&](ipp_t* request, const std::string& resource) {
            if (ippGetOperation(request) != IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS || asked++ > 0)
                return self->DefaultReply(request, resource);
            ScriptedReply reply;
            if (c.kind == Silent) {
                reply.silent = true;
                return reply;
            }
            reply.ipp = CScriptedIppServer::Response(
                request, c.kind == Refused ? IPP_STATUS_ERROR_TOO_MANY_SUBSCRIPTIONS
                                           : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
            return reply;
        });
        self = &server;
        server.AddQueue("q1", 1);

        CIppOptions o;
        o.dwPollMs = 50;
        o.dwFallbackMs = 50;
        o.dwRequestMs = 500;
        o.dwRetryMs = 100; // a silent server is tried again soon
        CIppBackend backend(server.Address(), o);
        std::shared_ptr<CBackendPrinter> printer;
        ASSERT_EQ(backend.OpenPrinter("q1", nullptr, printer), ERROR_SUCCESS);
        auto channel = JobChannel();
        ASSERT_EQ(printer->WatchChanges(channel), ERROR_SUCCESS);
        auto feed = backend.DefaultServer();
        if (c.fallsBack) {
            ASSERT_TRUE(Eventually([&] { return feed->PollingForLackOfSubscription(); }));
            EXPECT_EQ(server.Count(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS), 1);
        } else {
            EXPECT_TRUE(Eventually([&] { return feed->SubscriptionId() != 0; }));
            EXPECT_FALSE(feed->PollingForLackOfSubscription());
            EXPECT_EQ(server.Count(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS), 2);
        }
        printer->UnwatchChanges(channel);
    }
}

// A server that pauses inside its answer (between the headers and the
// body, or in the body) is waited for within the request's time limit.
TEST(IppBadAnswers, AnAnswerThatPausesIsStillRead)
{
    struct Case {
        const char* name;
        size_t pauseAfter;
    } cases[] = {
        {"BeforeTheBody", 0},
        {"InsideTheBody", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedIppServer* self = nullptr;
        CScriptedIppServer server([&](ipp_t* request, const std::string& resource) {
            ScriptedReply reply = self->DefaultReply(request, resource);
            if (ippGetOperation(request) == IPP_OP_GET_PRINTER_ATTRIBUTES) {
                reply.pauseMs = 400;
                reply.pauseAfter = c.pauseAfter;
            }
            return reply;
        });
        self = &server;
        server.AddQueue("q1", 1);
        CIppOptions o;
        o.dwRequestMs = 5000;
        CIppBackend backend(server.Address(), o);
        std::shared_ptr<CBackendPrinter> printer;
        ASSERT_EQ(backend.OpenPrinter("q1", nullptr, printer), ERROR_SUCCESS);
        PrinterData p;
        EXPECT_EQ(printer->GetPrinter(p), ERROR_SUCCESS) << ErrorText(printer->GetPrinter(p));
    }
}

// Jobs whose events say their settings changed are read again together, in
// one Get-Jobs of their ids. A server that refuses that list (cupsd does
// when one of them has gone meanwhile) has them read one by one: the new
// settings reach the records either way.
TEST(IppBadAnswers, GatheredRereadsSurviveARefusedList)
{
    for (bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "the list refused" : "the list answered");
        std::atomic<bool> changed{false};
        std::atomic<int> byIds{0};
        CScriptedIppServer* self = nullptr;
        CScriptedIppServer server([&](ipp_t* request, const std::string& resource) {
            const ipp_op_t op = ippGetOperation(request);
            if (op == IPP_OP_GET_NOTIFICATIONS) {
                ScriptedReply reply;
                reply.ipp = CScriptedIppServer::Response(request);
                ipp_attribute_t* a =
                    ippFindAttribute(request, "notify-sequence-numbers", IPP_TAG_INTEGER);
                if (a && ippGetInteger(a, 0) == 1) {
                    // What a priority change of each of four jobs brings.
                    changed = true;
                    for (int id = 1; id <= 4; ++id) {
                        ipp_t* r = reply.ipp.get();
                        ippAddSeparator(r);
                        ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER,
                                      "notify-sequence-number", id);
                        ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD,
                                     "notify-subscribed-event", nullptr, "job-config-changed");
                        ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_NAME, "printer-name",
                                     nullptr, "q1");
                        ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER,
                                      "notify-job-id", id);
                        ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_ENUM, "job-state",
                                      IPP_JSTATE_HELD);
                    }
                }
                return reply;
            }
            const bool listed = op == IPP_OP_GET_JOBS &&
                                ippFindAttribute(request, "job-ids", IPP_TAG_INTEGER) != nullptr;
            if (listed) {
                ++byIds;
                if (refuses) {
                    ScriptedReply reply;
                    reply.ipp = CScriptedIppServer::Response(request, IPP_STATUS_ERROR_NOT_FOUND);
                    return reply;
                }
            }
            ScriptedReply reply = self->DefaultReply(request, resource);
            if (changed && reply.ipp) {
                // Job n has priority 60 + n once the events went out.
                int id = 0;
                for (ipp_attribute_t* a = ippFirstAttribute(reply.ipp.get()); a;
                     a = ippNextAttribute(reply.ipp.get())) {
                    const char* name = ippGetName(a);
                    if (name && !std::strcmp(name, "job-id"))
                        id = ippGetInteger(a, 0);
                    else if (name && !std::strcmp(name, "job-priority"))
                        ippSetInteger(reply.ipp.get(), &a, 0, 60 + id);
                }
            }
            return reply;
        });
        self = &server;
        server.AddQueue("q1", 4);

        CIppBackend backend(server.Address(), CIppOptions());
        std::shared_ptr<CBackendPrinter> printer;
        ASSERT_EQ(backend.OpenPrinter("q1", nullptr, printer), ERROR_SUCCESS);
        static WORD fields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_PRIORITY};
        static PRINTER_NOTIFY_OPTIONS_TYPE type{JOB_NOTIFY_TYPE, 0, 0, 0, 2, fields};
        static PRINTER_NOTIFY_OPTIONS options{2, 0, 1, &type};
        auto channel = std::make_shared<CNotifyChannel>(PRINTER_CHANGE_JOB, &options);
        ASSERT_EQ(printer->WatchChanges(channel), ERROR_SUCCESS);
        std::map<DWORD, DWORD> priority;
        EXPECT_TRUE(Eventually([&] {
            for (const NotifyItem& i : channel->Take().items)
                if (i.Field == JOB_NOTIFY_FIELD_PRIORITY)
                    priority[i.Id] = i.adwData[0];
            return priority.size() == 4;
        }));
        for (DWORD id = 1; id <= 4; ++id)
            EXPECT_EQ(priority[id], 60 + id) << "job " << id;
        EXPECT_EQ(byIds.load(), 1);
        EXPECT_EQ(server.Count(IPP_OP_GET_JOB_ATTRIBUTES), refuses ? 4 : 0);
        printer->UnwatchChanges(channel);
    }
}
