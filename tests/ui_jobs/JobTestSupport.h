// SPDX-License-Identifier: Apache-2.0
// The pieces of the job list and job dialog tests: a widget application on
// the offscreen platform, a demo network of known jobs, and a document
// watching its folder "F" (printers A and B) with a headless frame.
#pragma once

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/TolvDoc.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/framework/View.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/Registry.h"
#include "tests/app/DocTestSupport.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WidgetApp.h"

namespace jobtest {

using presslet::spooler::JobData;
using presslet::spooler::demo::CDemoBackend;
using presslet::spooler::demo::CDemoNetwork;
using presslet::spooler::demo::CScenario;

inline QApplication& App()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return viewtest::WidgetApp("job_test");
}

using doctest::WaitFor;

// Saves a grab of the widget as dir/name.png when PRESSLET_SCREENSHOT is
// set to a folder.
inline void Screenshot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty())
        return;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png"));
}

inline CScenario::Job MakeJob(const char* doc, const char* owner, DWORD status, DWORD size,
                              DWORD pages, DWORD priority = 1)
{
    CScenario::Job j;
    if (doc != nullptr)
        j.data.Document = doc;
    if (owner != nullptr)
        j.data.UserName = owner;
    j.data.MachineName = "\\\\WS1";
    j.data.Datatype = "RAW";
    j.data.PrintProcessor = "WinPrint";
    j.data.DriverName = "Demo Driver";
    j.data.NotifyName = owner != nullptr ? owner : "";
    j.data.Status = status;
    j.data.Size = size;
    j.data.TotalPages = pages;
    j.data.Priority = priority;
    j.data.Submitted = SYSTEMTIME{2026, 12, 0, 20, 9, 30, 0, 0};
    return j;
}

// A on this computer: five jobs in every kind of state; B: two jobs; C:
// none.
inline CScenario JobScenario()
{
    CScenario sc;
    CScenario::Server local;
    local.bLocal = true;
    CScenario::Printer a = doctest::MakePrinter("A");
    a.jobs = {MakeJob("Quarterly report.pdf", "alice", 0, 120000, 12),
              MakeJob("budget.xls", "Bob", JOB_STATUS_PAUSED, 48000, 3, 7),
              MakeJob("Label sheet", nullptr, JOB_STATUS_PAPEROUT, 900, 1),
              MakeJob("Memo.doc", "carol", JOB_STATUS_PRINTING, 2500, 2),
              MakeJob("poster.ps", "dave", JOB_STATUS_ERROR | JOB_STATUS_PRINTING, 5200000, 1)};
    CScenario::Printer b = doctest::MakePrinter("B");
    b.jobs = {MakeJob("b-one", "alice", JOB_STATUS_PAUSED, 700, 1),
              MakeJob("b-two", "erin", 0, 30, 4)};
    local.printers = {a, b, doctest::MakePrinter("C")};
    sc.m_servers = {local};
    return sc;
}

// A view that counts the codes it gets and drains nothing.
class CHintCounter : public CView, public viewtest::CHintLog
{
public:
    void OnUpdate(CView*, LPARAM lHint, void*) override { hints.push_back(lHint); }
};

// A fresh registry, the demo network as the backend, a document whose
// folder "F" is open and watched, and the filter on "F".
class JobDocFixture : public ::testing::Test, protected viewtest::CViewSession
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_NO_FATAL_FAILURE(StartView(Scenario()));
        frame = std::make_unique<CHeadlessFrame>();
        doc = std::make_unique<CTolvDoc>();
        doc->AddView(&counter);
        frame->SetActiveView(&counter);
        frame->SetActiveDocument(doc.get());
        const std::string path = dir + "/w.ini";
        doctest::Spit(path, "[F]\r\nA\r\nB\r\n");
        ASSERT_TRUE(doc->OpenDocumentFile(path));
        ASSERT_TRUE(WaitFor([&] { return counter.Count(HINT_INIT_FINISHED) >= 1; }));
    }

    void TearDown() override
    {
        if (doc)
            doc->RemoveView(&counter);
        doc.reset();
        frame.reset();
        QCoreApplication::processEvents();
        StopView();
    }

    virtual CScenario Scenario() { return JobScenario(); }

    // The job scenario with one more server of one printer.
    static CScenario WithServer(const char* server, const char* printer)
    {
        CScenario sc = JobScenario();
        CScenario::Server s;
        s.sName = server;
        s.printers = {doctest::MakePrinter(printer)};
        sc.m_servers.push_back(s);
        return sc;
    }

    // Opens a second workspace whose folder G holds A, B and remote.
    void OpenFolderWith(const std::string& remote)
    {
        const std::string path = dir + "/w2.ini";
        doctest::Spit(path, "[G]\r\nA\r\nB\r\n" + remote + "\r\n");
        ASSERT_TRUE(doc->OpenDocumentFile(path));
        ASSERT_TRUE(WaitFor([&] { return counter.Count(HINT_INIT_FINISHED) >= 2; }));
    }

    // The demo network's record of a job of a printer, by document name.
    JobData NetJob(const std::string& printer, const std::string& document)
    {
        std::vector<JobData> jobs;
        net->Jobs(printer, jobs);
        for (const JobData& j : jobs)
            if (j.Document && *j.Document == document)
                return j;
        ADD_FAILURE() << "no job " << document << " on " << printer;
        return {};
    }

    std::unique_ptr<CHeadlessFrame> frame;
    CHintCounter counter;
    std::unique_ptr<CTolvDoc> doc;
};

} // namespace jobtest
