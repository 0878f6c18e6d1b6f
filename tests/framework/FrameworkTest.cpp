// SPDX-License-Identifier: Apache-2.0
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/framework/Archive.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileIO.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

namespace {

// Made on the first call and kept until the process ends, so the tests share one application. argc
// and argv are static because Qt refers to them for as long as the application lives. The thread
// of the first call becomes the GUI thread.
QCoreApplication& App()
{
    static int argc = 1;
    static char arg0[] = "framework_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until pred holds or a generous limit passes.
template <class P> bool WaitFor(P pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 30000)
            return false;
        // Handles events for at most 20 ms a turn, then tests pred again. An empty queue returns
        // at once, so the loop polls and does not sleep.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Takes its own copy of the data for the archive to work on, and collects lines until ReadString
// says there are no more.
std::vector<std::string> Lines(std::string data)
{
    CArchive ar(CArchive::load, data);
    std::vector<std::string> out;
    std::string line;
    while (ar.ReadString(line))
        out.push_back(line);
    return out;
}

} // namespace

// The rule behind the table: "\n" ends a line and takes one "\r" directly before it along, so
// "a\r\r\n" gives "a\r". Text after the last line end still counts as a line, but a final line end
// does not add an empty one.
TEST(Archive, ReadsLinesAsTheFrameworkDoes)
{
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf only", "a\nb\n", {"a", "b"}},
        {"last line without end", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        {"lone cr stays", "a\rb\r\n", {"a\rb"}},
        {"cr cr lf drops one", "a\r\r\n", {"a\r"}},
        {"spaces kept", "  a  \r\n", {"  a  "}},
        {"trailing cr without lf stays", "a\r", {"a\r"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.data), c.lines) << c.name;
}

TEST(Archive, StoringAppendsAndLoadingIgnoresWrites)
{
    std::string out;
    {
        // The archive lives in an inner scope, so the string is compared after the archive has
        // gone and anything it might hold back has been written. Reading from a storing archive
        // gives false.
        CArchive ar(CArchive::store, out);
        EXPECT_TRUE(ar.IsStoring());
        ar.WriteString("[x]\r\n");
        ar.WriteString(std::string("p\r\n"));
        std::string line;
        EXPECT_FALSE(ar.ReadString(line));
    }
    EXPECT_EQ(out, "[x]\r\np\r\n");
}

namespace {

struct Call {
    CView* view;
    CView* sender;
    LPARAM hint;
    void* obj;
};

// Several views can share one log, which then shows the order of calls across views and not just
// within one.
class CRecView : public CView
{
public:
    explicit CRecView(std::vector<Call>* log) : m_log(log) {}
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override
    {
        // Logged before the hook runs, so the call is on record even if the hook changes the
        // document's list of views.
        m_log->push_back({this, pSender, lHint, pHint});
        if (m_onUpdate)
            m_onUpdate();
        m_threads.push_back(QThread::currentThread());
    }
    std::vector<Call>* m_log;
    std::function<void()> m_onUpdate;
    std::vector<QThread*> m_threads;
};

} // namespace

TEST(Document, UpdateAllViewsSkipsTheSenderInOrder)
{
    CDocument doc;
    std::vector<Call> log;
    CRecView a(&log), b(&log), c(&log);
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);
    int obj = 0;
    // The sender sits in the middle, so skipping it must not end the round: a and c are called, in
    // the order they were added.
    doc.UpdateAllViews(&b, 7, &obj);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].view, &a);
    EXPECT_EQ(log[1].view, &c);
    EXPECT_EQ(log[0].sender, &b);
    EXPECT_EQ(log[1].hint, 7);
    EXPECT_EQ(log[1].obj, &obj);
}

