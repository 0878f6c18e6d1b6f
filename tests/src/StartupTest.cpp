// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/TolvApp.h"
#include "platform/framework/DocTemplate.h"
#include "tests/app/DocTestSupport.h"

using namespace doctest;

namespace {

// A frame with one recording view, as the window and the monitor make theirs.
class CTestFrame : public CHeadlessFrame
{
public:
    explicit CTestFrame(CDocument& doc)
    {
        // The view joins the document while the frame is being made, so it is there to record the
        // hint that the document was loaded.
        doc.AddView(&view);
        SetActiveView(&view);
    }
    // Only counts the calls, so that the tests can tell a first opening from a later one that
    // reuses the frame.
    void ActivateFrame() override { ++nActivated; }
    CRecView view;
    int nActivated = 0;
};

// Starts applications with a frame the tests can look into, and reads and writes the LastDoc
// setting from outside the application under test.
class StartupFixture : public DemoFixture
{
protected:
    // Starts an application the way the program does; the frame it made is
    // in pFrame.
    std::unique_ptr<CTolvApp> Start(const std::string& sFile, bool bRemember, BOOL* pbOk)
    {
        auto app = std::make_unique<CTolvApp>();
        // Must be set before InitInstance, which makes the frame through it. The raw pointer is
        // taken before the move hands the frame over, so pFrame owns nothing and is valid only as
        // long as that frame lives.
        app->m_makeFrame = [this](CDocument& doc) {
            auto frame = std::make_unique<CTestFrame>(doc);
            pFrame = frame.get();
            return std::unique_ptr<CFrameWnd>(std::move(frame));
        };
        app->m_bRememberDocument = bRemember;
        // An empty name leaves the command line at its defaults, which lets LastDoc or a new
        // workspace decide.
        if (!sFile.empty()) {
            app->m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
            app->m_cmdInfo.m_strFileName = sFile;
        }
        *pbOk = app->InitInstance();
        // The application is returned even when InitInstance failed, so that callers can check
        // what is left of it; success is told by pbOk alone.
        return app;
    }

    static std::string LastDoc()
    {
        CWinApp reader("Presslet");
        reader.SetRegistryKey("Vellomar Software");
        return reader.GetProfileString("Settings", "LastDoc", "<none>");
    }

    static void SetLastDoc(const std::string& path)
    {
        CWinApp writer("Presslet");
        writer.SetRegistryKey("Vellomar Software");
        writer.WriteProfileString("Settings", "LastDoc", path.c_str());
    }

    CTestFrame* pFrame = nullptr;
};

// Gives null both when there is no document and when it is of another type.
CTolvDoc* Doc(CTolvApp& app)
{
    return dynamic_cast<CTolvDoc*>(app.GetDocument());
}

} // namespace

