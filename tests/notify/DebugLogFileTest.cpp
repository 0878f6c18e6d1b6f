// SPDX-License-Identifier: Apache-2.0
// The engine's lines reach the debug-log library's file like every other
// line: the allocation line of the wait threads, read back from the file.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/CoolDebug.h"
#include "notify/MultiHandleWaitThreadMgr.h"
#include "platform/win32/Kernel.h"

namespace {

// Registers 63 real events with one wait-thread manager and counts, in the file named by
// PRESSLET_DEBUG_LOG, how often the allocation line was written. The count must be 1 after 62
// registrations and 2 after the 63rd, when a second thread exists. The variable is set before the
// manager is built, and the file is read back while the manager still lives.
class CEventObject : public CWaitableHandle
{
public:
    CEventObject() { m_hWaitableHandle = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~CEventObject() override { CloseHandle(m_hWaitableHandle); }
};

// Counts lines that contain the text, so a prefix on the line does no harm; a file that cannot be
// opened gives 0.
int CountInFile(const std::string& path, const std::string& text)
{
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST(DebugLogFile, SixtyThirdRegistrationLogsAllocationLineAgain)
{
    if (TheCoolDebug().m_pfnvdprintf == nullptr)
        GTEST_SKIP() << "the debug-log library is not beside the test";
    char name[] = "/tmp/presslet-notify-log-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("PRESSLET_DEBUG_LOG", name, 1);

    const std::string line =
        "CMultiHandleWaitThreadMgr::AddWaitableHandle() - Allocating another 64";
    // Declared outside the manager's block, so that the event handles are closed only after the
    // manager that waits on them is gone.
    std::vector<std::unique_ptr<CEventObject>> objects;
    {
        CMultiHandleWaitThreadMgr mgr;
        for (int i = 0; i < 63; ++i) {
            objects.push_back(std::make_unique<CEventObject>());
            ASSERT_EQ(mgr.AddWaitableHandle(objects.back().get(), 0), S_OK);
            if (i == 61) {
                EXPECT_EQ(CountInFile(name, line), 1) << "62 registrations, one thread";
            }
        }
        EXPECT_EQ(CountInFile(name, line), 2);
        EXPECT_EQ(mgr.GetThreadCount(), 2u);
    }
    unsetenv("PRESSLET_DEBUG_LOG");
    unlink(name);
}

} // namespace
