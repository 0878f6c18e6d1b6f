// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/FrameWnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <map>
#include <mutex>
#include <vector>

#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

namespace {

// Carries messages from any thread to the GUI thread and routes commands to their targets. A post
// wraps its message in a CPostedMessage and queues it to the frame's CReceiver, which hands it to
// OnSetMessageText, OnSetProgress or OnMessage. g_mainMutex covers the main-frame pointer and the
// posting, so a post either finds a living receiver or fails. The object of a posted update has
// one owner at a time: the event until delivery, then whoever OnMessage passes it to, or the
// registered discarder when there is no document.
const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::User + 12);

std::mutex g_discardMutex;
// The map is made on first use and is not destroyed, so events that die during program exit can
// still look up their discarder. Callers hold g_discardMutex.
std::map<WPARAM, void (*)(LPARAM)>& Discarders()
{
    static auto* discarders = new std::map<WPARAM, void (*)(LPARAM)>;
    return *discarders;
}

// Frees the object of a posted update that no document received.
void Discard(WPARAM wParam, LPARAM lParam)
{
    // The function is found under the lock but called after it, so it may register discarders
    // itself. An update code with none registered leaves its object alone.
    void (*discard)(LPARAM) = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_discardMutex);
        auto it = Discarders().find(wParam);
        if (it != Discarders().end())
            discard = it->second;
    }
    if (discard != nullptr && lParam != 0)
        discard(lParam);
}

class CPostedMessage : public QEvent
{
public:
    CPostedMessage(UINT message, WPARAM wParam, LPARAM lParam, std::string text)
        : QEvent(kPostedMessageEvent), m_message(message), m_wParam(wParam), m_lParam(lParam),
          m_text(std::move(text))
    {
    }
    // An update that dies with its frame, undelivered.
    ~CPostedMessage() override
    {
        // Qt deletes an event after delivery as well as when its receiver goes, and the flag tells
        // the two apart. When ~CFrameWnd deletes the receiver this runs with g_mainMutex held, so
        // a discarder must not post messages or call AfxGetMainWnd.
        if (!m_bDelivered && m_message == WM_POSTED_UPDATE)
            Discard(m_wParam, m_lParam);
    }
    bool m_bDelivered = false;
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    std::string m_text;
};

// Guards the main-frame pointer against a post racing the frame's end.
// Every post is made under it.
std::mutex g_mainMutex;
CFrameWnd* g_pMainWnd = nullptr;

// A QObject belongs to the thread that makes it, and Qt delivers posted events on that thread.
// This is why the frame must be made on the GUI thread.
class CReceiver : public QObject
{
public:
    explicit CReceiver(CFrameWnd* frame) : m_frame(frame) {}
    bool event(QEvent* e) override
    {
        {
            // Qt's queue orders the message after its making on the posting
            // thread, but the thread sanitizer cannot see into Qt: taking
            // the lock the post was made under shows it that order.
            std::lock_guard<std::mutex> seen(g_mainMutex);
        }
        if (e->type() != kPostedMessageEvent)
            return QObject::event(e);
        auto* m = static_cast<CPostedMessage*>(e);
        // Set before the handler runs: from here on the object in lParam is the handler's
        // business, and the event's destructor must not free it a second time.
        m->m_bDelivered = true;
        if (m->m_message == WM_SETMESSAGESTRING)
            m_frame->OnSetMessageText(m->m_text);
        else if (m->m_message == WM_SETPROGRESS)
            m_frame->OnSetProgress(static_cast<UINT>(m->m_wParam), static_cast<UINT>(m->m_lParam));
        else
            m_frame->OnMessage(m->m_message, m->m_wParam, m->m_lParam);
        return true;
    }

private:
    CFrameWnd* m_frame;
};

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

CFrameWnd::CFrameWnd(bool bMain) : m_bMain(bMain)
{
    // The receiver exists before the frame is published as the main one, so another thread cannot
    // find a main frame without it.
    m_pReceiver = new CReceiver(this);
    if (m_bMain) {
        std::lock_guard<std::mutex> lock(g_mainMutex);
        g_pMainWnd = this;
    }
}

CFrameWnd::~CFrameWnd()
{
    {
        // The lock is held over the delete as well. A post from another thread comes either before
        // it, and its event dies with the receiver, or after it, and finds null. The main pointer
        // is cleared only if it is still this frame, since a later main frame may have replaced
        // it.
        std::lock_guard<std::mutex> lock(g_mainMutex);
        if (g_pMainWnd == this)
            g_pMainWnd = nullptr;
        // Pending posts die with the receiver.
        delete m_pReceiver;
        m_pReceiver = nullptr;
    }
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    CView* v = GetActiveView();
    // An active view without a document does not hide the one set with SetActiveDocument.
    if (v != nullptr && v->GetDocument() != nullptr)
        return v->GetDocument();
    return m_pDocument;
}

void CFrameWnd::Forget(CDocument* pDoc)
{
    if (m_pDocument == pDoc)
        m_pDocument = nullptr;
    // This asks the active view for its document, so the view must still be alive when its
    // document is forgotten.
    if (m_pActiveView != nullptr && m_pActiveView->GetDocument() == pDoc)
        m_pActiveView = nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc)
{
    if (pDoc != nullptr) {
        // The loop walks a copy, so a view that adds or removes views in OnInitialUpdate does not
        // upset it. Views in the copy must stay alive until the loop ends.
        const std::vector<CView*> views = pDoc->GetViews();
        for (CView* pView : views)
            pView->OnInitialUpdate();
    }
    ActivateFrame();
}

void CFrameWnd::Forget(CView* pView)
{
    if (m_pActiveView == pView)
        m_pActiveView = nullptr;
}

