// SPDX-License-Identifier: Apache-2.0
// The main frame's role without drawing anything: it owns the road from any
// thread to the GUI thread (posted messages as Qt events), routes commands
// (active view, document, frame, application) and shows status-bar texts.
// The window of the program implements it, and so does CHeadlessFrame.
#pragma once

#include <mutex>
#include <string>

#include "platform/framework/CmdTarget.h"

class CDocument;
class CView;
class QObject;
class QWidget;

constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
// Sent by the document from any thread: wParam the update code, lParam its
// object. The frame makes the update-all-views call on the GUI thread.
constexpr UINT WM_POSTED_UPDATE = WM_USER + 12;
// The progress of a long piece of work: wParam done of lParam in all.
constexpr UINT WM_SETPROGRESS = WM_USER + 13;

class CFrameWnd : public CCmdTarget
{
public:
    // Must be made on the GUI thread. With bMain the frame becomes the
    // process's main frame (AfxGetMainWnd) until it is destroyed.
    explicit CFrameWnd(bool bMain = true);
    ~CFrameWnd() override;

    virtual CView* GetActiveView() const { return m_pActiveView; }
    virtual void SetActiveView(CView* pView) { m_pActiveView = pView; }
    // The active view's document, else the one set with SetActiveDocument.
    virtual CDocument* GetActiveDocument() const;
    void SetActiveDocument(CDocument* pDoc) { m_pDocument = pDoc; }
    // A document or view on its way out is no longer reached through the
    // frame.
    void Forget(CDocument* pDoc);
    void Forget(CView* pView);
    // After the template opened the frame's first document: every view of
    // it gets its initial update, then ActivateFrame shows the frame.
    virtual void InitialUpdateFrame(CDocument* pDoc);
    // Shows the window; a headless frame has none.
    virtual void ActivateFrame() {}
    // The owner window for dialogs; none for a headless frame.
    virtual QWidget* GetWindow() const { return nullptr; }

    // Any thread. Queues the message for OnMessage on the GUI thread.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Any thread. The status-bar message; the text is shown on the GUI thread.
    void SetMessageText(const std::string& text);
    std::string GetMessageText() const;

    // GUI thread: a posted message arrived. WM_POSTED_UPDATE becomes the
    // active document's UpdateAllViews(nullptr, wParam, lParam) and returns
    // 1; WM_COMMAND runs the command LOWORD(wParam).
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // GUI thread: show the status-bar text.
    virtual void OnSetMessageText(const std::string& text);
    // GUI thread: show nDone of nTotal in the status bar; nTotal 0 ends it.
    virtual void OnSetProgress(UINT nDone, UINT nTotal);
    // The progress shown last; nTotal 0 when none is.
    void GetProgress(UINT& nDone, UINT& nTotal) const;

    // Command routing, GUI thread. RunCommand is TRUE when some target ran
    // it. UpdateCommand disables the item when no target handles it.
    BOOL RunCommand(UINT nID);
    void UpdateCommand(UINT nID, CCmdUI* pCmdUI);
    // Asks the active view, the document, the frame, then the application.
    BOOL RouteCmdMsg(UINT nID, CCmdUI* pCmdUI);

private:
    friend BOOL AfxPostMainWndMessage(UINT, WPARAM, LPARAM);
    friend void AfxSetMainWndMessageText(const std::string&);
    friend void AfxSetMainWndProgress(UINT, UINT);

    CView* m_pActiveView = nullptr;
    CDocument* m_pDocument = nullptr;
    QObject* m_pReceiver = nullptr;
    bool m_bMain;
    mutable std::mutex m_textMutex;
    std::string m_sMessageText;
    UINT m_nProgressDone = 0;
    UINT m_nProgressTotal = 0;
};

// The main frame, or null. Any thread; the pointer may only be used on the
// GUI thread.
CFrameWnd* AfxGetMainWnd();
// Posts to the main frame when there is one; FALSE otherwise. Any thread.
BOOL AfxPostMainWndMessage(UINT message, WPARAM wParam, LPARAM lParam);
// For updates whose object belongs to whoever receives it: discard frees
// the object when the update reaches no document (the frame went first, or
// has no document). Any thread.
void AfxSetPostedUpdateDiscarder(WPARAM wHint, void (*discard)(LPARAM));
// Sets the main frame's status-bar text when there is one. Any thread.
void AfxSetMainWndMessageText(const std::string& text);
// Sets the main frame's progress when there is one, in order with its
// texts and posted updates; nTotal 0 ends it. Any thread.
void AfxSetMainWndProgress(UINT nDone, UINT nTotal);
