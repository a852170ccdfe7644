// The Import command of the main window and files dropped onto it: the import dialog, then one
// run of the import engine under the progress window, and the views updated once at its end.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

#include "app/VarnexDoc.h"
#include "app/VarnexSettings.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerJob.h"
#include "transfer/ImportEngine.h"
#include "transfer/dialogs/CompressionChoice.h"
#include "transfer/dialogs/ImportDlg.h"
#include "transfer/dialogs/ProgressObserver.h"
#include "ui/DragData.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

void CMainFrame::OnImport() {
    RunImportDialog({});
}

void CMainFrame::OnDropFiles(const QStringList& paths) {
    activateWindow();
    raise();
    RunImportDialog(paths);
}

QStringList CMainFrame::DroppedPaths(const QMimeData* data) const {
    const auto* doc = dynamic_cast<const CVarnexDoc*>(GetActiveDocument());
    return DroppedDiskPaths(data, doc != nullptr ? &doc->archive : nullptr);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // The dialog is modal: the drag source must not wait for it to end. A drop made while a
    // job owns the archive is taken up once it ended.
    QMetaObject::invokeMethod(
        this, [this, paths] { CWorkerJob::AfterJobs(this, [this, paths] { OnDropFiles(paths); }); },
        Qt::QueuedConnection);
}

void CMainFrame::RunImportDialog(const QStringList& dropped) {
    const auto* doc = dynamic_cast<const CVarnexDoc*>(GetActiveDocument());
    if (doc == nullptr) return;
    CImportDlg dlg(this);
    dlg.m_dropped = dropped;
    // A dropped directory brings what it holds.
    if (std::any_of(dropped.begin(), dropped.end(),
                    [](const QString& path) { return QFileInfo(path).isDir(); })) {
        dlg.m_includeSubfolders = 1;
    }
    dlg.m_compression = CompressionChoiceOf(CVarnexSettings::Current().compressionLevel);
    if (!doc->SelectedIsRoot()) dlg.m_target = 1;
    // A "NORK" archive is never compressed, however the dialog was opened.
    if (!varnex::HoldsCompressedData(doc->archive.Signature())) dlg.m_allowCompression = false;
    if (dlg.DoModal() != IDOK) return;
    varnex::ImportRequest request;
    request.sources = dlg.m_fileList;
    request.level = dlg.GetCompressionLevel();
    request.intoRoot = dlg.m_target == 0;
    request.replaceExisting = dlg.m_replaceExisting == 1;
    request.includeSubfolders = dlg.m_includeSubfolders == 1;
    ImportFiles(request);
    PostCommand(ID_UPDATE_STATUS);
}

void CMainFrame::ImportFiles(const varnex::ImportRequest& request) {
    auto* doc = dynamic_cast<CVarnexDoc*>(GetActiveDocument());
    if (doc == nullptr || request.sources.empty()) return;
    CWaitCursor wait;
    const CLeftView* tree = GetLeftPane();
    varnex::ImportTarget target;
    if (!request.intoRoot) {
        // The engine makes an implied tree level a folder record, and keeps it only when
        // something went into it; when it cannot be made nothing is imported.
        target.folderIsImplicit = doc->SelectedIsImplied();
        target.folder = doc->SelectedFolder();
        if (target.folderIsImplicit && tree != nullptr) target.folderPath = tree->GetSelectedPath();
    }
    CProgressDlg progress;
    // Without its window the run could be neither followed nor cancelled: it does not start.
    if (!progress.Create(this)) {
        AfxMessageBox(
            QStringLiteral("ERROR: the progress window could not be shown; nothing was imported."),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    progress.EnableCancel();
    CWorkerJob job(progress);
    CProgressObserver observer(job);
    varnex::ImportEngine engine(doc->archive, observer, varnex::ParallelTransferSettings());
    job.Run([&] { engine.ImportFiles(request, target); });
    progress.DestroyWindow();
    // A run that passed everything over or failed on every file leaves the document as it was.
    if (engine.Changed()) doc->SetModifiedFlag(true);
    if (!engine.LastError().empty() && !engine.Cancelled()) {
        AfxMessageBox(QString::fromStdString(engine.LastError()), MB_OK | MB_ICONEXCLAMATION);
    } else {
        ShowTransferSummary(engine.Cancelled() ? QStringLiteral("Import cancelled")
                                               : QStringLiteral("Import finished"),
                            engine.Summary(), engine.Cancelled());
    }
    // The tree rebuilds, selects its node again and so refills the list.
    doc->UpdateAllViews(GetRightPane());
}
