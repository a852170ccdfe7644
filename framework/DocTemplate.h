// The single-document template: makes the one document, its frame and first view, and carries
// out New and Open on them.
//   app.AddDocTemplate(CSingleDocTemplate::Make<CVarnexDoc, CMainFrame, CLeftView>(IDR_MAINFRAME));
// A failed open of a further file leaves the document, its path, title, changes and views as they
// were (a document's OnOpenDocument replaces its contents only once they were read); a failed
// first open (no document yet) destroys what was made and returns none. The template does not show
// the frame: the application shows its main window once start-up has made it.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class CDocument;
class CFrameWnd;
class CView;

class CSingleDocTemplate {
  public:
    CSingleDocTemplate(int resourceId, std::function<CDocument*()> newDocument,
                       std::function<CFrameWnd*()> newFrame, std::function<CView*()> newView);
    ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    /// A template making a `Doc`, a `Frame` and a first `View` (all default-constructible).
    template <class Doc, class Frame, class View>
    static std::unique_ptr<CSingleDocTemplate> Make(int resourceId) {
        return std::make_unique<CSingleDocTemplate>(
            resourceId, [] { return new Doc; }, [] { return new Frame; }, [] { return new View; });
    }

    /// New (empty path) or Open (path): returns the document, or none on failure or Cancel.
    CDocument* OpenDocumentFile(const QString& path);
    /// Reads the document's own file again, dropping its changes without asking, and refreshes
    /// its views; false when it has no file or the read fails (it then stays as it was).
    bool ReloadDocument(CDocument* document);
    /// The one document, or none.
    [[nodiscard]] CDocument* GetDocument() const { return m_pOnlyDoc; }
    /// Whether the last OpenDocumentFile stopped before opening anything, because SaveModified
    /// said no (the user cancelled, or the save it asked for failed).
    [[nodiscard]] bool LastOpenCancelled() const { return m_bCancelled; }
    /// The template's resource id.
    [[nodiscard]] int GetResourceId() const { return m_nIDResource; }
    /// Forgets the document (called when it is deleted).
    void RemoveDocument(CDocument* document);

  private:
    CDocument* CreateDocumentAndFrame(CFrameWnd*& frame);
    void DestroyCreated(CDocument* document, CFrameWnd* frame);
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* document);
    bool OpenInto(CDocument* document, const QString& path, bool created, CFrameWnd* frame);

    int m_nIDResource;
    std::function<CDocument*()> m_newDocument;
    std::function<CFrameWnd*()> m_newFrame;
    std::function<CView*()> m_newView;
    CDocument* m_pOnlyDoc = nullptr;
    bool m_bCancelled = false;
};
