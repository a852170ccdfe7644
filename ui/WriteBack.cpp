/*
 * Opens archive entries in other programs as copies on disk and carries changes made to those
 * copies back into the archive. CopyOf supplies the copy and OpenFile or OpenWith starts a program
 * on it; CheckCopies later compares copies with the state last seen and asks about changes that
 * have settled. A yes leads to TakeBack when the entry still exists or AddBack when it is gone,
 * both working on the job thread and marking the copy only after success. The document's
 * generation number ties a copy to its archive, so AskAbout and ConfirmClose compare it before
 * writing. ConfirmClose offers the same write-backs before the window closes.
 */
#include "ui/WriteBack.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <functional>
#include <string>

#include "app/NameText.h"
#include "app/VarnexDoc.h"
#include "app/VarnexSettings.h"
#include "archive/ArchivePath.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerJob.h"
#include "transfer/EntryUpdate.h"
#include "ui/FileListModel.h"
#include "ui/MainFrame.h"
#include "ui/OpenWithDlg.h"
#include "ui/OpenedCopies.h"
#include "ui/ProgramLauncher.h"
#include "ui/VarnexView.h"
#include "ui/ViewFileCommand.h"

namespace {

// Most copies the closing question names one by one.
constexpr int kNamedAtClose = 12;

// How long a write-back runs before its progress window appears.
constexpr int kProgressDelayMs = 400;

QString Utf8Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Disk paths are decoded by Qt's own file name rule, not as UTF-8 like the error texts, so that Qt
// encodes the result back to the same file.
QString DiskText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// An archive path as the list shows it, in single quotes as the write-back questions have it.
QString Quoted(const std::string& archivePath) {
    return QuotedNameText(archivePath, u'\'');
}

// Runs `work` (reading a copy and compressing it into the archive) on the job thread: the
// window's thread never waits on the disk or on compression. The progress window shows only
// when the work takes a while.
bool OnJobThread(QWidget* frame, const OpenedCopy& copy, const std::function<bool()>& work,
                 std::string* error) {
    CProgressDlg progress;
    // Without a window the work is not run at all: the caller gets false and this text, and the
    // archive stays as it was.
    if (!progress.Create(frame, kProgressDelayMs)) {
        *error = "the progress window could not be shown";
        return false;
    }
    CWorkerJob job(progress);
    bool done = false;
    // The lambda uses locals of this function and of its caller by reference, so Run must not
    // return before the work has ended; done is read right after it.
    job.Run([&] {
        job.SetStage(QStringLiteral("Updating the archive"), 0);
        job.SetAction(Quoted(copy.archivePath));
        done = work();
    });
    progress.DestroyWindow();
    return done;
}

// Equal sizes mean the entry was stored as it is: 1000 of 1000 bytes gives false, 400 of 1000
// gives true. An empty entry, 0 of 0, shows nothing either way and counts as compressed, so that
// content added later is not left uncompressed on its account.
bool WasCompressed(const OpenedCopy& copy) {
    const bool empty = copy.data.storedSize == 0 && copy.data.originalSize == 0;
    return empty || copy.data.storedSize != copy.data.originalSize;
}

}  // namespace

CWriteBack::CWriteBack(CMainFrame* frame)
    : QObject(frame), m_frame(frame), m_copies(new COpenedCopies(this)) {
    // Posted, so a question waits for any modal window and runs where activation's does.
    connect(m_copies, &COpenedCopies::ChangeNoticed, this,
            [this] { m_frame->PostCommand(ID_CHECK_ARCHIVE_FILE); });
}

// Null when no document is active or it is of another type. TakeBack and AddBack use the result
// unchecked, so they may be called only once the copy's generation has been matched against an
// open document.
CVarnexDoc* CWriteBack::Doc() const {
    return dynamic_cast<CVarnexDoc*>(m_frame->GetActiveDocument());
}

// Null means no copy. The error is filled when the directory or the extraction failed, but not
// when there is no document, which the commands here rule out first.
OpenedCopy* CWriteBack::CopyOf(const varnex::FileEntry& file, QString* error) {
    CVarnexDoc* doc = Doc();
    if (doc == nullptr) return nullptr;
    if (OpenedCopy* copy = m_copies->Reusable(doc->archive, file, doc->ArchiveGeneration()))
        return copy;
    std::string why;
    OpenedCopy* copy = nullptr;
    const std::string directory = ViewDirectory(&why);
    // Make is skipped without a usable directory, so the reason reported is the one ViewDirectory
    // gave.
    if (!directory.empty()) {
        copy = m_copies->Make(doc->archive, file, doc->ArchiveGeneration(), directory, &why);
    }
    if (copy == nullptr) *error = Utf8Text(why);
    return copy;
}

