// Update from Folder: the dialog compares a directory with an archive folder and lists the
// changes; on OK the sync runs under the progress window as one undo step.
#include "app/VarnexDoc.h"
#include "archive/Codepage.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerJob.h"
#include "transfer/FolderSync.h"
#include "transfer/dialogs/ProgressObserver.h"
#include "transfer/dialogs/SyncDlg.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

namespace {

// The closing account: the counts, then what was refused or failed, one to a line.
QString SyncReport(const varnex::SyncPlan& plan, const varnex::FolderSync& sync) {
    QString text = QString::fromStdString(varnex::SyncCountsLine(sync.Counts()));
    for (const auto* list : {&plan.refused, &sync.Refused(), &sync.Failures()}) {
        for (const varnex::NamedFailure& named : *list) {
            text += QStringLiteral("\n") + QString::fromStdString(named.name + ": " + named.reason);
        }
    }
    return text;
}

}  // namespace

void CMainFrame::OnUpdateFromFolder() {
    auto* doc = dynamic_cast<CVarnexDoc*>(GetActiveDocument());
    if (doc == nullptr) return;
    CSyncDlg dlg(doc->archive, this);
    if (const CLeftView* tree = GetLeftPane()) {
        dlg.m_folder = QString::fromStdString(varnex::Cp1252ToUtf8(tree->GetSelectedPath()));
    }
    if (dlg.DoModal() != IDOK) return;
    CWaitCursor wait;
    CProgressDlg progress;
    if (!progress.Create(this)) {
        AfxMessageBox(
            QStringLiteral("ERROR: the progress window could not be shown; nothing was changed."),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    progress.EnableCancel();
    CWorkerJob job(progress);
    CProgressObserver observer(job);
    varnex::FolderSync sync(doc->archive, observer, varnex::ParallelTransferSettings());
    bool finished = false;
    job.Run([&] {
        finished = sync.Apply(dlg.m_plan, {dlg.m_deleteMissing != 0, varnex::LEVEL_AS_STORED});
    });
    progress.DestroyWindow();
    if (sync.Changed()) doc->SetModifiedFlag(true);
    QString title = finished ? QStringLiteral("Update from Folder finished")
                             : QStringLiteral("Update from Folder stopped");
    bool trouble = !finished || !dlg.m_plan.refused.empty() || !sync.Refused().empty() ||
                   !sync.Failures().empty();
    AfxMessageBox(title + QStringLiteral("\n\n") + SyncReport(dlg.m_plan, sync),
                  MB_OK | (trouble ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
    // The tree rebuilds, selects its node again and so refills the list.
    doc->UpdateAllViews(GetRightPane());
    PostCommand(ID_UPDATE_STATUS);
}
