// The Export command of the main window: the export dialog, the target directory, and one run
// of the export engine under the progress window for the chosen scope.
#include <QDir>
#include <QFile>

#include "app/VarnexDoc.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerJob.h"
#include "transfer/OutputTree.h"
#include "transfer/dialogs/ExportDlg.h"
#include "transfer/dialogs/ProgressObserver.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

namespace {

using varnex::ExportScope;

// The scope the dialog starts with; the scopes below it are disabled there, so the rows of
// the list are only exported while it shows some.
int InitialScope(const CVarnexView* list) {
    // A filter that hides every row counts as an empty list, since rowCount gives the shown rows
    // only.
    if (list == nullptr || list->Model()->rowCount() == 0) return int(ExportScope::FolderTree);
    if (!list->Selection()->hasSelection()) return int(ExportScope::FolderFiles);
    return int(ExportScope::SelectedFiles);
}

// The typed target folder with a separator at its end; "~" stands for the home directory.
QString TargetDirectory(QString typed) {
    // Only a "~" on its own or before a slash is replaced: with the home directory /home/me,
    // "~/out" becomes "/home/me/out/", while "~bob" is taken as a plain name and becomes "~bob/".
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) {
        typed.replace(0, 1, QDir::homePath());
    }
    // An empty path stays empty instead of becoming "/", so that CreateDirectoryStructure can
    // refuse it.
    if (!typed.isEmpty() && !typed.endsWith(QLatin1Char('/'))) typed += QLatin1Char('/');
    return typed;
}

// Why a run could not start, or the account of one that ran, also when it was cancelled.
void Report(const varnex::ExportEngine& engine) {
    if (!engine.LastError().empty()) {
        QString text = QString::fromStdString(engine.LastError());
        if (!engine.ErrorDetail().empty()) {
            text += QStringLiteral("\n\n") + QString::fromStdString(engine.ErrorDetail());
        }
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ShowTransferSummary(
        engine.Cancelled() ? QStringLiteral("Export cancelled") : QStringLiteral("Export finished"),
        engine.Summary(), engine.Cancelled());
}

}  // namespace

// The command is available as soon as the archive holds a file or a folder record, so an archive
// with nothing but empty folders can be exported too.
void CMainFrame::OnUpdateExport(CCmdUI* ui) {
    const auto* doc = dynamic_cast<const CVarnexDoc*>(GetActiveDocument());
    ui->Enable(doc != nullptr &&
               (doc->archive.FileCount() != 0 || doc->archive.FolderCount() != 0));
}

