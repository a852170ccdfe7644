// While a job owns the archive the windows keep off it: what reaches the editor during a save,
// before its progress window shows, waits for the save's end. Run under ThreadSanitizer, a read
// of the lists the save sorts would also be reported as a race.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <string>

#include "FrameFixture.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "framework/WorkerJob.h"
#include "transfer/dialogs/ImportDlg.h"
#include "ui/DragData.h"
#include "ui/FindDialog.h"
#include "ui/FindResultsModel.h"
#include "ui/MainFrame.h"

namespace {

using varnex::test::AddFile;
using varnex::test::WriteAll;

constexpr int kFiles = 300;

class BusyDocumentTest : public FrameTest {};

// Each entry of the archive at `path`, read afresh from the file.
std::uint32_t SavedFileCount(const std::string& path) {
    varnex::Archive saved;
    return saved.Open(path.c_str()) ? saved.FileCount() : 0;
}

TEST_F(BusyDocumentTest, FindDropAndPostedCommandDuringASaveWaitForItsEnd) {
    StartOn([](varnex::Archive& archive) {
        for (int i = 0; i < kFiles; ++i) {
            AddFile(archive, nullptr, ("f" + std::to_string(i) + ".txt").c_str(), "data");
        }
    });
    const std::string path = DataPath("test.pak");
    const std::string dropped = DataPath("dropped.txt");
    WriteAll(dropped, "dropped");

    // The Find window shows the archive as it was, then goes to the back.
    Frame()->PostCommand(ID_EDIT_FIND);
    Drain();
    CFindDialog* find = Frame()->GetFindDialog();
    ASSERT_NE(find, nullptr);
    while (find->Searching()) Drain();
    ASSERT_EQ(find->ResultsModel()->rowCount(), kFiles);
    Frame()->activateWindow();
    RunIdle();
    while (find->Searching()) Drain();
    // A file the Find window does not know of yet, saved below.
    AddFile(Doc()->archive, nullptr, "new.txt", "new");
    const auto* shownSnapshot = find->ResultsModel()->Snapshot();

    // The import dialog a drop opens, as it is reached.
    bool dialogDuringJob = false;
    std::uint32_t savedWhenDialog = 0;
    prompts.dialogs.push_back([&](CDialog& d) {
        EXPECT_NE(dynamic_cast<CImportDlg*>(&d), nullptr);
        dialogDuringJob = CWorkerJob::Running();
        savedWhenDialog = SavedFileCount(path);
        return IDCANCEL;
    });

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dropped))});
    int reports = 0;
    bool actedBeforeShown = false;
    bool searchedDuringJob = false;
    int searchesDone = 0;
    const QMetaObject::Connection counting =
        QObject::connect(find, &CFindDialog::SearchDone, find, [&] {
            if (CWorkerJob::Running()) ++searchesDone;
        });
    bool snapshotChanged = false;
    bool modifiedDuringJob = false;
    CProgressDlg::SetPumpObserver([&](const CProgressDlg& progress) {
        if (reports++ == 0) {
            actedBeforeShown = !progress.IsShown();
            // The Find window comes to the front, a menu command is posted, files are dropped.
            find->activateWindow();
            Frame()->PostCommand(ID_EDIT_UNDO);
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(Frame(), &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Frame(), &drop);
            EXPECT_TRUE(drop.isAccepted());
            return;
        }
        searchedDuringJob = searchedDuringJob || find->Searching();
        snapshotChanged = snapshotChanged || find->ResultsModel()->Snapshot() != shownSnapshot;
        modifiedDuringJob = modifiedDuringJob || Doc()->IsModified();
    });
    const bool saved = Doc()->OnSaveDocument(Q(path));
    CProgressDlg::SetPumpObserver(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_GT(reports, kFiles);
    EXPECT_TRUE(actedBeforeShown);
    EXPECT_FALSE(searchedDuringJob) << "the Find window read the archive during the save";
    EXPECT_FALSE(snapshotChanged);
    EXPECT_EQ(searchesDone, 0);
    EXPECT_FALSE(modifiedDuringJob) << "the posted command ran during the save";
    EXPECT_EQ(prompts.dialogs.size(), 1U) << "the drop was taken up during the save";
    EXPECT_EQ(SavedFileCount(path), std::uint32_t(kFiles + 1));

    // Once the save ended, each is taken up in turn.
    Drain();
    while (find->Searching()) Drain();
    EXPECT_TRUE(prompts.dialogs.empty()) << "the drop was lost";
    EXPECT_FALSE(dialogDuringJob);
    EXPECT_EQ(savedWhenDialog, std::uint32_t(kFiles + 1));
    EXPECT_TRUE(Doc()->IsModified()) << "the posted Undo was lost";
    EXPECT_EQ(find->ResultsModel()->rowCount(), Doc()->archive.FileCount());
    EXPECT_NE(find->ResultsModel()->Snapshot(), shownSnapshot);
    QObject::disconnect(counting);
}

// However small, what a drag out of the window carries is written by a job: the window's thread
// does not wait on the disk, and the archive is the job's while it is read.
TEST_F(BusyDocumentTest, ADragOutOfOneSmallFileIsExtractedByAJob) {
    StartOn([](varnex::Archive& archive) { AddFile(archive, nullptr, "small.txt", "tiny", 6); });
    const varnex::FileEntry* file = Doc()->archive.FindFile("small.txt", nullptr);
    ASSERT_NE(file, nullptr);
    CArchiveDragData drag(Doc()->archive, {file});
    int reportsInJob = 0;
    CProgressDlg::SetPumpObserver([&](const CProgressDlg&) {
        if (CWorkerJob::Running()) ++reportsInJob;
    });
    const QList<QUrl> urls = drag.urls();
    CProgressDlg::SetPumpObserver(nullptr);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(varnex::test::ReadAll(urls[0].toLocalFile().toStdString()), "tiny");
    EXPECT_GT(reportsInJob, 0);
}

}  // namespace
