#include "app/VarnexDoc.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>

#include "app/NameText.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "framework/WinApp.h"
#include "framework/WorkerJob.h"

namespace {

// How long a save waits for another program's edit of the archive to end.
constexpr int kLockWaitMs = 5000;
// Each try at the lock waits this long, so a Cancel is seen soon.
constexpr int kLockTryMs = 100;

// How long a save runs before its progress window appears: a short save flashes none.
constexpr int kProgressDelayMs = 400;

// Archive paths are byte strings in the file system's encoding.
QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

// The framework's "Failed to ... document." with the reason below it.
QString FailureText(int id, const QString& why) {
    QString text = AfxLoadString(id);
    if (!why.isEmpty()) text += QStringLiteral("\n\n") + why;
    return text;
}

void ReportSaveFailure(const QString& why) {
    AfxMessageBox(FailureText(AFX_IDP_FAILED_TO_SAVE_DOC, why), MB_ICONEXCLAMATION);
}

// The action line for one save stage; other stages leave the line as it was.
void SetSaveAction(unsigned stage, const char* text, QString& action) {
    switch (stage) {
        case varnex::SAVE_STAGE_SORT:
            action = QStringLiteral("sorting archive data");
            break;
        case varnex::SAVE_STAGE_ENTRY: {
            // Called once per file: the name is decoded straight into the line's own buffer,
            // so a save of 100,000 files makes no temporary strings.
            static const QString prefix = QStringLiteral("processing ");
            if (!action.startsWith(prefix)) action = prefix;
            const auto length = static_cast<qsizetype>(text ? std::strlen(text) : 0);
            action.resize(prefix.size() + length);
            DecodeNameText({text, static_cast<size_t>(length)}, action.data() + prefix.size());
            break;
        }
        case varnex::SAVE_STAGE_DIRECTORY:
            action = QStringLiteral("writing directory structure");
            break;
        case varnex::SAVE_STAGE_COPY:
            action = QStringLiteral("copying temporary archive");
            break;
        case varnex::SAVE_STAGE_DELETE:
            action = QStringLiteral("deleting temporary file(s)");
            break;
        default:
            break;
    }
}

}  // namespace

CVarnexDoc::CVarnexDoc() {
    MapHistoryCommands();
}

void CVarnexDoc::SelectFolder(const varnex::FolderEntry* folder, bool implied) {
    m_selected = implied ? varnex::FolderId{} : archive.IdOf(folder);
    m_selectedImplied = implied;
}

varnex::FolderEntry* CVarnexDoc::SelectedFolder() const {
    return archive.Resolve(m_selected);
}

varnex::FolderEntry* CVarnexDoc::SelectedFolderRecord(const std::string& selectedPath) {
    if (!m_selectedImplied) return SelectedFolder();
    varnex::FolderEntry* made =
        selectedPath.empty() ? nullptr : archive.InsertFolder(selectedPath.c_str());
    if (made == nullptr) return nullptr;
    SelectFolder(made, false);
    SetModifiedFlag(true);
    return made;
}

void CVarnexDoc::PostUpdateStatus() {
    // During start-up there is no main window yet; the frame posts its own once it exists.
    if (CFrameWnd* frame = AfxGetMainWnd()) frame->PostCommand(ID_UPDATE_STATUS);
}

void CVarnexDoc::DeleteContents() {
    CDocument::DeleteContents();
    archive.Reset();
    ForgetArchive();
}

void CVarnexDoc::ForgetArchive() {
    ++m_generation;
    SelectFolder(nullptr, false);
    m_diskPath.clear();
    m_savedElsewhere.clear();
    m_toldChangedInPlace = false;
}

bool CVarnexDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return false;
    PostUpdateStatus();
    return true;
}