TEST(Document, ViewThatLeavesDuringAnUpdateIsNotCalled)
{
    CDocument doc;
    std::vector<Call> log;
    CRecView a(&log), b(&log);
    doc.AddView(&a);
    doc.AddView(&b);
    // The first view removes the second while the document is still going through its views. The
    // round has to notice this and must not call b from a list taken beforehand.
    a.m_onUpdate = [&] { doc.RemoveView(&b); };
    doc.UpdateAllViews(nullptr, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(b.GetDocument(), nullptr);
}

TEST(Document, ViewLeavesItsDocumentWhenDestroyed)
{
    CDocument doc;
    std::vector<Call> log;
    {
        CRecView a(&log);
        doc.AddView(&a);
        EXPECT_EQ(doc.GetViews().size(), 1u);
    }
    EXPECT_TRUE(doc.GetViews().empty());
    // Were the destroyed view still listed, this update would call through a dangling pointer.
    doc.UpdateAllViews(nullptr, 1);
    EXPECT_TRUE(log.empty());
}

namespace {

// A command target that writes its name into a shared trace when it handles a command. The view,
// document, frame and application below each hold one, so the trace tells who answered.
class CTarget : public CCmdTarget
{
public:
    explicit CTarget(std::string name, std::vector<std::string>* trace)
        : m_name(std::move(name)), m_trace(trace)
    {
    }
    // With withUpdate the target also gets an update handler, which sets the check mark and traces
    // "doc update" for a target named "doc". Without it an empty UpdateHandler is registered, the
    // case where the framework itself must decide whether the command is enabled.
    void Handle(UINT id, bool withUpdate)
    {
        OnCommand(
            id, [this] { m_trace->push_back(m_name); },
            withUpdate ? UpdateHandler([this](CCmdUI* ui) {
                m_trace->push_back(m_name + " update");
                ui->SetCheck(1);
            })
                       : UpdateHandler());
    }
    std::string m_name;
    std::vector<std::string>* m_trace;
};

class CTargetView : public CView
{
public:
    explicit CTargetView(std::vector<std::string>* trace) : m_t("view", trace), m_trace(trace) {}
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override { return m_t.OnCmdMsg(nID, pCmdUI); }
    CTarget m_t;
    std::vector<std::string>* m_trace;
};

class CTargetDoc : public CDocument
{
public:
    explicit CTargetDoc(std::vector<std::string>* trace) : m_t("doc", trace) {}
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override { return m_t.OnCmdMsg(nID, pCmdUI); }
    CTarget m_t;
};

// OnCmdMsg asks the frame's own target and nobody else, so the walk over view, document and
// application has to come from RunCommand and UpdateCommand, which the tests call.
class CTargetFrame : public CHeadlessFrame
{
public:
    explicit CTargetFrame(std::vector<std::string>* trace) : m_t("frame", trace) {}
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override { return m_t.OnCmdMsg(nID, pCmdUI); }
    CTarget m_t;
};

class CTargetApp : public CWinApp
{
public:
    explicit CTargetApp(std::vector<std::string>* trace) : CWinApp("Test"), m_t("app", trace) {}
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override { return m_t.OnCmdMsg(nID, pCmdUI); }
    CTarget m_t;
};

} // namespace

TEST(CommandRouting, ActiveViewThenDocumentThenFrameThenApplication)
{
    App();
    std::vector<std::string> trace;
    CTargetApp app(&trace);
    CTargetFrame frame(&trace);
    CTargetDoc doc(&trace);
    CTargetView view(&trace);
    doc.AddView(&view);
    // The frame is given just the view; it finds the document through it, which is why the view
    // joins the document first. The application is not handed over at all: constructing it is
    // enough.
    frame.SetActiveView(&view);

    // 1 everywhere; 2 not in the view; 3 only frame and application; 4 only
    // application; 5 nowhere.
    view.m_t.Handle(1, false);
    for (UINT id : {1u, 2u})
        doc.m_t.Handle(id, false);
    for (UINT id : {1u, 2u, 3u})
        frame.m_t.Handle(id, false);
    for (UINT id : {1u, 2u, 3u, 4u})
        app.m_t.Handle(id, false);

    // Command n is first handled at place n of the chain, so id 3 must give expected[2], "frame".
    // The trace size of 1 proves that the first handler ends the walk, though later targets handle
    // the id as well.
    const char* expected[] = {"view", "doc", "frame", "app"};
    for (UINT id = 1; id <= 4; ++id) {
        trace.clear();
        EXPECT_TRUE(frame.RunCommand(id));
        ASSERT_EQ(trace.size(), 1u) << id;
        EXPECT_EQ(trace[0], expected[id - 1]);
    }
    trace.clear();
    EXPECT_FALSE(frame.RunCommand(5));
    EXPECT_TRUE(trace.empty());
}

TEST(CommandRouting, UpdateEnablesHandledCommandsAndDisablesOthers)
{
    App();
    std::vector<std::string> trace;
    CTargetFrame frame(&trace);
    CTargetDoc doc(&trace);
    frame.SetActiveDocument(&doc);
    doc.m_t.Handle(10, false);
    doc.m_t.Handle(11, true);

    // Starts disabled, so being enabled afterwards must come from the routing: having a command
    // handler is enough, even with no update handler.
    CCmdUI runOnly(10, FALSE, 0);
    frame.UpdateCommand(10, &runOnly);
    EXPECT_TRUE(runOnly.m_bEnabled);

    CCmdUI withUpdate(11, FALSE, 0);
    frame.UpdateCommand(11, &withUpdate);
    EXPECT_EQ(withUpdate.m_nCheck, 1);
    // One entry means that asking for the state ran the update handler and not the command itself.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0], "doc update");

    // Starts enabled and checked, the opposite of the first case, so that both the disabling and
    // the untouched check mark can be seen.
    CCmdUI none(12, TRUE, 1);
    frame.UpdateCommand(12, &none);
    EXPECT_FALSE(none.m_bEnabled);
    EXPECT_EQ(none.m_nCheck, 1) << "the check mark is left as it was";
}

TEST(PostedUpdate, FromAnyThreadArrivesOnTheGuiThreadInOrder)
{
    App();
    CHeadlessFrame frame;
    // Constructing a frame makes it the main window, the target of the posted messages below.
    ASSERT_EQ(AfxGetMainWnd(), &frame);
    CDocument doc;
    std::vector<Call> log;
    CRecView view(&log);
    doc.AddView(&view);
    frame.SetActiveView(&view);

    int obj = 0;
    // WPARAM arrives as the hint and LPARAM as the object pointer. Posting does not copy what the
    // pointer refers to, so obj has to outlive the delivery.
    std::thread worker([&] {
        for (int i = 1; i <= 50; ++i)
            EXPECT_TRUE(AfxPostMainWndMessage(WM_POSTED_UPDATE, static_cast<WPARAM>(i),
                                              reinterpret_cast<LPARAM>(&obj)));
    });
    // The GUI thread is blocked here until the worker has posted its 50 messages; they can be
    // delivered once WaitFor runs the event loop. This keeps the log free of access from two
    // threads.
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return log.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(log[i].hint, i + 1);
        EXPECT_EQ(log[i].obj, &obj);
        EXPECT_EQ(log[i].sender, nullptr);
        EXPECT_EQ(view.m_threads[i], App().thread());
    }
}

