// SPDX-License-Identifier: Apache-2.0
// Data written before SetEvent, or before a thread ends, is seen by the
// waiter that woke on it. Meant above all for the thread-sanitizer build,
// which reports a race here when the wait's ordering is hidden from it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"

namespace {

// A producer that sets the event object itself, as the spooler backends do
// with their notification channels: no handle-table reference counting on
// its side that would hide a missing ordering from the sanitizer.
TEST(HappensBeforeTest, DataWrittenBeforeADirectSetIsSeenAfterTheWait)
{
    for (BOOL bManual : {TRUE, FALSE}) {
        HANDLE hEvent = CreateEventA(nullptr, bManual, FALSE, nullptr);
        ASSERT_NE(hEvent, nullptr);
        auto ev = presslet::win32::ReferenceObjectAs<presslet::win32::CEventObject>(hEvent);
        ASSERT_NE(ev, nullptr);
        std::vector<std::string> data;
        std::thread writer([&data, pEvent = ev.get()] {
            for (int i = 0; i < 100; ++i)
                data.push_back("item " + std::to_string(i));
            pEvent->Set();
        });
        ASSERT_EQ(WaitForSingleObject(hEvent, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(data.size(), 100u);
        EXPECT_EQ(data.back(), "item 99");
        writer.join();
        CloseHandle(hEvent);
    }
}

struct Shared {
    HANDLE hReady = nullptr;
    std::vector<std::string> data; // plain, unsynchronised on purpose
};

DWORD Writer(LPVOID p)
{
    auto* s = static_cast<Shared*>(p);
    for (int i = 0; i < 100; ++i)
        s->data.push_back("item " + std::to_string(i));
    SetEvent(s->hReady);
    return 0;
}

TEST(HappensBeforeTest, DataWrittenBeforeSetEventIsSeenAfterTheWait)
{
    for (BOOL bManual : {TRUE, FALSE}) {
        Shared s;
        s.hReady = CreateEventA(nullptr, bManual, FALSE, nullptr);
        ASSERT_NE(s.hReady, nullptr);
        HANDLE hThread = CreateThread(nullptr, 0, Writer, &s, 0, nullptr);
        ASSERT_NE(hThread, nullptr);
        ASSERT_EQ(WaitForSingleObject(s.hReady, INFINITE), WAIT_OBJECT_0);
        ASSERT_EQ(s.data.size(), 100u);
        EXPECT_EQ(s.data.back(), "item 99");
        // The writer touches nothing after SetEvent; wait for its end before
        // the shared block goes.
        EXPECT_EQ(WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(hThread);
        CloseHandle(s.hReady);
    }
}

DWORD Filler(LPVOID p)
{
    auto* data = static_cast<std::vector<std::string>*>(p);
    for (int i = 0; i < 100; ++i)
        data->push_back(std::to_string(i));
    return 7;
}

TEST(HappensBeforeTest, DataWrittenByAThreadIsSeenAfterWaitingOnItsHandle)
{
    std::vector<std::string> data;
    HANDLE hThread = CreateThread(nullptr, 0, Filler, &data, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(data.size(), 100u);
    EXPECT_EQ(data.front(), "0");
    DWORD dwExit = 0;
    EXPECT_TRUE(GetExitCodeThread(hThread, &dwExit));
    EXPECT_EQ(dwExit, 7u);
    CloseHandle(hThread);
}

TEST(HappensBeforeTest, WaitingOnSeveralHandlesOrdersTheOneThatWoke)
{
    Shared s;
    s.hReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE hIdle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(s.hReady, nullptr);
    ASSERT_NE(hIdle, nullptr);
    HANDLE hThread = CreateThread(nullptr, 0, Writer, &s, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    const HANDLE hs[] = {hIdle, s.hReady};
    ASSERT_EQ(WaitForMultipleObjects(2, hs, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(s.data.size(), 100u);
    EXPECT_EQ(WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(hThread);
    CloseHandle(hIdle);
    CloseHandle(s.hReady);
}

} // namespace
