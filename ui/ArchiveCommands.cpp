// The main window's commands that look at the archive without changing it: Properties of the
// focused file or of the archive, Test Archive with its report, and the preview pane.
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QSplitter>

#include "app/NameText.h"
#include "app/VarnexDoc.h"
#include "archive/ArchivePath.h"
#include "archive/Verify.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/WorkerJob.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/PreviewPane.h"
#include "ui/PropertiesDlg.h"
#include "ui/TestReportDlg.h"
#include "ui/VarnexView.h"

void CMainFrame::OnProperties() {
    auto* doc = dynamic_cast<CVarnexDoc*>(GetActiveDocument());
    if (doc == nullptr) return;
    // As in a file manager: the focused file while the list is the active pane, else the
    // archive itself.
    const CVarnexView* list = GetRightPane();
    const varnex::FileEntry* file =
        list != nullptr && GetActiveView() == list ? list->GetFocusedFile() : nullptr;
    if (file != nullptr) {
        CPropertiesDlg dialog(QStringLiteral("Properties of %1").arg(NameText(file->Name())),
                              FileProperties(doc->archive, *file), this);
        dialog.DoModal();
        return;
    }
    CPropertiesDlg dialog(QStringLiteral("Archive Properties"), ArchiveProperties(doc->archive),
                          this);
    dialog.DoModal();
}

void CMainFrame::OnTestArchive() {
    auto* doc = dynamic_cast<CVarnexDoc*>(GetActiveDocument());
    if (doc == nullptr) return;
    TestOutcome outcome;
    outcome.files = doc->archive.FileCount();
    {
        // The progress window keeps every other window from taking input and the job keeps the
        // views off the archive, so it stays as it is while the workers read it.
        CProgressDlg progress;
        if (!progress.Create(this)) {
            AfxMessageBox(QStringLiteral("ERROR: the progress window could not be shown; the "
                                         "archive was not tested."),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        progress.EnableCancel();
        CWorkerJob job(progress);
        const auto report = [&](const varnex::FileEntry& file, varnex::EntryFault fault,
                                const std::string& detail) {
            ++outcome.checked;
            const QString path = NameText(varnex::FilePath(file));
            for (const std::string& reason : {varnex::UnsafeNameReason(file), detail}) {
                if (!reason.empty())
                    outcome.findings.push_back({&file, path, QString::fromStdString(reason)});
            }
            (void)fault;  // a fault always comes with its detail
            job.StepIt(path);
        };
        job.Run([&] {
            job.SetStage(QStringLiteral("Testing archive"), outcome.files);
            varnex::VerifyArchive(doc->archive, 0, report, [&job] { return !job.IsCancelled(); });
        });
        progress.DestroyWindow();
    }
    CTestReportDlg report(
        outcome, [this](const varnex::FileEntry* file) { SelectArchiveFile(file); }, this);
    report.DoModal();
}

void CMainFrame::SelectArchiveFile(const varnex::FileEntry* file) {
    CLeftView* tree = GetLeftPane();
    CVarnexView* list = GetRightPane();
    if (tree == nullptr || list == nullptr || file == nullptr) return;
    tree->SelectFolderPath(file->Folder() != nullptr ? std::string_view(file->Folder()->CName())
                                                     : std::string_view());
    const int row = list->Model()->RowOf(file);
    if (row < 0) return;
    const QModelIndex index = list->Model()->index(row, 0);
    list->Selection()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (auto* view = qobject_cast<QAbstractItemView*>(list->FocusTarget())) view->scrollTo(index);
    SetActiveView(list, true);
}

void CMainFrame::OnViewPreview() {
    if (m_preview != nullptr) m_preview->setVisible(!m_preview->isVisible());
}
