// SPDX-License-Identifier: Apache-2.0
// The event feed's own rules, fed the numbers and leases a server answers:
// which event number follows on, how the poll interval moves, how long gaps
// in a row wait, when the lease is renewed.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <set>
#include <vector>

#include "platform/spooler/ipp/IppFeedState.h"

using namespace presslet::spooler::ipp;
using std::chrono::milliseconds;

namespace {

CIppOptions Options(DWORD pollMs, DWORD busyPollMs, int leaseSeconds = 600)
{
    CIppOptions o;
    o.dwPollMs = pollMs;
    o.dwBusyPollMs = busyPollMs;
    o.nLeaseSeconds = leaseSeconds;
    return o;
}

} // namespace

TEST(IppFeedState, EventNumbersFollowOnOrMarkAGap)
{
    CIppFeedState feed(Options(200, 25));
    feed.Subscribed();
    EXPECT_EQ(feed.NextSeq(), 1);
    struct {
        int seq;
        bool followsOn;
        int nextSeq;
    } steps[] = {
        {1, true, 2}, {2, true, 3},  {5, false, 6}, // events 3 and 4 were dropped
        {6, true, 7}, {3, false, 4},                // the numbering started again
        {4, true, 5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.seq);
        EXPECT_EQ(feed.Take(s.seq), s.followsOn);
        EXPECT_EQ(feed.NextSeq(), s.nextSeq);
        EXPECT_FALSE(feed.TakeNumbersUsedUp());
    }
    // A new subscription numbers from 1 again.
    feed.Subscribed();
    EXPECT_EQ(feed.NextSeq(), 1);
    EXPECT_TRUE(feed.Take(1));
}

TEST(IppFeedState, TheHighestNumberUsesTheFeedUp)
{
    const int last = std::numeric_limits<int>::max();
    CIppFeedState feed(Options(200, 25));
    feed.Subscribed();
    EXPECT_TRUE(feed.Take(1));
    EXPECT_FALSE(feed.Take(last - 1)); // a jump, yet numbers remain
    EXPECT_FALSE(feed.TakeNumbersUsedUp());
    EXPECT_EQ(feed.NextSeq(), last);
    // The last number follows on but leaves nothing to ask for after it.
    EXPECT_TRUE(feed.Take(last));
    EXPECT_EQ(feed.NextSeq(), last);
    EXPECT_TRUE(feed.TakeNumbersUsedUp());
    EXPECT_FALSE(feed.TakeNumbersUsedUp()); // asking clears it

    // Used up by a jump straight to the last number, and cleared by a new
    // subscription without being asked.
    feed.Subscribed();
    EXPECT_FALSE(feed.Take(last));
    feed.Subscribed();
    EXPECT_FALSE(feed.TakeNumbersUsedUp());
    EXPECT_EQ(feed.NextSeq(), 1);
}

TEST(IppFeedState, ThePollIntervalFollowsTheFlowOfEvents)
{
    struct Step {
        std::size_t events;
        long long ms;
    };
    struct {
        const char* what;
        DWORD pollMs, busyPollMs;
        std::vector<Step> steps;
    } cases[] = {
        {"idle doubles up to the poll interval, events bring it down",
         200,
         25,
         {{0, 50}, {0, 100}, {0, 200}, {0, 200}, {3, 50}, {7, 25}, {20, 0}, {0, 50}, {1, 50}}},
        {"a poll interval below the busy one caps everything", 10, 25, {{0, 25}, {5, 25}, {50, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CIppFeedState feed(Options(c.pollMs, c.busyPollMs));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(feed.NextInterval(c.steps[i].events).count(), c.steps[i].ms);
        }
    }
}

TEST(IppFeedState, GapsInARowWaitLongerUpToACap)
{
    struct {
        DWORD pollMs;
        std::vector<long long> pauses;
    } cases[] = {
        {200, {0, 200, 400, 800, 1600, 3200, 6400, 10000, 10000, 10000}},
        // A very short poll interval still waits, and stops growing after
        // eight gaps below the cap.
        {5, {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 2560, 2560}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollMs);
        CIppFeedState feed(Options(c.pollMs, 25));
        for (long long want : c.pauses)
            EXPECT_EQ(feed.GapPause().count(), want);
        // Events that follow on again: the next gap is read at once.
        feed.NoGap();
        EXPECT_EQ(feed.GapPause().count(), 0);
        EXPECT_EQ(feed.GapPause().count(), c.pauses[1]);
    }
}

TEST(IppFeedState, TheLeaseIsRenewedAtAThirdOfTheShorterOne)
{
    using Clock = CIppFeedState::Clock;
    struct {
        int asked, granted;
        long long renewAfterMs;
    } cases[] = {
        {600, 600, 200000}, {600, 60, 20000}, // the server granted less
        {600, 900, 200000},                   // or more: what was asked for counts
        {600, 0, 200000},                     // no end: renewed as if granted what was asked
        {600, 1, 500},                        // never sooner than half a second
        {3, 3, 1000},
    };
    const Clock::time_point t0 = Clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked << " " << c.granted);
        CIppFeedState feed(Options(200, 25, c.asked));
        feed.LeaseGranted(c.granted, t0);
        EXPECT_EQ(feed.Lease(), c.granted);
        EXPECT_FALSE(feed.RenewDue(t0));
        EXPECT_FALSE(feed.RenewDue(t0 + milliseconds(c.renewAfterMs - 1)));
        EXPECT_TRUE(feed.RenewDue(t0 + milliseconds(c.renewAfterMs)));
        // A renewal moves the time on from when it was granted.
        const Clock::time_point t1 = t0 + milliseconds(c.renewAfterMs);
        feed.LeaseGranted(c.granted, t1);
        EXPECT_FALSE(feed.RenewDue(t1));
        EXPECT_TRUE(feed.RenewDue(t1 + milliseconds(c.renewAfterMs)));
    }
}

TEST(IppFeedState, RereadsGoAtOnceAfterAQuietSpellAndGatherWhileTheyKeepComing)
{
    CIppFeedState feed(Options(80, 25));
    const auto t0 = CIppFeedState::Clock::now();
    EXPECT_FALSE(feed.RereadsDue(t0)) << "nothing to read";
    feed.RereadLater(7);
    ASSERT_TRUE(feed.RereadsDue(t0)) << "the first after a quiet spell";
    EXPECT_EQ(feed.TakeRereads(t0), (std::set<DWORD>{7}));
    EXPECT_FALSE(feed.RereadsDue(t0));

    // Those that follow wait for the idle interval, gathered.
    feed.RereadLater(8);
    feed.RereadLater(9);
    feed.RereadLater(8);
    EXPECT_FALSE(feed.RereadsDue(t0 + milliseconds(79)));
    // One read otherwise meanwhile (a finished job, a read of new jobs).
    feed.RereadDone(9);
    feed.RereadLater(10);
    ASSERT_TRUE(feed.RereadsDue(t0 + milliseconds(80)));
    EXPECT_EQ(feed.TakeRereads(t0 + milliseconds(80)), (std::set<DWORD>{8, 10}));

    // A whole read has them all.
    feed.RereadLater(11);
    feed.ForgetRereads();
    EXPECT_FALSE(feed.RereadsDue(t0 + milliseconds(1000)));
}