TEST(PostedUpdate, NothingIsPostedWithoutAMainFrame)
{
    App();
    {
        // The frame ends with this scope and must withdraw as main window, or the post below would
        // go to a destroyed object.
        CHeadlessFrame frame;
    }
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_FALSE(AfxPostMainWndMessage(WM_POSTED_UPDATE, 1, 0));
}

TEST(PostedUpdate, StatusTextFromAWorkerIsShownOnTheGuiThread)
{
    App();
    CHeadlessFrame frame;
    std::thread worker([] { AfxSetMainWndMessageText("Initializing Printer: P1"); });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return frame.GetMessageText() == "Initializing Printer: P1"; }));
}

// The progress takes the texts' road: a worker's counts arrive on the GUI
// thread in the order they were set, between the texts set around them.
TEST(PostedUpdate, ProgressFromAWorkerArrivesInOrderWithTheTexts)
{
    App();
    // Notes each text and each progress count in one list, so their order relative to each other
    // can be checked. The base class is called first, since GetProgress is asked for the stored
    // counts later.
    struct CLogFrame : CHeadlessFrame {
        std::vector<std::string> log;
        std::vector<std::thread::id> threads;
        void OnSetMessageText(const std::string& text) override
        {
            CHeadlessFrame::OnSetMessageText(text);
            log.push_back(text);
            threads.push_back(std::this_thread::get_id());
        }
        void OnSetProgress(UINT nDone, UINT nTotal) override
        {
            CHeadlessFrame::OnSetProgress(nDone, nTotal);
            log.push_back(std::to_string(nDone) + "/" + std::to_string(nTotal));
            threads.push_back(std::this_thread::get_id());
        }
    } frame;
    // Three rounds of text and count, then the closing 0/0 and "Ready", make the 8 entries waited
    // for below.
    std::thread worker([] {
        for (UINT i = 0; i < 3; ++i) {
            AfxSetMainWndMessageText("P" + std::to_string(i));
            AfxSetMainWndProgress(i, 3);
        }
        AfxSetMainWndProgress(0, 0);
        AfxSetMainWndMessageText("Ready");
    });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return frame.log.size() == 8; }));
    EXPECT_EQ(frame.log,
              (std::vector<std::string>{"P0", "0/3", "P1", "1/3", "P2", "2/3", "0/0", "Ready"}));
    for (std::thread::id id : frame.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // Both start at 1, so the zeros must have been written by GetProgress.
    UINT nDone = 1, nTotal = 1;
    frame.GetProgress(nDone, nTotal);
    EXPECT_EQ(nDone, 0u);
    EXPECT_EQ(nTotal, 0u);

    // On the GUI thread it is shown at once.
    AfxSetMainWndProgress(5, 9);
    // Read with no turn of the event loop in between; a queued count would still be pending and
    // give 0 and 0.
    frame.GetProgress(nDone, nTotal);
    EXPECT_EQ(nDone, 5u);
    EXPECT_EQ(nTotal, 9u);
}

