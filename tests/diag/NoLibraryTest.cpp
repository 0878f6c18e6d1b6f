// SPDX-License-Identifier: Apache-2.0
// The debug log in a program that has no log library beside it: every call
// returns at once and nothing is written.
#include <gtest/gtest.h>

#include "diag/CoolDebug.h"
#include "diag/ExceptionInfo.h"
#include "tests/diag/LogFile.h"

TEST(NoLibraryTest, NoEntryPointIsResolved)
{
    // The three test groups use the shared object returned by TheCoolDebug(). With no library
    // loaded, its module handle and the four function pointers are all null.
    const CCoolDebug& dbg = TheCoolDebug();
    EXPECT_EQ(dbg.m_hModule, nullptr);
    EXPECT_EQ(dbg.m_pfnInitDbgUtils, nullptr);
    EXPECT_EQ(dbg.m_pfnvdprintf, nullptr);
    EXPECT_EQ(dbg.m_pfnvdprintfSysError, nullptr);
    EXPECT_EQ(dbg.m_pfnSetLogFilename, nullptr);
}

TEST(NoLibraryTest, LogCallsReturnZeroAndWriteNothing)
{
    ScopedLogFile log;
    // The %s argument makes this a formatted call, and the next one adds an error number. Both
    // give 0, and the log read afterwards is still empty.
    EXPECT_EQ(DebugLog("CJobChangeLogMgr::AddChangeLog(%s)", "P1"), 0);
    EXPECT_EQ(DebugLogSysError(5, "CPrinter::GetPrinter - Failed first call to GetPrinter"), 0);
    EXPECT_EQ(log.Contents(), "");
}

TEST(NoLibraryTest, ExceptionRecordIsBuiltWithoutTheLog)
{
    ScopedLogFile log;
    // The record keeps 30 as line and 5 as error even though nothing is logged, so it can be
    // thrown or inspected without the library.
    CExceptionInfo record(30, "Shared/include/Job", 5, FormatText("CJob::CJob(sPrinter,%u)", 9u));
    EXPECT_EQ(record.m_nLine, 30u);
    EXPECT_EQ(record.m_dwError, 5u);
    EXPECT_EQ(record.m_nKind, CExceptionInfo::kMessage);
    EXPECT_EQ(log.Contents(), "");
}

TEST(NoLibraryTest, LoadWithoutTheLibraryLeavesEverythingNull)
{
    // A separate object is used, so Load() and Unload() leave the shared one alone.
    CCoolDebug dbg;
    dbg.Load();
    EXPECT_EQ(dbg.m_hModule, nullptr);
    EXPECT_EQ(dbg.m_pfnvdprintf, nullptr);
    dbg.Unload(); // nothing to unload
    EXPECT_EQ(dbg.m_hModule, nullptr);
}
