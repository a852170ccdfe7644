/*
 * Holds the state of one document (path, title, modified flag, attached views) and carries its
 * save and close commands through to the end. Save and Save As both end in DoSave, which writes
 * through the virtual OnSaveDocument and takes on a new path only after that succeeds. Closing
 * first passes SaveModified, whose false result stops it, and then OnCloseDocument, which deletes
 * the object. The frame is not stored but looked up through the views, so title and modified mark
 * reach a window only while a view is attached.
 */
#include "framework/Document.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "framework/WaitCursor.h"
#include "framework/WinApp.h"

// Save has an update handler and is greyed while nothing has changed; Save As and Close have none,
// so having a handler is enough to enable them.
CDocument::CDocument() {
    OnCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    OnUpdateCommand(ID_FILE_SAVE, [this](CCmdUI* ui) { ui->Enable(IsModified()); });
    OnCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    OnCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
}

CDocument::~CDocument() {
    // Clears the back pointers directly, because RemoveView would erase from the vector being
    // walked.
    for (CView* view : m_views) view->m_pDocument = nullptr;
    if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title) {
    m_strTitle = title;
    if (CFrameWnd* frame = GetFrame()) frame->OnUpdateFrameTitle();
}

void CDocument::SetPathName(const QString& path, bool addToRecent) {
    const QFileInfo info(path);
    // Made absolute so that a later change of the working directory cannot redirect a save.
    m_strPathName = info.absoluteFilePath();
    SetTitle(info.fileName());
    CWinApp* app = AfxGetApp();
    if (addToRecent && app != nullptr) app->AddToRecentFileList(m_strPathName);
}

void CDocument::SetDefaultTitle() {
    m_strPathName.clear();
    const QString name = DocString(1);
    SetTitle(name.isEmpty() ? QStringLiteral("Untitled") : name);
}

bool CDocument::IsModified() {
    return m_bModified;
}

void CDocument::SetModifiedFlag(bool modified) {
    m_bModified = modified;
    if (CFrameWnd* frame = GetFrame()) frame->setWindowModified(modified);
}

void CDocument::AddView(CView* view) {
    if (std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    std::erase(m_views, view);
    // A view already attached to another document keeps that pointer.
    if (view->m_pDocument == this) view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, std::intptr_t hint, void* object) {
    const std::vector<CView*> views = m_views;  // a view may be removed while updating
    for (CView* view : views) {
        if (view != sender) view->OnUpdate(sender, hint, object);
    }
}

CFrameWnd* CDocument::GetFrame() const {
    for (CView* view : m_views) {
        if (CFrameWnd* frame = view->GetParentFrame()) return frame;
    }
    return nullptr;
}

void CDocument::DeleteContents() {}

bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString&) {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString&) {
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument() {
    // Must come before the views are removed: GetFrame searches them and would then return null.
    CFrameWnd* frame = GetFrame();
    // A copy, since RemoveView erases from m_views during the loop.
    const std::vector<CView*> views = m_views;
    for (CView* view : views) RemoveView(view);
    if (frame != nullptr) {
        CWinApp* app = AfxGetApp();
        const bool mainWindow = app != nullptr && app->m_pMainWnd == frame;
        frame->hide();
        // The frame may be running this from its own close event; it goes once that returns.
        frame->deleteLater();
        if (mainWindow) {
            app->m_pMainWnd = nullptr;
            QCoreApplication::quit();
        }
    }
    DeleteContents();
    // Requires a document made with new; neither this method nor its callers may touch members
    // afterwards.
    delete this;
}

// True means the caller may go on and discard the document: it was unmodified, was saved, or the
// user chose No. Choosing Yes and then cancelling the file dialog gives false, just like Cancel.
bool CDocument::SaveModified() {
    if (!IsModified()) return true;
    const QString name = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    const QString question = AfxLoadString(AFX_IDP_ASK_TO_SAVE).arg(name);
    switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES:
            return DoFileSave();
        case IDNO:
            return true;
        default:
            return false;
    }
}

bool CDocument::DoFileSave() {
    const QFileInfo info(m_strPathName);
    // A file without any write permission counts as read-only, also for a user (root) whom
    // the system would let write it anyway.
    const auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const bool readOnly = !info.isWritable() || (info.permissions() & anyWrite) == 0;
    // The empty path makes DoSave ask for a name.
    if (m_strPathName.isEmpty() || !info.exists() || readOnly) return DoSave(QString());
    return DoSave(m_strPathName);
}

bool CDocument::DoSave(const QString& path, bool replace) {
    QString target = path;
    if (target.isEmpty()) {
        QString proposed = m_strPathName;
        if (replace && proposed.isEmpty()) {
            // Only the title's part before the first slash is proposed, as a slash would be read
            // as a folder: "a/b" gives "a" plus the string's suffix.
            proposed = m_strTitle.section(QLatin1Char('/'), 0, 0) + DocString(4);
        }
        target = AfxGetPrompts().GetSaveFileName(GetFrame(), QStringLiteral("Save As"),
                                                 PakFileFilters(), proposed);
        if (target.isEmpty()) return false;
        target = QFileInfo(target).absoluteFilePath();
    }
    CWaitCursor wait;
    // A failed save makes no file at the target, so whatever is there after it was made by
    // another program meanwhile: nothing is removed.
    if (!OnSaveDocument(target)) return false;
    // Reached only after a successful write, so a failed Save As keeps the old path and title.
    if (replace) SetPathName(target);
    return true;
}

void CDocument::OnFileClose() {
    // Closing the frame asks SaveModified and then closes the document.
    if (CFrameWnd* frame = GetFrame()) {
        // An accepted close has already deleted this document when the call returns, so no member
        // may be used after it.
        frame->close();
    } else if (SaveModified()) {
        OnCloseDocument();
    }
}