bool CVarnexDoc::OnOpenDocument(const QString& path) {
    // The engine replaces the open archive only once the new one was read whole.
    if (!ReadArchive(path)) {
        const QString why =
            path + QStringLiteral(": ") + QString::fromStdString(archive.LastError());
        AfxMessageBox(FailureText(AFX_IDP_FAILED_TO_OPEN_DOC, why), MB_ICONEXCLAMATION);
        return false;
    }
    ForgetArchive();
    SetModifiedFlag(false);
    RememberDiskFile(path);
    PostUpdateStatus();
    return true;
}

bool CVarnexDoc::ReadArchive(const QString& path) {
    CWaitCursor wait;
    const QByteArray source = NativePath(path);
    CProgressDlg dialog;
    if (!dialog.Create()) return archive.Open(source.constData());
    varnex::ReadTablesPtr read;
    CWorkerJob job(dialog);
    job.Run([&] {
        job.SetStage(QStringLiteral("Opening archive"), 0);
        job.SetAction(QFileInfo(path).fileName());
        read = archive.ReadFile(source.constData());
    });
    dialog.DestroyWindow();
    if (!read) return false;
    // The views paint and count the old records until here, so only this thread frees them.
    archive.TakeOver(std::move(read));
    return true;
}

void CVarnexDoc::RememberDiskFile(const QString& path) {
    m_diskPath.clear();
    if (archive.sourceFile && varnex::IdentifyFile(*archive.sourceFile, &m_diskFile))
        m_diskPath = QFileInfo(path).absoluteFilePath();
}

bool CVarnexDoc::ChangedOnDisk(const QString& path) const {
    if (m_diskPath.isEmpty() || QFileInfo(path).absoluteFilePath() != m_diskPath) return false;
    // A file that is gone holds nothing that the save could destroy.
    varnex::FileIdentity now;
    return varnex::IdentifyPath(NativePath(path).toStdString(), &now) && !(now == m_diskFile);
}

int CVarnexDoc::AskBeforeOverwriting(const QString& path) const {
    const QString question =
        QStringLiteral(
            "%1 was changed by another program after it was opened or last saved here.\n\n"
            "Overwrite it with this version? The other program's changes would be lost.\n\n"
            "Yes overwrites it, No saves this version under another name (Save As), "
            "Cancel does not save.")
            .arg(QFileInfo(path).fileName());
    // Enter answers Cancel, the one answer that writes nothing.
    return AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3);
}

bool CVarnexDoc::SaveElsewhere() {
    if (!DoSave(QString())) return false;
    m_savedElsewhere = GetPathName();
    return true;
}

void CVarnexDoc::SetPathName(const QString& path, bool addToRecent) {
    // The save that asked ended in a Save As, which has taken its own path already.
    if (!m_savedElsewhere.isEmpty()) {
        m_savedElsewhere.clear();
        return;
    }
    CDocument::SetPathName(path, addToRecent);
}

