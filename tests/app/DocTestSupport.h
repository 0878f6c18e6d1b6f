// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the document tests: an event loop, a demo network of our
// own, a headless frame, a recording view, answers to the questions.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/FilterChangedHint.h"
#include "app/FolderCollapseQuery.h"
#include "app/TolvDoc.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/Mpr.h"
#include "platform/win32/Registry.h"

namespace doctest {

inline QCoreApplication& App()
{
    static int argc = 1;
    static char arg0[] = "app_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until pred holds; false after limitMs (by default a
// generous minute).
template <class P> bool WaitFor(P pred, qint64 limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Waits for pred without running the event loop (so posted updates stay
// queued); false after a generous minute.
template <class P> bool WaitWithoutEvents(P pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 60000)
            return false;
        QThread::msleep(5);
    }
    return true;
}

inline void Spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline std::string TempDir()
{
    char tmpl[] = "/tmp/presslet-app-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

inline std::string Slurp(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void Spit(const std::string& p, const std::string& data)
{
    std::ofstream f(p, std::ios::binary);
    f << data;
}

using presslet::spooler::JobData;
using presslet::spooler::PrinterData;
using presslet::spooler::demo::CDemoBackend;
using presslet::spooler::demo::CDemoNetwork;
using presslet::spooler::demo::CScenario;

inline CScenario::Printer MakePrinter(const std::string& name, int nJobs = 0)
{
    CScenario::Printer p;
    p.data.PrinterName = name;
    p.data.PortName = "LPT1:";
    p.data.DriverName = "Demo Driver";
    p.data.Comment = "comment of " + name;
    p.data.Priority = 1;
    p.data.Attributes = PRINTER_ATTRIBUTE_QUEUED;
    for (int i = 0; i < nJobs; ++i) {
        CScenario::Job j;
        j.data.Document = name + " document " + std::to_string(i + 1);
        j.data.UserName = "alice";
        j.data.MachineName = "\\\\WS1";
        j.data.TotalPages = 3;
        j.data.Status = JOB_STATUS_PAUSED;
        p.jobs.push_back(j);
    }
    return p;
}

// This computer with A, B, C (B has two jobs); SRV1 with P1, P2; SECURE
// (user "admin", password "s3cret") with S1, S2; DOWN, unreachable, with X;
// SLOW, 150 ms a call, with twelve printers.
inline CScenario TestScenario()
{
    CScenario sc;
    CScenario::Server local;
    local.bLocal = true;
    local.printers = {MakePrinter("A"), MakePrinter("B", 2), MakePrinter("C")};
    CScenario::Server srv1;
    srv1.sName = "SRV1";
    srv1.printers = {MakePrinter("P1", 1), MakePrinter("P2")};
    CScenario::Server secure;
    secure.sName = "SECURE";
    secure.credentials = {{"admin", "s3cret"}};
    secure.printers = {MakePrinter("S1", 1), MakePrinter("S2")};
    CScenario::Server down;
    down.sName = "DOWN";
    down.bReachable = false;
    down.printers = {MakePrinter("X")};
    CScenario::Server slow;
    slow.sName = "SLOW";
    slow.dwLatencyMs = 150;
    for (int i = 0; i < 12; ++i)
        slow.printers.push_back(MakePrinter("L" + std::to_string(10 + i)));
    sc.m_servers = {local, srv1, secure, down, slow};
    return sc;
}

// Answers for every question; remembers what was asked.
class CScriptedPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& text, UINT) override
    {
        std::lock_guard<std::mutex> lock(m);
        messages.push_back(text);
        return answer;
    }
    BOOL AskSaveAsPath(const std::string&, const std::string&, const std::string&,
                       std::string& path) override
    {
        std::lock_guard<std::mutex> lock(m);
        ++nSaveAs;
        if (savePath.empty())
            return FALSE;
        path = savePath;
        return TRUE;
    }
    std::mutex m;
    std::vector<std::string> messages;
    int answer = IDNO;
    int nSaveAs = 0;
    std::string savePath;
};

// Stands in for the application: remembers the filter, and answers the
// credential question with the user and password it was given (counting
// the questions), then connects as the connection store does.
class CTestServices : public IAppServices
{
public:
    BOOL GetErrorTrapping() override { return bTrapping; }
    void StoreCurrentFilter(const std::string& sName, BOOL bIsGroup) override
    {
        sFilter = sName;
        bFilterIsGroup = bIsGroup;
        ++nStored;
    }
    DWORD ConnectResource(const std::string& sResource) override
    {
        std::lock_guard<std::mutex> lock(m);
        asked.push_back(sResource);
        if (user.empty())
            return 1;
        std::vector<char> remote(sResource.begin(), sResource.end());
        remote.push_back('\0');
        NETRESOURCEA nr{};
        nr.dwScope = RESOURCE_GLOBALNET;
        nr.dwType = RESOURCETYPE_ANY;
        nr.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
        nr.dwUsage = RESOURCEUSAGE_CONTAINER;
        nr.lpRemoteName = remote.data();
        return WNetAddConnection2A(&nr, password.c_str(), user.c_str(), 0) == 0 ? 0 : 1;
    }
    BOOL bTrapping = TRUE;
    std::string sFilter = "unset";
    BOOL bFilterIsGroup = -1;
    int nStored = 0;
    std::mutex m;
    std::vector<std::string> asked;
    std::string user, password;
};

// A view that records the codes it gets and drains both queues as the
// folder tree and the job list do.
class CRecView : public CView
{
public:
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        hints.push_back(lHint);
        auto* pDoc = static_cast<CTolvDoc*>(GetDocument());
        if (lHint == HINT_FOLDER_CHANGE) {
            std::unique_ptr<CFilterChangedHint> h(static_cast<CFilterChangedHint*>(pHint));
            folderHints.push_back(*h);
        } else if (lHint == HINT_FILTER_CHANGED) {
            filters.push_back(*static_cast<std::string*>(pHint));
        } else if (lHint == HINT_PRINTER_QUEUE && pDoc != nullptr) {
            CObjectChange<CPrinter> rec;
            while (pDoc->m_printerQueue.Pop(&rec)) {
                printerRecords.push_back({rec.m_dwChange, rec.m_pItem});
                // As the tree does: added and modified printers are read
                // (the sanitizer build catches one read after its end).
                if (rec.m_dwChange == CHANGE_ADDED || rec.m_dwChange == CHANGE_MODIFIED)
                    lastStatus[rec.m_pItem] = rec.m_pItem->GetStatusText();
            }
        } else if (lHint == HINT_JOB_QUEUE && pDoc != nullptr) {
            CObjectChange<CJob> rec;
            while (pDoc->m_jobQueue.Pop(&rec))
                jobRecords.push_back(rec.m_dwChange);
        }
    }
    size_t Count(LPARAM lHint) const
    {
        size_t n = 0;
        for (LPARAM h : hints)
            n += h == lHint;
        return n;
    }
    std::vector<LPARAM> hints;
    std::vector<CFilterChangedHint> folderHints;
    std::vector<std::string> filters;
    std::vector<std::pair<DWORD, CPrinter*>> printerRecords;
    std::map<CPrinter*, std::string> lastStatus;
    std::vector<DWORD> jobRecords;
};

// The folder tree's one answer the document asks for.
class CTreeView : public CRecView, public IFolderCollapseQuery
{
public:
    bool IsFolderCollapsed(const std::string& s) const override { return expanded.count(s) == 0; }
    std::set<std::string> expanded;
};

// Each test gets a fresh registry folder, a demo network as the active
// backend and the scripted prompt.
class DemoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        dir = TempDir();
        setenv("PRESSLET_CONFIG_DIR", dir.c_str(), 1);
        presslet::win32::ResetRegistry();
        net = std::make_shared<CDemoNetwork>();
        ASSERT_EQ(net->Load(TestScenario()), "");
        presslet::spooler::ResetActiveBackend();
        ASSERT_TRUE(presslet::spooler::SetActiveBackend(std::make_unique<CDemoBackend>(net)));
        oldPrompt = AfxSetUserPrompt(&prompt);
    }

    void TearDown() override
    {
        AfxSetUserPrompt(oldPrompt);
        presslet::spooler::ResetActiveBackend();
        net.reset();
    }

    std::string dir;
    std::shared_ptr<CDemoNetwork> net;
    CScriptedPrompt prompt;
    IUserPrompt* oldPrompt = nullptr;
};