TEST(PostedUpdate, PostedCommandRunsThroughTheRouter)
{
    App();
    std::vector<std::string> trace;
    CTargetFrame frame(&trace);
    CTargetDoc doc(&trace);
    frame.SetActiveDocument(&doc);
    doc.m_t.Handle(32878, false);
    // For WM_COMMAND the WPARAM is the command id. The frame has no handler for it, so the trace
    // shows that a posted command goes on to the active document.
    std::thread worker([] { AfxPostMainWndMessage(WM_COMMAND, 32878, 0); });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return trace.size() == 1; }));
    EXPECT_EQ(trace[0], "doc");
}

namespace {

// Stands in for the user: it answers with preset values and records what was asked, so a test can
// check both the wording and the number of questions.
class CScriptedPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& text, UINT) override
    {
        m_messages.push_back(text);
        return m_answer;
    }
    BOOL AskSaveAsPath(const std::string& defaultName, const std::string&, const std::string& ext,
                       std::string& path) override
    {
        m_saveAsAsked.push_back(defaultName + ext);
        // An empty m_savePath plays the user who cancels the Save As dialog; path is then left
        // alone.
        if (m_savePath.empty())
            return FALSE;
        path = m_savePath;
        return TRUE;
    }
    std::vector<std::string> m_messages;
    std::vector<std::string> m_saveAsAsked;
    std::string m_savePath;
    int m_answer = IDOK;
};