void CVarnexDoc::OfferReload(const QString& lead) {
    QString text = QString::fromUtf8(varnex::ERROR_SOURCE_CHANGED) +
                   QStringLiteral(
                       "\n\nReload reads it again as it is now; this window's changes are lost. "
                       "Cancel leaves everything as it is; files stored here since the last save "
                       "can still be exported.");
    if (!lead.isEmpty()) text = lead + QStringLiteral("\n\n") + text;
    // Enter answers Cancel: reloading drops this window's changes.
    if (AfxMessageBox(text, MB_RELOADCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDRELOAD) {
        if (CSingleDocTemplate* doc = GetDocTemplate()) (void)doc->ReloadDocument(this);
    }
}

bool CVarnexDoc::CheckSourceReadable() {
    if (!archive.SourceChanged()) return true;
    OfferReload(QString());
    return false;
}

void CVarnexDoc::NoticeChangeInPlace() {
    if (m_toldChangedInPlace || !archive.SourceChanged()) return;
    m_toldChangedInPlace = true;
    (void)CheckSourceReadable();
}

bool CVarnexDoc::OnSaveDocument(const QString& path) {
    // Nothing is written, so the file on disk stays as the other program left it.
    if (archive.SourceChanged()) {
        OfferReload(AfxLoadString(AFX_IDP_FAILED_TO_SAVE_DOC));
        return false;
    }
    // Held from before the check to after the rename, so no other edit slips in between.
    varnex::ArchiveLock lock;
    bool cancelled = false;
    if (!LockArchive(path, lock, &cancelled)) {
        if (!cancelled) {
            ReportSaveFailure(path + QStringLiteral(": ") +
                              QString::fromStdString(lock.LastError()));
        }
        return false;
    }
    if (ChangedOnDisk(path)) {
        switch (AskBeforeOverwriting(path)) {
            case IDYES:
                break;
            case IDNO:
                lock.Release();
                return SaveElsewhere();
            default:
                return false;
        }
    }
    return WriteArchive(path);
}

bool CVarnexDoc::LockArchive(const QString& path, varnex::ArchiveLock& lock, bool* cancelled) {
    const std::string target = NativePath(path).toStdString();
    if (lock.Acquire(target, true, 0) || !lock.Contended()) return lock.Held();
    // Another program saves it now: the wait runs behind a progress window that can cancel it.
    CProgressDlg dialog;
    if (!dialog.Create(nullptr, kProgressDelayMs)) return false;
    dialog.EnableCancel();
    CWorkerJob job(dialog);
    job.Run([&] {
        job.SetStage(QStringLiteral("Waiting for another program to finish changing the archive"),
                     0);
        job.SetAction(QFileInfo(path).fileName());
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
        while (!job.IsCancelled() && !lock.Acquire(target, true, kLockTryMs) && lock.Contended() &&
               std::chrono::steady_clock::now() < until) {
        }
    });
    dialog.DestroyWindow();
    *cancelled = job.IsCancelled();
    if (*cancelled) lock.Release();
    return lock.Held();
}

bool CVarnexDoc::WriteArchive(const QString& path) {
    CWaitCursor wait;
    const QByteArray target = NativePath(path);
    bool saved = false;
    CProgressDlg dialog;
    // An archive without files is written without a progress window; when the window cannot be
    // shown the save runs without one too, on this thread. A save over before the window would
    // appear shows none (the wait cursor and the blocked input say enough).
    if (archive.FileCount() != 0 && dialog.Create(nullptr, kProgressDelayMs)) {
        CWorkerJob job(dialog);
        job.Run([&] {
            // One step per file and one per other stage, so the bar ends with the last stage.
            const std::uint32_t steps = std::min<std::uint64_t>(
                std::uint64_t(archive.FileCount()) + 4, std::numeric_limits<std::uint32_t>::max());
            job.SetStage(QStringLiteral("Saving archive"), steps);
            saved = archive.Save(target.constData(), &CVarnexDoc::OnSaveProgress, &job,
                                 &CVarnexDoc::SaveStopped);
        });
        dialog.DestroyWindow();
    } else {
        saved = archive.Save(target.constData(), nullptr, nullptr);
    }
    if (!saved) {
        if (archive.SourceChanged()) {
            OfferReload(AfxLoadString(AFX_IDP_FAILED_TO_SAVE_DOC));
        } else {
            ReportSaveFailure(QString::fromStdString(archive.LastError()));
        }
        return false;
    }
    RememberDiskFile(path);
    SetModifiedFlag(false);
    return true;
}

bool CVarnexDoc::SaveStopped(void* job) {
    return static_cast<CWorkerJob*>(job)->IsCancelled();
}

void CVarnexDoc::OnSaveProgress(unsigned stage, const char* text, void* job) {
    auto* progress = static_cast<CWorkerJob*>(job);
    // A name nobody would see is not decoded: the step alone keeps the bar right.
    if (stage == varnex::SAVE_STAGE_ENTRY && !progress->ActionDue()) {
        progress->StepIt();
        return;
    }
    // The save's own thread runs one save at a time: the line is reused from file to file.
    thread_local QString action;
    SetSaveAction(stage, text, action);
    progress->StepIt(action);
}
