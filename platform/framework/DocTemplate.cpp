// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/DocTemplate.h"

#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"

#include <vector>

// Owns one document and its frame, made by the two factories on the first OpenDocumentFile and
// reused by later calls. The frame is attached before the file is read, but gets its initial
// update only once that has succeeded. CloseAllDocuments and the destructor both end in Destroy,
// after which the next open makes a new pair.
CSingleDocTemplate::CSingleDocTemplate(std::string docStrings, DocumentFactory makeDocument,
                                       FrameFactory makeFrame)
    : m_sDocStrings(std::move(docStrings)), m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame))
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    Destroy();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const std::string& path)
{
    const bool bFirst = !m_pDocument;
    if (bFirst) {
        m_pDocument = m_makeDocument();
        if (!m_pDocument)
            return nullptr;
        // Must come before the open below, since a new document takes its title from these
        // strings.
        m_pDocument->SetDocString(m_sDocStrings);
        if (m_makeFrame)
            m_pFrame = m_makeFrame(*m_pDocument);
        if (m_pFrame)
            m_pFrame->SetActiveDocument(m_pDocument.get());
    }
    const BOOL bOk =
        path.empty() ? m_pDocument->NewDocumentFile() : m_pDocument->OpenDocumentFile(path);
    if (!bOk) {
        // A later call that fails keeps the document and frame the user already has.
        if (bFirst)
            Destroy();
        return nullptr;
    }
    if (bFirst && m_pFrame)
        m_pFrame->InitialUpdateFrame(m_pDocument.get());
    return m_pDocument.get();
}

void CSingleDocTemplate::CloseAllDocuments(bool bCloseDocument)
{
    if (m_pDocument && bCloseDocument)
        m_pDocument->OnCloseDocument();
    Destroy();
}

void CSingleDocTemplate::Destroy()
{
    // The frame and its views go first, as views may still reach their
    // document on their way out; the document's workers find no frame to
    // post to from then on.
    if (m_pFrame) {
        m_pFrame->Forget(m_pDocument.get());
        m_pFrame.reset();
    }
    m_pDocument.reset();
}