// Installs a prompt and puts the former one back at the end of the scope. Declare the prompt
// before its guard: locals are destroyed in reverse order, so the prompt is still alive while it
// is installed.
struct PromptGuard {
    explicit PromptGuard(IUserPrompt* p) : old(AfxSetUserPrompt(p)) {}
    ~PromptGuard() { AfxSetUserPrompt(old); }
    IUserPrompt* old;
};

// A document whose contents are its lines.
class CLinesDoc : public CDocument
{
public:
    // Seven fields split by line ends, in the manner of an MFC document string. The tests depend
    // on "DefaultGroups" in the save question and on ".txt" as the extension for Save As.
    CLinesDoc() { SetDocString("Presslet\nDefaultGroups\nPresslet\nLines (*.txt)\n.txt\nX\nY"); }
    void DeleteContents() override { m_lines.clear(); }
    // Loading appends to m_lines and does not clear it, so a document that is opened over old
    // contents depends on DeleteContents having run before.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            for (const auto& l : m_lines)
                ar.WriteString(l + "\r\n");
        } else {
            std::string l;
            while (ar.ReadString(l))
                m_lines.push_back(l);
        }
    }
    BOOL AcceptFileContents(const std::string& data) override
    {
        // Looks for "ok" at position 0 only: "ok\r\nline\r\n" is accepted, while "not ours\n" and
        // an empty file are refused.
        return data.rfind("ok", 0) == 0 ? TRUE : FALSE;
    }
    std::vector<std::string> m_lines;
};

std::string TempDir()
{
    // A writable array, because mkdtemp replaces the six X in place.
    char tmpl[] = "/tmp/presslet-fw-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

// Binary mode keeps "\r\n" as it is, so tests can compare exact bytes. A file that cannot be
// opened reads as an empty string.
std::string Slurp(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Replaces what the file held. The stream closes on return, so the data can be read back at once.
void Spit(const std::string& p, const std::string& data)
{
    std::ofstream f(p, std::ios::binary);
    f << data;
}

} // namespace

TEST(DocumentFiles, RefusedOrMissingFileLeavesTheDocumentAsItWas)
{
    CScriptedPrompt prompt;
    PromptGuard guard(&prompt);
    const std::string dir = TempDir();
    CLinesDoc doc;
    // The document starts with a line and the modified flag set, so a failed open that cleared
    // either one would show.
    doc.m_lines = {"keep"};
    doc.SetModifiedFlag(TRUE);
    Spit(dir + "/bad.txt", "not ours\n");

    // AcceptFileContents refuses this file for its contents, which must happen before
    // DeleteContents runs. OnOpenDocument does not ask about the unsaved changes, so the prompt
    // holds just the two failure messages.
    EXPECT_FALSE(doc.OnOpenDocument((dir + "/bad.txt").c_str()));
    EXPECT_FALSE(doc.OnOpenDocument((dir + "/missing.txt").c_str()));
    EXPECT_EQ(doc.m_lines, std::vector<std::string>{"keep"});
    EXPECT_TRUE(doc.IsModified());
    // Each message names the file and says why.
    const std::vector<std::string> said = {
        "Failed to open document.\n" + dir +
            "/bad.txt\nThe file is not in a format this "
            "program reads.",
        "Failed to open document.\n" + dir + "/missing.txt\nThe file does not exist.",
    };
    EXPECT_EQ(prompt.m_messages, said);

    // What is not a regular file is refused with its reason and never read:
    // reading a pipe would wait for a writer that never comes.
    const std::string fifo = dir + "/pipe.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& odd : {dir, fifo, std::string("/dev/null")}) {
        // Emptied for each path, so that the size of 1 below means one message for this path and
        // none left from the last.
        prompt.m_messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(odd.c_str())) << odd;
        ASSERT_EQ(prompt.m_messages.size(), 1u) << odd;
        EXPECT_EQ(prompt.m_messages[0],
                  "Failed to open document.\n" + odd + "\nIt is not a regular file.");
    }
    EXPECT_EQ(doc.m_lines, std::vector<std::string>{"keep"});
    std::string data;
    // The reader itself refuses the pipe, so a caller that does not go through a document is kept
    // from blocking as well.
    EXPECT_EQ(presslet::framework::ReadWholeFile(fifo, data), ERROR_BAD_FILE_TYPE);

    Spit(dir + "/good.txt", "ok\r\nline\r\n");
    // OpenDocumentFile, unlike OnOpenDocument above, asks about unsaved changes. Cancel gives up
    // the open and keeps "keep"; No drops the changes and loads the file.
    prompt.m_answer = IDCANCEL;
    EXPECT_FALSE(doc.OpenDocumentFile(dir + "/good.txt")) << "the modified document asks first";
    EXPECT_EQ(prompt.m_messages.back(), "Save changes to DefaultGroups?");
    EXPECT_EQ(doc.m_lines, std::vector<std::string>{"keep"});
    prompt.m_answer = IDNO;
    EXPECT_TRUE(doc.OpenDocumentFile(dir + "/good.txt"));
    EXPECT_EQ(doc.m_lines, (std::vector<std::string>{"ok", "line"}));
    EXPECT_EQ(doc.GetPathName(), dir + "/good.txt");
    EXPECT_FALSE(doc.IsModified());
}