// ... and a frame and a document besides.
class DocFixture : public DemoFixture
{
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        if (HasFatalFailure())
            return;
        oldServices = SetAppServices(&services);
        frame = std::make_unique<CHeadlessFrame>();
        NewDoc();
    }

    void NewDoc()
    {
        doc = std::make_unique<CTolvDoc>();
        doc->AddView(&view);
        frame->SetActiveView(&view);
        frame->SetActiveDocument(doc.get());
    }

    void TearDown() override
    {
        if (doc)
            doc->RemoveView(&view);
        doc.reset();
        frame.reset();
        // Posted events of the frame die with it; let nothing linger.
        QCoreApplication::processEvents();
        SetAppServices(oldServices);
        DemoFixture::TearDown();
    }

    // Writes a group file and opens it; DelayedInit is then queued.
    std::string OpenFile(const std::string& text, const std::string& name = "w.ini")
    {
        const std::string path = dir + "/" + name;
        Spit(path, text);
        EXPECT_TRUE(doc->OpenDocumentFile(path));
        return path;
    }

    bool WaitInitFinished(size_t n = 1)
    {
        return WaitFor([&] { return view.Count(HINT_INIT_FINISHED) >= n; });
    }

    CTestServices services;
    IAppServices* oldServices = nullptr;
    std::unique_ptr<CHeadlessFrame> frame;
    CTreeView view;
    std::unique_ptr<CTolvDoc> doc;
};

} // namespace doctest