// An empty command falls back to the program kept for the file's extension, then to the general
// view command; only when all three are empty does the desktop choose.
bool CWriteBack::OpenFile(const varnex::FileEntry& file, const QString& command, QString* error) {
    const OpenedCopy* copy = CopyOf(file, error);
    if (copy == nullptr) return false;
    QString program = command;
    if (program.isEmpty()) program = OpenWithSetting(NameText(file.Extension()));
    if (program.isEmpty()) program = ViewCommandSetting();
    const QString path = DiskText(copy->path);
    if (!program.isEmpty()) return StartProgram(program, path, error);
    // Built from a local path, so a '#' or '?' in the file name stays part of the name instead of
    // starting a fragment or query.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        *error = QStringLiteral("no program could open it");
        return false;
    }
    return true;
}

void CWriteBack::ViewSelected() {
    CWaitCursor wait;
    const CVarnexView* list = m_frame->GetRightPane();
    CVarnexDoc* doc = Doc();
    // The focused file is null unless its row is also selected, so a selection without the focus
    // in it opens nothing.
    if (doc == nullptr || list == nullptr || list->GetFocusedFile() == nullptr) return;
    const std::vector<const varnex::FileEntry*> files = list->GetSelectedFiles();
    // Exactly ASK_ABOVE_FILES files still open without a question.
    if (files.size() > ASK_ABOVE_FILES &&
        AfxMessageBox(QStringLiteral("Open %1 files, each in its own program?").arg(files.size()),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Failures are gathered and shown in one box at the end, so a file that cannot be opened does
    // not hold back the rest.
    QStringList failures;
    for (const varnex::FileEntry* file : files) {
        // Bytes of an archive file that another program rewrote would be another entry's.
        if (file->Data().file == doc->archive.sourceFile && !doc->CheckSourceReadable()) return;
        QString error;
        if (!OpenFile(*file, QString(), &error)) {
            failures << QStringLiteral("ERROR: Cannot view \"%1\": %2.")
                            .arg(NameText(file->Name()), error);
        }
    }
    if (!failures.isEmpty())
        AfxMessageBox(failures.join(QLatin1Char('\n')), MB_OK | MB_ICONEXCLAMATION);
}

void CWriteBack::OpenWith() {
    const CVarnexView* list = m_frame->GetRightPane();
    CVarnexDoc* doc = Doc();
    const varnex::FileEntry* file = list != nullptr ? list->GetFocusedFile() : nullptr;
    if (doc == nullptr || file == nullptr) return;
    const QString extension = NameText(file->Extension());
    COpenWithDlg dialog(NameText(file->Name()), extension, m_frame);
    dialog.m_command = OpenWithSetting(extension);
    dialog.m_always = dialog.m_command.isEmpty() ? 0 : 1;
    // Remembered now because the dialog can change m_always, and only a tick that was there before
    // can be taken away.
    const bool kept = dialog.m_always != 0;
    dialog.m_recent = RecentCommands();
    // Without a kept program the last one run is offered, not kept unless ticked.
    if (!kept && !dialog.m_recent.isEmpty()) dialog.m_command = dialog.m_recent.front();
    if (dialog.DoModal() != IDOK) return;
    // The choice is kept only when asked to; unticking a kept one forgets it.
    if (dialog.m_useDesktop) {
        // The desktop keeps its own choice.
    } else {
        (void)NoteRecentCommand(dialog.m_command);
        // Ticked stores the command for the extension. Unticked after being kept stores an empty
        // one, which sends OpenFile on to the general view command. Never ticked leaves the
        // setting alone.
        if (dialog.m_always != 0) {
            (void)RememberOpenWith(extension, dialog.m_command);
        } else if (kept) {
            (void)RememberOpenWith(extension, QString());
        }
    }
    CWaitCursor wait;
    if (file->Data().file == doc->archive.sourceFile && !doc->CheckSourceReadable()) return;
    QString error;
    // The chooser needs the copy itself, while OpenFile makes its own. If no copy comes back, the
    // chooser is not called and the error from CopyOf is the one shown.
    const OpenedCopy* copy = dialog.m_useDesktop ? CopyOf(*file, &error) : nullptr;
    const bool opened = dialog.m_useDesktop ? copy != nullptr && OpenWithDesktopChooser(
                                                                     DiskText(copy->path), &error)
                                            : OpenFile(*file, dialog.m_command, &error);
    if (!opened) {
        AfxMessageBox(
            QStringLiteral("ERROR: Cannot open \"%1\": %2.").arg(NameText(file->Name()), error),
            MB_OK | MB_ICONEXCLAMATION);
    }
}

// Asks about each changed copy in turn. If a second change is noticed while a question is open,
// the nested call only sets m_recheck and returns; when the list is done, the outer loop goes
// round once more and finds it.
void CWriteBack::CheckCopies() {
    // A question runs its own event loop: a change seen under it is asked about after it.
    if (m_checking) {
        m_recheck = true;
        return;
    }
    m_checking = true;
    do {
        m_recheck = false;
        for (OpenedCopy* copy : m_copies->ChangedSinceSeen()) {
            // Read afresh for each copy, because earlier questions may have stood open since the
            // list was made.
            const CopyState state = COpenedCopies::StateOf(copy->path);
            if (!state.exists || state == copy->seen) continue;
            // A copy still being written is left unmarked, so the later look finds it changed
            // again.
            if (!COpenedCopies::Settled(state)) {
                m_copies->LookAgainLater();
                continue;
            }
            // Noted before asking: the question's own closing activates the window again.
            COpenedCopies::MarkSeen(*copy, state);
            AskAbout(*copy, state);
        }
    } while (m_recheck);
    m_checking = false;
}

// The entry is looked up by its id first, which finds it under a new path too. Null also stands
// for a wrong generation, so callers that take null as deleted must compare generations
// beforehand.
varnex::FileEntry* CWriteBack::PresentEntry(const OpenedCopy& copy) const {
    CVarnexDoc* doc = Doc();
    if (doc == nullptr || doc->ArchiveGeneration() != copy.generation) return nullptr;
    if (varnex::FileEntry* file = doc->archive.Resolve(copy.file)) return file;
    // Deleted, and a file of the same path made since: that one is what the copy stands for.
    return varnex::FindFileByPath(doc->archive, copy.archivePath);
}

void CWriteBack::AskAbout(OpenedCopy& copy, const CopyState& state) {
    const CVarnexDoc* doc = Doc();
    if (doc == nullptr || doc->ArchiveGeneration() != copy.generation) {
        AfxMessageBox(QStringLiteral("%1 was changed by another program, but the archive it came "
                                     "from is no longer open, so nothing was written. The "
                                     "changed copy stays in %2 until Varnex ends.")
                          .arg(Quoted(copy.archivePath), DiskText(copy.directory)),
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (varnex::FileEntry* file = PresentEntry(copy)) {
        const std::string present = varnex::FilePath(*file);
        QString text =
            QStringLiteral("%1 was changed by another program. Update it in the archive?")
                .arg(Quoted(present));
        // The entry was renamed or moved since it was opened; both paths are named so the user
        // knows which entry will be overwritten.
        if (present != copy.archivePath) {
            text +=
                QStringLiteral("\n\nIt was %1 when it was opened.").arg(Quoted(copy.archivePath));
        }
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            (void)TakeBack(copy, *file, state);
        }
        return;
    }
    std::string folder, name;
    varnex::SplitArchivePath(copy.archivePath, &folder, &name);
    const QString text = QStringLiteral(
                             "%1 was changed by another program, but it is no longer "
                             "in the archive. Add it back into %2?")
                             .arg(Quoted(copy.archivePath),
                                  folder.empty() ? QStringLiteral("[Root]") : Quoted(folder));
    if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES) (void)AddBack(copy, state);
}

bool CWriteBack::TakeBack(OpenedCopy& copy, varnex::FileEntry& file, const CopyState& state) {
    CVarnexDoc* doc = Doc();
    CWaitCursor wait;
    std::string error;
    const int level = CVarnexSettings::Current().compressionLevel;
    // Either the progress window or the update may fail, and both write to the same error. The
    // copy is then not marked as taken back.
    if (!OnJobThread(
            m_frame, copy,
            [&] {
                return varnex::UpdateEntryFromDisk(doc->archive, file, copy.path, &error, level);
            },
            &error)) {
        AfxMessageBox(QStringLiteral("ERROR: Cannot update %1 in the archive: %2.")
                          .arg(Quoted(varnex::FilePath(file)), Utf8Text(error)),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The state passed on was read before the update began, so a save made during the update still
    // differs from it.
    COpenedCopies::MarkTakenBack(doc->archive, copy, file, state);
    doc->SetModifiedFlag(true);
    // The entry kept its row, so refreshing that row is enough here.
    if (CVarnexView* list = m_frame->GetRightPane()) list->Model()->Refresh(&file);
    m_frame->PostCommand(ID_UPDATE_STATUS);
    return true;
}

bool CWriteBack::AddBack(OpenedCopy& copy, const CopyState& state) {
    CVarnexDoc* doc = Doc();
    CWaitCursor wait;
    std::string error;
    // The entry is gone, so the sizes recorded with the copy are what tells whether it had been
    // compressed.
    const int level = varnex::UpdateLevel(doc->archive, WasCompressed(copy),
                                          CVarnexSettings::Current().compressionLevel);
    // Doubles as the result: it stays null when the progress window failed as well as when adding
    // did, so the returned bool is not needed.
    varnex::FileEntry* file = nullptr;
    (void)OnJobThread(
        m_frame, copy,
        [&] {
            file =
                varnex::AddEntryFromDisk(doc->archive, copy.archivePath, copy.path, level, &error);
            return file != nullptr;
        },
        &error);
    if (file == nullptr) {
        AfxMessageBox(QStringLiteral("ERROR: Cannot add %1 back into the archive: %2.")
                          .arg(Quoted(copy.archivePath), Utf8Text(error)),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    COpenedCopies::MarkTakenBack(doc->archive, copy, *file, state);
    doc->SetModifiedFlag(true);
    // Its folder may be new: the tree rebuilds, selects its node again and refills the list.
    doc->UpdateAllViews(nullptr);
    m_frame->PostCommand(ID_UPDATE_STATUS);
    return true;
}

// True lets the window close. Cancel and a failed write-back give false.
bool CWriteBack::ConfirmClose() {
    const std::vector<OpenedCopy*> changed = m_copies->NotTakenBack();
    if (changed.empty()) return true;
    const CVarnexDoc* doc = Doc();
    QStringList lines;
    for (const OpenedCopy* copy : changed) {
        // With 15 changed copies, 12 are named and the last line says "and 3 more"; with exactly
        // 12 the loop ends before this line is added.
        if (lines.size() == kNamedAtClose) {
            lines << QStringLiteral("and %1 more").arg(changed.size() - kNamedAtClose);
            break;
        }
        const bool open = doc != nullptr && doc->ArchiveGeneration() == copy->generation;
        lines << (open ? Quoted(copy->archivePath)
                       : QStringLiteral("%1 (its archive is no longer open: %2)")
                             .arg(Quoted(copy->archivePath), DiskText(copy->path)));
    }
    const QString text =
        QStringLiteral(
            "These files were changed by other programs, and the changes are not in "
            "the archive:\n\n%1\n\nUpdate them in the archive before closing? No "
            "closes and deletes the changed copies; Cancel keeps Varnex open.")
            .arg(lines.join(QLatin1Char('\n')));
    // Cancel is the default button, so a hasty Enter does not delete the changed copies.
    const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
    if (answer == IDCANCEL) return false;
    if (answer == IDNO) return true;
    for (OpenedCopy* copy : changed) {
        // There is no open archive to write such a copy to, so it is passed over and does not keep
        // the window open.
        if (doc == nullptr || doc->ArchiveGeneration() != copy->generation) continue;
        const CopyState state = COpenedCopies::StateOf(copy->path);
        // The generation matched above, so null here means the entry is gone and the copy is added
        // back.
        varnex::FileEntry* file = PresentEntry(*copy);
        // A failure is reported; the window stays, so the changes are not lost unseen.
        if (!(file != nullptr ? TakeBack(*copy, *file, state) : AddBack(*copy, state)))
            return false;
    }
    return true;
}