void CMainFrame::OnExport() {
    auto* doc = dynamic_cast<CVarnexDoc*>(GetActiveDocument());
    // The same condition as in OnUpdateExport, tested again here so that the handler does not
    // depend on the enabled state.
    if (doc == nullptr || (doc->archive.FileCount() == 0 && doc->archive.FolderCount() == 0)) {
        AfxGetPrompts().Beep();
        return;
    }
    CExportDlg dlg(this);
    dlg.m_scope = InitialScope(GetRightPane());
    if (dlg.DoModal() != IDOK) return;
    // The typed file type counts only with its option switched on; otherwise an empty string goes
    // to the engine.
    const QString fileType =
        dlg.m_onlyFileType != 0 && !dlg.m_fileType.isEmpty() ? dlg.m_fileType : QString();
    const QString targetDir = TargetDirectory(dlg.m_targetPath);
    // Made before any scope runs, so a directory that cannot be created ends the command here,
    // before a progress window opens.
    if (!CreateDirectoryStructure(targetDir)) {
        AfxMessageBox(QString::fromUtf8(varnex::ERROR_TARGET_DIRECTORY),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const bool folders = dlg.m_useFolderNames == 1;
    const bool overwrite = dlg.m_overwriteExisting == 1;
    // The bool results are dropped because RunExport has told the user by then how the run went.
    switch (static_cast<ExportScope>(dlg.m_scope)) {
        case ExportScope::SelectedFiles:
            ExportSelectedFiles(targetDir, folders, overwrite, fileType);
            break;
        case ExportScope::FolderFiles:
            ExportFolderFiles(targetDir, folders, overwrite, fileType);
            break;
        case ExportScope::FolderTree:
            ExportFolderTree(targetDir, folders, overwrite, fileType);
            break;
        // The Archive scope, and also a value that matches none of the cases above.
        default:
            ExportArchive(targetDir, folders, overwrite, fileType);
            break;
    }
}

bool CMainFrame::CreateDirectoryStructure(const QString& path) {
    // An empty path names no directory: the export never falls back to "/" or the start folder.
    if (path.isEmpty()) return false;
    std::string error;
    return varnex::MakeTargetDirectory(QFile::encodeName(path).toStdString(), &error);
}

bool CMainFrame::ExportSelectedFiles(const QString& targetDir, bool useFolderNames,
                                     bool overwriteExisting, const QString& fileType) {
    return RunExport(ExportScope::SelectedFiles, targetDir, useFolderNames, overwriteExisting,
                     fileType);
}

bool CMainFrame::ExportFolderFiles(const QString& targetDir, bool useFolderNames,
                                   bool overwriteExisting, const QString& fileType) {
    return RunExport(ExportScope::FolderFiles, targetDir, useFolderNames, overwriteExisting,
                     fileType);
}

bool CMainFrame::ExportFolderTree(const QString& targetDir, bool useFolderNames,
                                  bool overwriteExisting, const QString& fileType) {
    return RunExport(ExportScope::FolderTree, targetDir, useFolderNames, overwriteExisting,
                     fileType);
}

bool CMainFrame::ExportArchive(const QString& targetDir, bool useFolderNames,
                               bool overwriteExisting, const QString& fileType) {
    return RunExport(ExportScope::Archive, targetDir, useFolderNames, overwriteExisting, fileType);
}

// Runs one export from start to report: it collects what the tree and the list have selected,
// opens the progress window, lets the engine work through a job and shows the outcome. The result
// is true only for a run without error, cancellation or failed files.
bool CMainFrame::RunExport(ExportScope scope, const QString& targetDir, bool useFolderNames,
                           bool overwriteExisting, const QString& fileType) {
    auto* doc = dynamic_cast<CVarnexDoc*>(GetActiveDocument());
    const CVarnexView* list = GetRightPane();
    const CLeftView* tree = GetLeftPane();
    if (doc == nullptr) return false;
    varnex::ExportSelection selection;
    selection.folderIsImplicit = doc->SelectedIsImplied();
    selection.folder = doc->SelectedFolder();
    selection.folderPath = tree != nullptr ? tree->GetSelectedPath() : std::string();
    if (list != nullptr) {
        // The selected rows matter only for SelectedFiles; with the other scopes GetAllFiles
        // supplies the list's files.
        selection.files =
            scope == ExportScope::SelectedFiles ? list->GetSelectedFiles() : list->GetAllFiles();
    }
    varnex::ExportOptions options;
    // The same encoding as in CreateDirectoryStructure, so the engine gets the very directory that
    // was made there.
    options.targetDir = QFile::encodeName(targetDir).toStdString();
    options.useFolderNames = useFolderNames;
    options.overwriteExisting = overwriteExisting;
    options.fileType = fileType.toStdString();

    CWaitCursor wait;
    CProgressDlg progress;
    // Without its window the run could be neither followed nor cancelled: it does not start.
    if (!progress.Create(this)) {
        AfxMessageBox(
            QStringLiteral("ERROR: the progress window could not be shown; nothing was exported."),
            MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    progress.EnableCancel();
    // Progress window, job, observer and engine each build on the one before, so they must be
    // declared in this order; they are destroyed in reverse, the engine first.
    CWorkerJob job(progress);
    CProgressObserver observer(job);
    varnex::ExportEngine engine(doc->archive, observer, varnex::ParallelTransferSettings());
    // The lambda takes local variables by reference and Report reads the engine next, so this
    // relies on Run returning only after the engine has finished.
    job.Run([&] { engine.Run(scope, selection, options); });
    progress.DestroyWindow();
    Report(engine);
    // Stricter than the title of the summary: when 1 of 100 files fails and the run is not
    // cancelled, the title can still be "Export finished", but the result is false.
    return engine.Error() == varnex::ExportError::None && !engine.Cancelled() &&
           engine.Failures().empty();
}
