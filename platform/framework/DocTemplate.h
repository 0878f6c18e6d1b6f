// SPDX-License-Identifier: Apache-2.0
// The single-document template: makes the one document and its frame, and
// carries File New and File Open onto them. The window and the terminal
// monitor both start through it; only the frame they make differs.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CDocument;
class CFrameWnd;

class CSingleDocTemplate
{
public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    // Makes the frame of a document; the frame makes its views, adds them to
    // the document and sets the active view.
    using FrameFactory = std::function<std::unique_ptr<CFrameWnd>(CDocument&)>;

    // docStrings: the seven document-string fields separated by line feeds.
    CSingleDocTemplate(std::string docStrings, DocumentFactory makeDocument,
                       FrameFactory makeFrame);
    // Document and frame go without OnCloseDocument.
    ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    // An empty path makes a new document, else the file is opened. The first
    // call makes the document and its frame; later calls reuse them. A first
    // call that fails destroys both again. Null on failure (the document has
    // told the user why).
    CDocument* OpenDocumentFile(const std::string& path);

    CDocument* GetDocument() const { return m_pDocument.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }
    const std::string& GetDocStrings() const { return m_sDocStrings; }

    // Ends the document: with bCloseDocument its OnCloseDocument runs first
    // (what it records at the end); then the frame and its views go, then
    // the document.
    void CloseAllDocuments(bool bCloseDocument);

private:
    void Destroy();

    std::string m_sDocStrings;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    std::unique_ptr<CDocument> m_pDocument;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
