/*
 * Opens, creates and reloads the single document of an application together with its frame.
 * OpenDocumentFile reuses the existing document after SaveModified agrees, or builds a new
 * document and frame; it then loads the file or starts an empty document and updates the views.
 * Failure handling depends on who made the document: one created for this call is destroyed again,
 * an existing one is kept.
 */
#include "framework/DocTemplate.h"

#include <QFileInfo>

#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/View.h"
#include "framework/WaitCursor.h"
#include "framework/WinApp.h"

CSingleDocTemplate::CSingleDocTemplate(int resourceId, std::function<CDocument*()> newDocument,
                                       std::function<CFrameWnd*()> newFrame,
                                       std::function<CView*()> newView)
    : m_nIDResource(resourceId),
      m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView)) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_pOnlyDoc == nullptr) return;
    CDocument* document = m_pOnlyDoc;
    // Both links are cut before the delete, so a RemoveDocument call made during it finds nothing
    // to do.
    m_pOnlyDoc = nullptr;
    document->m_pDocTemplate = nullptr;
    delete document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document) {
    if (m_pOnlyDoc == document) m_pOnlyDoc = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& path) {
    // Made absolute so that a relative name of the open file still matches its stored path.
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    CDocument* document = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    const bool created = document == nullptr;
    m_bCancelled = false;
    if (!created) {
        frame = document->GetFrame();
        // Tested before SaveModified, so choosing the open file again does not raise the question
        // of saving.
        if (!absolute.isEmpty() && absolute == document->GetPathName()) {
            if (frame != nullptr) frame->activateWindow();  // already open: only activate
            return document;
        }
        if (!document->SaveModified()) {
            // Tells the caller that the null result came from SaveModified, not from a failed
            // open.
            m_bCancelled = true;
            return nullptr;
        }
    } else {
        document = CreateDocumentAndFrame(frame);
        if (document == nullptr) return nullptr;
    }
    if (absolute.isEmpty()) {
        document->SetDefaultTitle();
        if (!document->OnNewDocument()) {
            if (created) DestroyCreated(document, frame);
            return nullptr;
        }
    } else if (!OpenInto(document, absolute, created, frame)) {
        return nullptr;
    }
    InitialUpdateFrame(frame, document);
    return document;
}

CDocument* CSingleDocTemplate::CreateDocumentAndFrame(CFrameWnd*& frame) {
    CDocument* document = m_newDocument();
    if (document == nullptr) return nullptr;
    // Linked both ways before the frame loads, as the context already hands out the document and
    // this template.
    document->m_pDocTemplate = this;
    m_pOnlyDoc = document;
    frame = m_newFrame();
    CCreateContext context{document, this, m_newView};
    if (frame == nullptr || !frame->LoadFrame(context)) {
        DestroyCreated(document, frame);
        frame = nullptr;
        return nullptr;
    }
    CWinApp* app = AfxGetApp();
    // The first frame becomes the main window; a later one does not displace it.
    if (app != nullptr && app->m_pMainWnd == nullptr) app->m_pMainWnd = frame;
    return document;
}

void CSingleDocTemplate::DestroyCreated(CDocument* document, CFrameWnd* frame) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && frame != nullptr && app->m_pMainWnd == frame) {
        // Cleared before the delete so that the application does not keep a pointer to a destroyed
        // frame.
        app->m_pMainWnd = nullptr;
    }
    delete frame;  // its views leave the document as they go
    m_pOnlyDoc = nullptr;
    document->m_pDocTemplate = nullptr;
    delete document;
}

bool CSingleDocTemplate::OpenInto(CDocument* document, const QString& path, bool created,
                                  CFrameWnd* frame) {
    CWaitCursor wait;
    if (document->OnOpenDocument(path)) {
        // Flag and path change after a successful load, so a failed one leaves the old path in
        // place.
        document->SetModifiedFlag(false);
        document->SetPathName(path);
        return true;
    }
    if (created) DestroyCreated(document, frame);
    // Otherwise the document is as it was before (OnOpenDocument's contract), and so are the
    // views showing it.
    return false;
}

bool CSingleDocTemplate::ReloadDocument(CDocument* document) {
    const QString path = document->GetPathName();
    if (path.isEmpty()) return false;
    CFrameWnd* frame = document->GetFrame();
    // Passing false for created keeps the document and frame when the reload fails.
    if (!OpenInto(document, path, false, frame)) return false;
    InitialUpdateFrame(frame, document);
    return true;
}

void CSingleDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document) {
    // Iterates over a local copy, so a view added or removed during OnInitialUpdate does not
    // disturb the loop.
    const std::vector<CView*> views = document->GetViews();
    for (CView* view : views) view->OnInitialUpdate();
    if (frame != nullptr) frame->OnUpdateFrameTitle();
}
