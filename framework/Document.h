// The document of the document/view layer. A program's document derives from CDocument,
// overrides DeleteContents / OnNewDocument / OnOpenDocument / OnSaveDocument and calls
// SetModifiedFlag after edits and UpdateAllViews after changes the views must show.
// The document's own commands (in its map): Save 57603, Save As 57604, Close 57602.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "framework/CmdTarget.h"

class CView;
class CSingleDocTemplate;
class CFrameWnd;

class CDocument : public CCmdTarget {
  public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    /// The title shown in the frame ("Untitled" when new, else the file's name).
    [[nodiscard]] const QString& GetTitle() const { return m_strTitle; }
    /// Sets the title and refreshes the frame's caption.
    virtual void SetTitle(const QString& title);
    /// The absolute path of the document's file; empty when it has none.
    [[nodiscard]] const QString& GetPathName() const { return m_strPathName; }
    /// Sets the path (made absolute), the title from its file name, and heads the recent list.
    virtual void SetPathName(const QString& path, bool addToRecent = true);
    /// Forgets the path and gives the default title ("Untitled").
    void SetDefaultTitle();
    /// The template that made the document.
    [[nodiscard]] CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    /// True when the document has changes that are not saved.
    [[nodiscard]] virtual bool IsModified();
    /// Sets or clears the modified flag.
    virtual void SetModifiedFlag(bool modified = true);

    /// The views of the document, in the order they were added.
    [[nodiscard]] const std::vector<CView*>& GetViews() const { return m_views; }
    /// Registers `view` (called by CFrameWnd::AddView).
    void AddView(CView* view);
    /// Unregisters `view` (called when a view is destroyed).
    void RemoveView(CView* view);
    /// Calls OnUpdate(sender, hint, object) of every view except `sender`.
    void UpdateAllViews(CView* sender, std::intptr_t hint = 0, void* object = nullptr);
    /// The frame of the first view, or none.
    [[nodiscard]] CFrameWnd* GetFrame() const;

    /// Empties the document's contents (default: nothing).
    virtual void DeleteContents();
    /// Starts a new document: DeleteContents, clears the modified flag. False on failure.
    virtual bool OnNewDocument();
    /// Reads `path` (absolute); default: DeleteContents and clear the flag. False on failure,
    /// which must leave the document's contents as they were: read first, then replace.
    virtual bool OnOpenDocument(const QString& path);
    /// Writes the document to `path`; default: clears the flag. False on failure.
    virtual bool OnSaveDocument(const QString& path);
    /// Closes the frame(s) showing the document and deletes the document.
    virtual void OnCloseDocument();
    /// Asks "Save changes to %1?" when modified; false when the user cancels or a save fails.
    virtual bool SaveModified();

    /// Save: writes to the current path, or asks for one (Save As) when there is none or the
    /// file is missing or read-only. False when nothing was saved.
    bool DoFileSave();
    /// Saves to `path`; with an empty path asks for one first. `replace` adopts the new path.
    bool DoSave(const QString& path, bool replace = true);

  protected:
    /// Command handler of Save (57603).
    void OnFileSave() { (void)DoFileSave(); }
    /// Command handler of Save As (57604).
    void OnFileSaveAs() { (void)DoSave(QString()); }
    /// Command handler of Close (57602).
    void OnFileClose();

  private:
    friend class CSingleDocTemplate;
    QString m_strTitle;
    QString m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_views;
    CSingleDocTemplate* m_pDocTemplate = nullptr;
};