TEST(DocumentFiles, SaveAsAsksForANameAndAddsTheExtension)
{
    CScriptedPrompt prompt;
    PromptGuard guard(&prompt);
    const std::string dir = TempDir();
    CLinesDoc doc;
    doc.m_lines = {"a", "b"};
    doc.SetTitle("DefaultGroups");
    doc.SetModifiedFlag(TRUE);

    // The document has no path yet, so saving turns into Save As, and the empty m_savePath cancels
    // it. The changes then still count as unsaved.
    EXPECT_FALSE(doc.DoFileSave()) << "cancelled Save As";
    EXPECT_TRUE(doc.IsModified());
    prompt.m_savePath = dir + "/work";
    EXPECT_TRUE(doc.DoFileSave());
    // One question for the cancelled try and one for the second. The chosen "work" had no
    // extension and was saved as "work.txt".
    ASSERT_EQ(prompt.m_saveAsAsked.size(), 2u);
    EXPECT_EQ(prompt.m_saveAsAsked[0], "DefaultGroups.txt");
    EXPECT_EQ(doc.GetPathName(), dir + "/work.txt");
    EXPECT_EQ(Slurp(dir + "/work.txt"), "a\r\nb\r\n");
    EXPECT_FALSE(doc.IsModified());
}

TEST(DocumentFiles, InterruptedSaveLeavesTheOldFileWhole)
{
    CScriptedPrompt prompt;
    PromptGuard guard(&prompt);
    const std::string dir = TempDir();
    const std::string path = dir + "/w.txt";
    Spit(path, "ok old\r\n");

    for (auto stage :
         {presslet::framework::SaveStage::TempCreated, presslet::framework::SaveStage::HalfWritten,
          presslet::framework::SaveStage::Written}) {
        CLinesDoc doc;
        // Each line is 100 characters plus "\r\n", so 102,000 bytes in all against the 8 of the
        // old file: even a partly written save could not be mistaken for it.
        doc.m_lines.assign(1000, std::string(100, 'n'));
        doc.SetModifiedFlag(TRUE);
        // The hook is asked at each stage; false stops the save there, as if it had been
        // interrupted. It returns false for the stage under test and lets the others pass.
        presslet::framework::SetSaveFaultHook(
            [stage](presslet::framework::SaveStage s) { return s != stage; });
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        // The hook is shared by later saves and not tied to this document, so it has to be cleared
        // before the next save.
        presslet::framework::SetSaveFaultHook({});
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(Slurp(path), "ok old\r\n") << static_cast<int>(stage);
    }
    CLinesDoc doc;
    doc.m_lines = {"ok new"};
    // After three broken tries a plain save to the same path must work, so nothing they left
    // behind may stand in its way.
    EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(Slurp(path), "ok new\r\n");
}