BOOL CFrameWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held until the event is queued, so the receiver cannot be deleted between the test and the
    // post. On FALSE no event was made, and the object in lParam is still the caller's.
    std::lock_guard<std::mutex> lock(g_mainMutex);
    if (m_pReceiver == nullptr)
        return FALSE;
    QCoreApplication::postEvent(m_pReceiver,
                                new CPostedMessage(message, wParam, lParam, std::string()));
    return TRUE;
}

void CFrameWnd::SetMessageText(const std::string& text)
{
    if (OnGuiThread()) {
        OnSetMessageText(text);
        return;
    }
    std::lock_guard<std::mutex> lock(g_mainMutex);
    if (m_pReceiver != nullptr)
        QCoreApplication::postEvent(m_pReceiver,
                                    new CPostedMessage(WM_SETMESSAGESTRING, 0, 0, text));
}

std::string CFrameWnd::GetMessageText() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_sMessageText;
}

void CFrameWnd::OnSetMessageText(const std::string& text)
{
    // The text is written on the GUI thread but may be read from others through GetMessageText,
    // hence the lock.
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_sMessageText = text;
}

void CFrameWnd::OnSetProgress(UINT nDone, UINT nTotal)
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    // A total of 0 clears the done count too: 5 of 0 is stored as 0 of 0.
    m_nProgressDone = nTotal == 0 ? 0 : nDone;
    m_nProgressTotal = nTotal;
}

void CFrameWnd::GetProgress(UINT& nDone, UINT& nTotal) const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    nDone = m_nProgressDone;
    nTotal = m_nProgressTotal;
}

LRESULT CFrameWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_POSTED_UPDATE) {
        // The update code travels as the hint and lParam as the hint object, with no sender, so
        // every view is updated. Without a document the object is freed here, as the delivered
        // event no longer does it.
        if (CDocument* doc = GetActiveDocument())
            doc->UpdateAllViews(nullptr, static_cast<LPARAM>(wParam),
                                reinterpret_cast<void*>(lParam));
        else
            Discard(wParam, lParam);
        return 1;
    }
    if (message == WM_COMMAND) {
        // Only the low 16 bits name the command: 0x00018005 runs 0x8005.
        RunCommand(static_cast<UINT>(wParam & 0xFFFF));
        return 0;
    }
    return 0;
}

BOOL CFrameWnd::RouteCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    // The first target to return TRUE ends the search, so a view can take a command before the
    // document, the frame or the application sees it. A null pCmdUI comes from RunCommand and
    // means run it; otherwise the target is asked for the item's state.
    if (CView* v = GetActiveView())
        if (v->OnCmdMsg(nID, pCmdUI))
            return TRUE;
    if (CDocument* d = GetActiveDocument())
        if (d->OnCmdMsg(nID, pCmdUI))
            return TRUE;
    if (OnCmdMsg(nID, pCmdUI))
        return TRUE;
    if (CWinApp* app = AfxGetApp())
        if (app->OnCmdMsg(nID, pCmdUI))
            return TRUE;
    return FALSE;
}

BOOL CFrameWnd::RunCommand(UINT nID)
{
    return RouteCmdMsg(nID, nullptr);
}

void CFrameWnd::UpdateCommand(UINT nID, CCmdUI* pCmdUI)
{
    if (pCmdUI != nullptr && !RouteCmdMsg(nID, pCmdUI))
        pCmdUI->Enable(FALSE);
}

void AfxSetPostedUpdateDiscarder(WPARAM wHint, void (*discard)(LPARAM))
{
    std::lock_guard<std::mutex> lock(g_discardMutex);
    // Registering a code again replaces its function; null removes it.
    if (discard != nullptr)
        Discarders()[wHint] = discard;
    else
        Discarders().erase(wHint);
}

CFrameWnd* AfxGetMainWnd()
{
    std::lock_guard<std::mutex> lock(g_mainMutex);
    return g_pMainWnd;
}

BOOL AfxPostMainWndMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(g_mainMutex);
    if (g_pMainWnd == nullptr || g_pMainWnd->m_pReceiver == nullptr)
        return FALSE;
    QCoreApplication::postEvent(g_pMainWnd->m_pReceiver,
                                new CPostedMessage(message, wParam, lParam, std::string()));
    return TRUE;
}

void AfxSetMainWndMessageText(const std::string& text)
{
    if (OnGuiThread()) {
        // AfxGetMainWnd takes and releases g_mainMutex, so it must not be called with that lock
        // held. The frame's handler then runs outside the lock and may post messages itself.
        CFrameWnd* f = AfxGetMainWnd();
        if (f != nullptr)
            f->OnSetMessageText(text);
        return;
    }
    std::lock_guard<std::mutex> lock(g_mainMutex);
    if (g_pMainWnd != nullptr && g_pMainWnd->m_pReceiver != nullptr)
        QCoreApplication::postEvent(g_pMainWnd->m_pReceiver,
                                    new CPostedMessage(WM_SETMESSAGESTRING, 0, 0, text));
}

void AfxSetMainWndProgress(UINT nDone, UINT nTotal)
{
    if (OnGuiThread()) {
        CFrameWnd* f = AfxGetMainWnd();
        if (f != nullptr)
            f->OnSetProgress(nDone, nTotal);
        return;
    }
    std::lock_guard<std::mutex> lock(g_mainMutex);
    // Done and total travel in wParam and lParam, and CReceiver casts them back for OnSetProgress.
    if (g_pMainWnd != nullptr && g_pMainWnd->m_pReceiver != nullptr)
        QCoreApplication::postEvent(
            g_pMainWnd->m_pReceiver,
            new CPostedMessage(WM_SETPROGRESS, nDone, static_cast<LPARAM>(nTotal), std::string()));
}
