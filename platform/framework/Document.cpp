// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/Document.h"

#include <algorithm>

#include "platform/framework/FileIO.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

namespace {

// Holds what one open document has in common with others: path, title, modified flag, document
// strings and the list of its views. New and open first pass SaveModified, which may ask the user
// and save through DoSave, and only then replace the contents. File data passes through a string
// in memory, with a CArchive over it handed to Serialize. Serialize and DeleteContents do nothing
// here, and AcceptFileContents takes any data. UpdateAllViews tells the views of a change and
// counts its depth per thread, which IsUpdatingViews reads.
thread_local int t_nUpdatingViews = 0;

} // namespace

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    if (CFrameWnd* pFrame = AfxGetMainWnd())
        pFrame->Forget(this);
    // The views are not owned, so they are only detached and find a null document afterwards.
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
}

void CDocument::AddView(CView* pView)
{
    if (pView == nullptr || pView->m_pDocument == this)
        return;
    // A view belongs to one document at a time, so it leaves the old list before it joins this
    // one.
    if (pView->m_pDocument != nullptr)
        pView->m_pDocument->RemoveView(pView);
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    pView->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, void* pHint)
{
    // A view may leave the document while it is told; walk a copy and skip
    // the ones that left.
    std::vector<CView*> views = m_views;
    // A count rather than a flag, because a view's OnUpdate may start another update: the inner
    // one takes it from 2 to 1 and the outer is still seen as running. The destructor lowers it
    // even if OnUpdate throws.
    struct CDepth {
        CDepth() { ++t_nUpdatingViews; }
        ~CDepth() { --t_nUpdatingViews; }
    } depth;
    for (CView* v : views) {
        if (v == pSender)
            continue;
        if (std::find(m_views.begin(), m_views.end(), v) == m_views.end())
            continue;
        v->OnUpdate(pSender, lHint, pHint);
    }
}

bool CDocument::IsUpdatingViews()
{
    return t_nUpdatingViews > 0;
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified ? TRUE : FALSE;
}

void CDocument::SetPathName(const std::string& path)
{
    m_strPathName = path;
    size_t slash = path.find_last_of('/');
    // "/jobs/a.txt" gives the title "a.txt"; a path without a slash is its own title.
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

void CDocument::SetDocString(const std::string& resource)
{
    m_docStrings.clear();
    size_t start = 0;
    for (;;) {
        size_t nl = resource.find('\n', start);
        // Empty fields are kept so that the indexes stay right: "A\n\nB" gives "A", "" and "B".
        // For the last field nl is npos, and substr cuts the oversized length at the end of the
        // string.
        m_docStrings.push_back(resource.substr(start, nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
}

std::string CDocument::GetDocString(DocStringIndex index) const
{
    size_t i = static_cast<size_t>(index);
    return i < m_docStrings.size() ? m_docStrings[i] : std::string();
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::AcceptFileContents(const std::string& /*data*/)
{
    return TRUE;
}

namespace {

// Why a file could not be opened, in a line of its own under its name.
std::string OpenFailureReason(DWORD dwReadError)
{
    switch (dwReadError) {
    case ERROR_SUCCESS:
        return LocalTr("CDocument", "The file is not in a format this program reads.");
    case ERROR_FILE_NOT_FOUND:
        return LocalTr("CDocument", "The file does not exist.");
    case ERROR_ACCESS_DENIED:
        return LocalTr("CDocument", "The file may not be read.");
    case ERROR_BAD_FILE_TYPE:
        return LocalTr("CDocument", "It is not a regular file.");
    case ERROR_INVALID_DATA:
        return LocalTr("CDocument", "The file is too large.");
    default:
        return LocalTr("CDocument", "The file could not be read.");
    }
}

} // namespace

BOOL CDocument::OnOpenDocument(const char* lpszPathName)
{
    std::string data;
    const DWORD dwRead = lpszPathName == nullptr
                             ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND)
                             : presslet::framework::ReadWholeFile(lpszPathName, data);
    // Reading and checking come before DeleteContents, so a failed open leaves the present
    // contents alone. Data that was read but not accepted arrives with dwRead 0, which
    // OpenFailureReason words as a wrong format.
    if (dwRead != 0 || !AcceptFileContents(data)) {
        // The file is named: a start that opens a remembered workspace
        // says which one is gone.
        AfxMessageBox(LocalTr("CDocument", "Failed to open document.") + "\n" +
                          std::string(lpszPathName != nullptr ? lpszPathName : "") + "\n" +
                          OpenFailureReason(dwRead),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    DeleteContents();
    // The flag stays set while the contents are being replaced, so an exception out of Serialize
    // leaves the document marked as modified.
    SetModifiedFlag(TRUE);
    CArchive ar(CArchive::load, data);
    Serialize(ar);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* lpszPathName)
{
    if (lpszPathName == nullptr || *lpszPathName == '\0')
        return FALSE;
    // Everything is serialized to memory first; the file is not touched until the whole text
    // exists.
    std::string data;
    {
        CArchive ar(CArchive::store, data);
        Serialize(ar);
    }
    if (presslet::framework::WriteFileReplacing(lpszPathName, data) != 0) {
        AfxMessageBox(LocalTr("CDocument", "Failed to save document."), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    std::string name = m_strTitle.empty() ? GetDocString(docName) : m_strTitle;
    // The result says whether the caller may go on to discard the contents. Yes depends on the
    // save, so a cancelled file prompt or a failed write also stops the caller; No goes on without
    // saving.
    switch (AfxMessageBox(
        ToLocal(
            QCoreApplication::translate("CDocument", "Save changes to %1?").arg(FromLocal(name))),
        MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

void CDocument::Serialize(CArchive& /*ar*/) {}

BOOL CDocument::DoSave(const std::string& path, BOOL bReplace)
{
    std::string target = path;
    if (target.empty()) {
        std::string name = m_strTitle.empty() ? GetDocString(docName) : m_strTitle;
        std::string ext = GetDocString(filterExt);
        // With ext ".txt", "job.txt" is offered as "job". A name that is nothing but the extension
        // stays, as it would otherwise become empty.
        if (!ext.empty() && name.size() > ext.size() &&
            name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            name.resize(name.size() - ext.size());
        if (!AfxGetUserPrompt().AskSaveAsPath(
                name, LocalTr("CDocument", GetDocString(filterName).c_str()), ext, target))
            return FALSE;
        // A name typed without an extension gets the document's.
        size_t slash = target.find_last_of('/');
        std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
        // Only the last path part is searched, so the dot in "/my.dir/report" does not count and
        // the extension is added, while "report.v2" stays as typed.
        if (!ext.empty() && leaf.find('.') == std::string::npos)
            target += ext;
    }
    if (!OnSaveDocument(target.c_str()))
        return FALSE;
    // Without bReplace the file is written as a copy: the document keeps its path and title, and
    // the recent list is not changed.
    if (bReplace) {
        SetPathName(target);
        // Whichever command or question led here, the file is now one the
        // user may want to open again.
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(target);
    }
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // An empty path, as after NewDocumentFile, makes DoSave ask for one.
    return DoSave(m_strPathName);
}

BOOL CDocument::NewDocumentFile()
{
    if (!SaveModified())
        return FALSE;
    m_strPathName.clear();
    m_strTitle = GetDocString(docName);
    return OnNewDocument();
}

BOOL CDocument::OpenDocumentFile(const std::string& path)
{
    if (!SaveModified())
        return FALSE;
    if (!OnOpenDocument(path.c_str()))
        return FALSE;
    // Set only after success, so a failed open keeps the old path for the next save.
    SetPathName(path);
    return TRUE;
}
