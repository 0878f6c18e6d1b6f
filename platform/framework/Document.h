// SPDX-License-Identifier: Apache-2.0
// The document of the single-document window: its views, the modified flag,
// the file it was read from, and the new/open/save/close steps of the
// desktop framework, which derived documents override.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/CmdTarget.h"

class CView;

class CDocument : public CCmdTarget
{
public:
    // The document-string fields (one resource of seven fields separated by
    // line feeds).
    enum DocStringIndex {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
        regFileTypeId = 5,
        regFileTypeName = 6,
    };

    CDocument();
    ~CDocument() override;

    // Views. A view belongs to at most one document.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_views; }

    // Calls OnUpdate of every view except pSender, in the order they were
    // added. GUI thread only.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, void* pHint = nullptr);
    // Whether this thread is inside UpdateAllViews: a view draining its
    // changes, where no event loop may run.
    static bool IsUpdatingViews();

    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title) { m_strTitle = title; }

    void SetDocString(const std::string& resource);
    std::string GetDocString(DocStringIndex index) const;

    // The framework's steps; derived documents override and call the base.
    virtual void DeleteContents();
    // DeleteContents, then clears the modified flag.
    virtual BOOL OnNewDocument();
    // Reads the file whole, asks AcceptFileContents, then DeleteContents and
    // Serialize from it, and clears the modified flag. A file that cannot be
    // read, or is refused, is reported with "Failed to open document.", the
    // file's name and the reason, and leaves the document as it was.
    virtual BOOL OnOpenDocument(const char* lpszPathName);
    // Serializes into memory and replaces the file only once the new one is
    // complete on disk. A failure is reported with "Failed to save
    // document." and leaves the old file and the modified flag as they were.
    virtual BOOL OnSaveDocument(const char* lpszPathName);
    virtual void OnCloseDocument();
    // Asked before the document is replaced or the program ends; TRUE to go
    // on. The base asks whether to save the changes.
    virtual BOOL SaveModified();
    virtual void Serialize(CArchive& ar);

    // Saves to path, or asks for a path when it is empty (Save As). On success
    // with bReplace the document takes the new path and the application
    // lists it among its recent files.
    virtual BOOL DoSave(const std::string& path, BOOL bReplace = TRUE);
    // File Save: DoSave with the current path.
    BOOL DoFileSave();

    // The single-document template's steps: SaveModified, then a new
    // document with the default title / the named file with its path.
    BOOL NewDocumentFile();
    BOOL OpenDocumentFile(const std::string& path);

protected:
    // Whether the bytes of a file are something this document can read.
    // Called before the document is emptied; the base accepts everything.
    virtual BOOL AcceptFileContents(const std::string& data);

    BOOL m_bModified = FALSE;
    std::string m_strPathName;
    std::string m_strTitle;

private:
    std::vector<CView*> m_views;
    std::vector<std::string> m_docStrings;
};