TEST(DocumentFiles, SaveKeepsPermissionsAndRefusesAMissingFolder)
{
    CScriptedPrompt prompt;
    PromptGuard guard(&prompt);
    const std::string dir = TempDir();
    const std::string path = dir + "/p.txt";
    Spit(path, "ok\r\n");
    // 0600 is narrower than what a new file usually gets, so a save that puts a new file in place
    // of the old one must carry the mode over to pass.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    CLinesDoc doc;
    doc.m_lines = {"ok"};
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    struct stat st {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A missing folder is not created: the save fails and says so.
    EXPECT_FALSE(doc.OnSaveDocument((dir + "/no/such/p.txt").c_str()));
    EXPECT_EQ(prompt.m_messages.back(), "Failed to save document.");
}

TEST(PostedUpdate, UpdatesQueuedForADocumentThatEndedReachNobody)
{
    App();
    std::vector<std::string> trace;
    CTargetFrame frame(&trace);
    std::vector<Call> log;
    {
        CTargetDoc doc(&trace);
        doc.m_t.Handle(32878, false);
        CRecView view(&log);
        doc.AddView(&view);
        frame.SetActiveView(&view);
        // Both messages are queued while the view and the document are alive, but no event loop
        // runs before they are destroyed. Who receives them must therefore be settled on delivery.
        EXPECT_TRUE(AfxPostMainWndMessage(WM_POSTED_UPDATE, 3, 0));
        EXPECT_TRUE(AfxPostMainWndMessage(WM_COMMAND, 32878, 0));
        doc.RemoveView(&view);
        // Makes the view the active one again after it has left its document, so the null seen
        // below must come from the view's own destruction.
        frame.SetActiveView(&view);
    }
    // The view and the document told the frame they were going.
    EXPECT_EQ(frame.GetActiveView(), nullptr);
    EXPECT_EQ(frame.GetActiveDocument(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(trace.empty());
}

TEST(DocumentFiles, SaveThroughALinkReplacesTheFileItPointsTo)
{
    CScriptedPrompt prompt;
    PromptGuard guard(&prompt);
    const std::string dir = TempDir();
    Spit(dir + "/real.txt", "ok old\r\n");
    ASSERT_EQ(symlink((dir + "/real.txt").c_str(), (dir + "/link.txt").c_str()), 0);
    CLinesDoc doc;
    doc.m_lines = {"ok new"};
    ASSERT_TRUE(doc.OnSaveDocument((dir + "/link.txt").c_str()));
    struct stat st {
    };
    // lstat looks at the link itself, where stat would follow it. A save that renamed a new file
    // over the given path would have turned the link into a regular file and left real.txt old.
    ASSERT_EQ(lstat((dir + "/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Slurp(dir + "/real.txt"), "ok new\r\n");
}

TEST(DocumentFiles, AWritableFileInAReadOnlyFolderIsStillSaved)
{
    // Root is not held back by the folder's mode, so the test would pass without proving anything.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    CScriptedPrompt prompt;
    PromptGuard guard(&prompt);
    const std::string dir = TempDir();
    Spit(dir + "/w.txt", "ok old\r\n");
    // With 0555 no file can be created or renamed in the folder, so a save by way of a temporary
    // file beside the target cannot work; the existing file has to be written directly.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    CLinesDoc doc;
    doc.m_lines = {"ok new"};
    EXPECT_TRUE(doc.OnSaveDocument((dir + "/w.txt").c_str()));
    // Gives the owner write permission again, without which the folder's contents could not be
    // removed.
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(Slurp(dir + "/w.txt"), "ok new\r\n");
}