TEST_F(StartupFixture, WhichWorkspaceTheStartOpens)
{
    const std::string last = dir + "/last.ini";
    const std::string named = dir + "/named.ini";
    Spit(last, "[Last]\r\nA\r\n");
    Spit(named, "[Named]\r\nB\r\n");
    struct Case {
        const char* what;
        std::string sLastDoc;
        std::string sFile;
        bool bRemember;
        std::string sFolder;
        std::string sPath;
    } cases[] = {
        {"no LastDoc: a new workspace", "", "", true, "Local Printers", ""},
        {"LastDoc is opened", last, "", true, "Last", last},
        {"the command line wins over LastDoc", last, named, true, "Named", named},
        {"the monitor ignores LastDoc", last, "", false, "Local Printers", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since ending an application that remembers its document
        // changes the setting: the third case leaves named.ini there, but the fourth needs
        // last.ini.
        SetLastDoc(c.sLastDoc);
        BOOL bOk = FALSE;
        auto app = Start(c.sFile, c.bRemember, &bOk);
        ASSERT_TRUE(bOk);
        CTolvDoc* pDoc = Doc(*app);
        ASSERT_NE(pDoc, nullptr);
        ASSERT_NE(pFrame, nullptr);
        EXPECT_EQ(pFrame->GetActiveDocument(), pDoc);
        EXPECT_EQ(pFrame->nActivated, 1);
        // The document's updates reach the frame's view; a new workspace
        // is filled on a worker, so the folders are looked at after it.
        EXPECT_TRUE(WaitFor([&] { return pFrame->view.Count(HINT_DOCUMENT_LOADED) == 1; }));
        EXPECT_EQ(pDoc->GetGroups().count(c.sFolder), 1u);
        EXPECT_EQ(pDoc->GetPathName(), c.sPath);
        // Marks the workspace as unchanged, so that ending the application has nothing to save or
        // ask about.
        pDoc->SetModifiedFlag(FALSE);
        app->ExitInstance();
        EXPECT_EQ(app->GetDocument(), nullptr);
    }
}

TEST_F(StartupFixture, TheEndRecordsTheWorkspaceOnlyWhenTheStartReadIt)
{
    const std::string named = dir + "/named.ini";
    Spit(named, "[Named]\r\nB\r\n");
    for (bool bRemember : {true, false}) {
        SCOPED_TRACE(bRemember ? "window" : "monitor");
        // A marker that is no real path: if it is still there afterwards, the run did not write
        // the setting.
        SetLastDoc("before");
        BOOL bOk = FALSE;
        auto app = Start(named, bRemember, &bOk);
        ASSERT_TRUE(bOk);
        Doc(*app)->SetModifiedFlag(FALSE);
        app->ExitInstance();
        EXPECT_EQ(LastDoc(), bRemember ? named : std::string("before"));
    }
}

// A failed start must leave no document and no main window, and show one message. With bRemember
// it also empties LastDoc, even if another file failed: in the second case "before" becomes "".
// Without it the setting stays.
TEST_F(StartupFixture, AWorkspaceThatCannotBeOpenedFailsTheStartAndLeavesNothing)
{
    const std::string missing = dir + "/moved-away.ini";
    struct Case {
        const char* what;
        std::string sLastDoc;
        std::string sFile;
        bool bRemember;
        std::string sLastDocAfter;
    } cases[] = {
        {"LastDoc names a file that is gone", missing, "", true, ""},
        {"the command line names a file that is gone", "before", missing, true, ""},
        {"the monitor leaves LastDoc alone", "before", missing, false, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastDoc(c.sLastDoc);
        // The prompt belongs to the fixture and gathers messages over all cases, while each case
        // expects exactly one.
        prompt.messages.clear();
        // Starts as TRUE, so the check below passes only if InitInstance really reported a
        // failure.
        BOOL bOk = TRUE;
        auto app = Start(c.sFile, c.bRemember, &bOk);
        EXPECT_FALSE(bOk);
        EXPECT_EQ(app->GetDocument(), nullptr);
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << "the frame went with the document";
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0],
                  "Failed to open document.\n" + missing + "\nThe file does not exist.");
        app->ExitInstance();
        // The failed application is destroyed before the next one is started below.
        app.reset();
        EXPECT_EQ(LastDoc(), c.sLastDocAfter);

        // The start after a failed one is not stopped by the same file.
        if (c.sLastDocAfter.empty()) {
            bOk = FALSE;
            auto next = Start("", true, &bOk);
            ASSERT_TRUE(bOk);
            CTolvDoc* pDoc = Doc(*next);
            ASSERT_NE(pDoc, nullptr);
            EXPECT_TRUE(WaitFor([&] { return pFrame->view.Count(HINT_DOCUMENT_LOADED) == 1; }));
            EXPECT_EQ(pDoc->GetGroups().count("Local Printers"), 1u);
            EXPECT_EQ(pDoc->GetPathName(), "");
            pDoc->SetModifiedFlag(FALSE);
            next->ExitInstance();
        }
    }
}

// Opening another file goes through the document template and must load it into the document that
// is already there, so pointers to the document and its frame stay valid.
TEST_F(StartupFixture, LaterOpeningsReuseTheDocumentAndItsFrame)
{
    BOOL bOk = FALSE;
    auto app = Start("", true, &bOk);
    ASSERT_TRUE(bOk);
    CTolvDoc* pFirst = Doc(*app);
    CTestFrame* pFirstFrame = pFrame;
    const std::string next = dir + "/next.ini";
    Spit(next, "[Next]\r\nC\r\n");
    pFirst->SetModifiedFlag(FALSE);
    ASSERT_EQ(app->GetDocTemplate()->OpenDocumentFile(next), pFirst);
    // Start's factory sets pFrame each time it runs, so an unchanged pointer shows that no second
    // frame was made.
    EXPECT_EQ(pFrame, pFirstFrame);
    EXPECT_EQ(pFirst->GetGroups().count("Next"), 1u);
    EXPECT_EQ(pFirstFrame->nActivated, 1);
    // A failed later opening keeps the document and the frame.
    EXPECT_EQ(app->GetDocTemplate()->OpenDocumentFile(dir + "/missing.ini"), nullptr);
    // The null result reports only the failed opening; the application still holds the earlier
    // document.
    EXPECT_EQ(app->GetDocument(), pFirst);
    EXPECT_EQ(AfxGetMainWnd(), pFirstFrame);
    pFirst->SetModifiedFlag(FALSE);
    app->ExitInstance();
}
