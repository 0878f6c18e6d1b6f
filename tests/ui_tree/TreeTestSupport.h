// SPDX-License-Identifier: Apache-2.0
// The folder tree's fixture: a demo network with printers in every state, a
// headless frame, a workspace document with three folders, and the tree
// view over it, shown on the offscreen screen.
#pragma once

#include <QAbstractItemModelTester>
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "settings/UISettings.h"
#include "tests/app/DocTestSupport.h"
#include "tests/support/ViewTestSupport.h"
#include "ui/tree/WatchTreeView.h"

namespace treetest {

using doctest::CDemoBackend;
using doctest::CDemoNetwork;
using doctest::CScenario;
using doctest::MakePrinter;

// Records the hints it is given, then acts on them as the tree does.
class CRecordingTreeView : public CWatchTreeView, public viewtest::CHintLog
{
public:
    using CWatchTreeView::CWatchTreeView;
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override
    {
        hints.push_back(lHint);
        CWatchTreeView::OnUpdate(pSender, lHint, pHint);
    }
};

// This computer: A plain; Zeta shared and the default; alpha paused; Beta
// out of paper with 3 jobs; Gamma low on toner with 30 jobs. SRV1: P1 with
// one job, P2 paused, Laser offline. DOWN (unreachable): X.
inline CScenario TreeScenario()
{
    auto with = [](const std::string& name, int nJobs, DWORD dwStatus, DWORD dwAttr = 0) {
        CScenario::Printer p = MakePrinter(name, nJobs);
        p.data.Status = dwStatus;
        p.data.Attributes |= dwAttr;
        if (dwAttr & PRINTER_ATTRIBUTE_SHARED)
            p.data.ShareName = name + "-share";
        return p;
    };
    CScenario sc;
    CScenario::Server local;
    local.bLocal = true;
    local.printers = {with("A", 0, 0), with("Zeta", 0, 0, PRINTER_ATTRIBUTE_SHARED),
                      with("alpha", 1, PRINTER_STATUS_PAUSED),
                      with("Beta", 3, PRINTER_STATUS_PAPER_OUT),
                      with("Gamma", 30, PRINTER_STATUS_TONER_LOW)};
    local.printers[1].bDefault = true;
    CScenario::Server srv1;
    srv1.sName = "SRV1";
    srv1.printers = {with("P1", 1, 0), with("P2", 0, PRINTER_STATUS_PAUSED),
                     with("Laser", 2, PRINTER_STATUS_OFFLINE)};
    CScenario::Server down;
    down.sName = "DOWN";
    down.bReachable = false;
    down.printers = {MakePrinter("X")};
    sc.m_servers = {local, srv1, down};
    return sc;
}

constexpr const char* kWorkspace =
    "[Office]\r\nA\r\nZeta\r\nalpha\r\nBeta\r\n\\\\SRV1\\P1\r\n"
    "[Lab]\r\nA\r\n\\\\SRV1\\Laser\r\n\\\\SRV1\\P2\r\n\\\\DOWN\\X\r\n"
    "[Floor 2]\r\nGamma\r\n\\\\SRV1\\P1\r\n";

class TreeFixture : public ::testing::Test, protected viewtest::CViewSession
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartView(TreeScenario()));
        frame = std::make_unique<CHeadlessFrame>();
        settings = std::make_unique<CTolvUISettings>();
        NewView();
    }

    void TearDown() override
    {
        DeleteView();
        if (doc)
            doc.reset();
        frame.reset();
        QCoreApplication::processEvents();
        settings.reset();
        StopView();
    }

    void NewView()
    {
        if (!doc) {
            doc = std::make_unique<CTolvDoc>();
            frame->SetActiveDocument(doc.get());
        }
        view = std::make_unique<CRecordingTreeView>(nullptr, settings.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            &view->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        doc->AddView(view.get());
        view->resize(520, 420);
        view->show();
    }

    void DeleteView()
    {
        tester.reset();
        view.reset();
    }

    // Opens the workspace and waits until every printer has been opened.
    void OpenWorkspace(const std::string& text = kWorkspace)
    {
        const std::string path = dir + "/w.ini";
        doctest::Spit(path, text);
        ASSERT_TRUE(doc->OpenDocumentFile(path));
        ASSERT_TRUE(doctest::WaitFor([&] { return view->Count(HINT_INIT_FINISHED) >= 1; }));
        QCoreApplication::processEvents();
    }

    HWATCHITEM Folder(const std::string& name)
    {
        auto it = view->m_mapFolderItems.find(name);
        return it == view->m_mapFolderItems.end() ? nullptr : it->second;
    }
    HWATCHITEM Item(const std::string& folder, const std::string& printer)
    {
        auto f = view->m_mapFolderPrinters.find(Folder(folder));
        if (f == view->m_mapFolderPrinters.end())
            return nullptr;
        auto it = f->second.find(printer);
        return it == f->second.end() ? nullptr : it->second;
    }
    // The printer names under a folder, in display order.
    std::vector<std::string> Order(const std::string& folder)
    {
        std::vector<std::string> names;
        if (HWATCHITEM f = Folder(folder))
            for (const auto& c : f->m_children)
                names.push_back(c->m_data.pPrinter->m_sName);
        return names;
    }
    std::string Cell(HWATCHITEM h, int col)
    {
        return view->GetModel().data(view->GetModel().IndexOf(h, col)).toString().toStdString();
    }

    std::unique_ptr<CHeadlessFrame> frame;
    std::unique_ptr<CTolvUISettings> settings;
    std::unique_ptr<CTolvDoc> doc;
    std::unique_ptr<CRecordingTreeView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace treetest
