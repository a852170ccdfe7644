// Import and export through the main window: the dialogs scripted as a user fills them, the
// engines run under the progress window, and the archive and the disk compared afterwards.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "FrameFixture.h"
#include "archive/ArchiveFormat.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "transfer/ExportEngine.h"
#include "transfer/dialogs/ExportDlg.h"
#include "transfer/dialogs/ImportDlg.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

namespace {

namespace fs = std::filesystem;
using varnex::test::AddFile;
using varnex::test::Contents;
using varnex::test::ReadAll;
using varnex::test::WriteAll;
using Files = std::map<std::string, std::string>;

// Every regular file below `dir`, by its path relative to it, with its contents.
Files DiskFiles(const std::string& dir) {
    // Empty directories leave no trace in the result. Comparing two such maps finds extra files as
    // well as missing or different ones.
    Files files;
    // The directory iterator throws on a path that does not exist, so a target that was never made
    // counts as holding no files.
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), dir).string()] = ReadAll(entry.path().string());
        }
    }
    return files;
}

// The archive of most tests: root files, a folder with a sub-folder, a folder whose name
// begins like it, and a folder below a level that has no record of its own.
void BuildSample(varnex::Archive& archive) {
    // Seven files in all. Later tests build on that number: 6 written and 1 failed, FileCount()
    // less 7, and "47 Files" after 40 more are imported.
    AddFile(archive, nullptr, "readme.txt", "root text");
    AddFile(archive, nullptr, "logo.bmp", "BM", 6);
    varnex::FolderEntry* maps = archive.InsertFolder("maps");
    AddFile(archive, maps, "a.ter", "map a", 6);
    AddFile(archive, maps, "b.ter", "map b");
    AddFile(archive, archive.InsertFolder("maps\\level1"), "c.ter", "map c");
    // An export of the tree "maps" that matched paths by their first letters alone would wrongly
    // take this folder along.
    AddFile(archive, archive.InsertFolder("mapsold"), "d.ter", "map d");
    // Only "snd\amb" is inserted, so "snd" exists merely as part of that path. The 5000 bytes make
    // this file far longer than the others.
    AddFile(archive, archive.InsertFolder("snd\\amb"), "wind.wav", std::string(5000, 'w'), 9);
}

// Export() and Import() each queue a function that fills in the dialog, run the frame's command,
// and check that the queue was used up. A test then reads the messages, the archive or the disk.
class TransferCommandsTest : public FrameTest {
  protected:
    void Select(const std::string& path) {
        // The events are drained so that the list shows this folder before a caller picks rows in
        // it.
        Tree()->SelectFolderPath(path);
        Drain();
    }

    // Adds the row to the selection without clearing what is selected already. A name that is not
    // listed selects nothing and raises no failure here.
    void SelectRow(const char* name) {
        CFileListModel* model = List()->Model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row, 0), Qt::DisplayRole).toString() == name) {
                List()->Selection()->select(
                    model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    // Runs Export with the dialog set to `scope` (-1: as it opens) and `target`.
    int Export(const std::string& target, int scope, bool folderNames, bool overwrite = false) {
        // Stays -1 if the dialog never opens, which no real scope equals.
        int initial = -1;
        prompts.dialogs.push_back([&](CDialog& d) {
            auto& dlg = static_cast<CExportDlg&>(d);
            // Read before any control is touched, so the caller gets the scope the dialog chose by
            // itself.
            initial = dlg.m_scope;
            dlg.findChild<QLineEdit*>("targetEdit")->setText(Q(target));
            if (scope >= 0) {
                // The buttons are found by name with the scope's number at the end: scope 3 sets
                // "scope3".
                dlg.findChild<QRadioButton*>(QStringLiteral("scope%1").arg(scope))
                    ->setChecked(true);
            }
            // After the scope, which shows its own folder-names choice.
            dlg.findChild<QCheckBox*>("folderNamesBox")->setChecked(folderNames);
            dlg.findChild<QCheckBox*>("overwriteBox")->setChecked(overwrite);
            return IDOK;
        });
        Frame()->OnExport();
        Drain();
        // An EXPECT, so the helper still returns and the calling test goes on to its own checks.
        EXPECT_TRUE(prompts.dialogs.empty()) << "the export dialog was not opened";
        return initial;
    }

    // Runs Import with `sources` chosen through "Files..." and the target `intoFolder`.
    void Import(const QStringList& sources, bool intoFolder, bool subfolders = false) {
        prompts.dialogs.push_back([&](CDialog& d) {
            auto& dlg = static_cast<CImportDlg&>(d);
            // The answer must be queued before OnFiles() is called, because the file chooser it
            // opens takes its result from there.
            prompts.fileLists.push_back(sources);
            dlg.OnFiles();
            dlg.findChild<QRadioButton*>(intoFolder ? "folderTarget" : "rootTarget")
                ->setChecked(true);
            dlg.findChild<QCheckBox*>("subfoldersBox")->setChecked(subfolders);
            return IDOK;
        });
        Frame()->OnImport();
        Drain();
        EXPECT_TRUE(prompts.dialogs.empty()) << "the import dialog was not opened";
    }

    // Joins the names with single spaces in the order the list gives them, so a comparison with
    // the whole string checks the order as well.
    std::string ListedNames() {
        std::string names;
        for (const varnex::FileEntry* file : List()->GetAllFiles()) {
            names += std::string(names.empty() ? "" : " ") + file->CName();
        }
        return names;
    }

    // True when every message shown was the summary of a run that failed in nothing.
    bool OnlyCleanSummaries() const {
        // With no messages at all the result is true, so tests that rely on this also check the
        // number or the text of the messages.
        for (const QString& text : prompts.Messages()) {
            const bool summary =
                text.startsWith("Export finished: ") || text.startsWith("Import finished: ");
            // The leading comma and space matter: "10 failed." contains "0 failed.", but ", 10
            // failed." does not contain ", 0 failed.".
            if (!summary || !text.contains(", 0 failed.")) return false;
        }
        return true;
    }

    varnex::test::TempDir disk;
};

TEST_F(TransferCommandsTest, AnEmptyArchiveBeepsAndOpensNoDialog) {
    StartOn([](varnex::Archive&) {});
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EXPORT));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_IMPORT));
    // Calls the handler directly, past the disabled command, to show that the handler itself also
    // refuses an empty archive.
    Frame()->OnExport();
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(TransferCommandsTest, TheDialogStartsWithTheScopeTheListAllows) {
    StartOn(BuildSample);
    struct Case {
        std::string folder;
        // Null leaves the list without a selection made by the test.
        const char* selectedRow;
        int scope;
    };
    // Selected rows lead to scope 0, a folder with files of its own to scope 1, and a folder that
    // shows none to scope 2. "maps" appears twice to show that the selection alone changes the
    // result.
    const Case cases[] = {
        {"snd", nullptr, 2},  // an implied level shows no files
        {"maps", nullptr, 1},
        {"maps", "b.ter", 0},
        {"", "logo.bmp", 0},
    };
    for (const Case& c : cases) {
        Select(c.folder);
        if (c.selectedRow != nullptr) SelectRow(c.selectedRow);
        // Reset for each case, so a scope left from the case before cannot pass for this one.
        int opened = -1;
        prompts.dialogs.push_back([&](CDialog& d) {
            opened = static_cast<CExportDlg&>(d).m_scope;
            // Cancelling writes nothing, so the cases need no target directory and leave the
            // archive as it was.
            return IDCANCEL;
        });
        Frame()->OnExport();
        ASSERT_TRUE(prompts.dialogs.empty()) << c.folder << ": the dialog was not opened";
        EXPECT_EQ(opened, c.scope) << c.folder;
    }
}

TEST_F(TransferCommandsTest, EachScopeWritesWhatTheArchiveHolds) {
    StartOn(BuildSample);
    const std::string wind(5000, 'w');
    // Shared by two cases: the tree from the root and the whole archive must write the same files,
    // the latter even while "mapsold" is the selected folder.
    const Files everything = {{"readme.txt", "root text"},    {"logo.bmp", "BM"},
                              {"maps/a.ter", "map a"},        {"maps/b.ter", "map b"},
                              {"maps/level1/c.ter", "map c"}, {"mapsold/d.ter", "map d"},
                              {"snd/amb/wind.wav", wind}};
    struct Case {
        const char* label;
        std::string folder;
        const char* row;
        int scope;
        bool folderNames;
        Files expected;
    };
    // The flat case works without clashes because the seven file names all differ once their
    // folders are dropped.
    const Case cases[] = {
        {"selected files", "maps", "b.ter", 0, true, {{"maps/b.ter", "map b"}}},
        {"folder files",
         "maps",
         nullptr,
         1,
         true,
         {{"maps/a.ter", "map a"}, {"maps/b.ter", "map b"}}},
        {"folder tree",
         "maps",
         nullptr,
         2,
         true,
         {{"maps/a.ter", "map a"}, {"maps/b.ter", "map b"}, {"maps/level1/c.ter", "map c"}}},
        {"implied folder tree", "snd", nullptr, 2, true, {{"snd/amb/wind.wav", wind}}},
        {"root tree", "", nullptr, 2, true, everything},
        {"archive", "mapsold", nullptr, 3, true, everything},
        {"archive flat",
         "",
         nullptr,
         3,
         false,
         {{"readme.txt", "root text"},
          {"logo.bmp", "BM"},
          {"a.ter", "map a"},
          {"b.ter", "map b"},
          {"c.ter", "map c"},
          {"d.ter", "map d"},
          {"wind.wav", wind}}},
    };
    // Each case gets its own directory, out0, out1 and so on, so files of an earlier export cannot
    // be taken for results of this one.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Select(c.folder);
        if (c.row != nullptr) SelectRow(c.row);
        const std::string out = disk / ("out" + std::to_string(run++));
        // None of the levels of this path exist yet, so the export has to make all of them.
        Export(out + "/new/level", c.scope, c.folderNames);
        EXPECT_EQ(DiskFiles(out + "/new/level"), c.expected);
        EXPECT_FALSE(Doc()->IsModified());
        ASSERT_FALSE(prompts.Messages().isEmpty());
        // The count in the summary must agree with the files found on disk: 1 for the selected
        // file, 3 for the tree of "maps", 7 for the archive.
        EXPECT_EQ(prompts.Messages().last(),
                  QStringLiteral("Export finished: %1 written, 0 passed over, 0 failed.")
                      .arg(c.expected.size()));
    }
    EXPECT_TRUE(OnlyCleanSummaries()) << prompts.Messages().join("|").toStdString();
}

TEST_F(TransferCommandsTest, ATargetThatCannotBeMadeIsReported) {
    StartOn(BuildSample);
    // A regular file, so no directory can be made below it.
    WriteAll(disk / "file", "x");
    for (const std::string& target : {disk / "file/sub", std::string()}) {
        Export(target, 3, true);
        ASSERT_FALSE(prompts.Messages().isEmpty());
        EXPECT_EQ(prompts.Messages().last(), varnex::ERROR_TARGET_DIRECTORY);
    }
}

TEST_F(TransferCommandsTest, EntriesThatCannotBeWrittenAreNamedAtTheEnd) {
    StartOn(BuildSample);
    fs::create_directories(disk / "out/readme.txt");  // a directory where a file belongs
    // Even with overwriting allowed, a directory is not replaced by a file. Of the seven entries,
    // six are written and readme.txt fails.
    Export(disk / "out", 3, false, /*overwrite=*/true);
    // The failure brings up no question of its own during the export; the summary is the only
    // message.
    ASSERT_EQ(prompts.Messages().size(), 1);
    const QString message = prompts.Messages()[0];
    EXPECT_TRUE(message.startsWith("Export finished: 6 written, 0 passed over, 1 failed."))
        << message.toStdString();
    EXPECT_TRUE(message.contains("\nreadme.txt: ")) << message.toStdString();
    EXPECT_EQ(prompts.asked.back().type, MB_OK | MB_ICONEXCLAMATION);
    // One failed entry does not harm the others: the longest file is there with all its bytes.
    EXPECT_EQ(ReadAll(disk / "out/wind.wav"), std::string(5000, 'w'));
}

TEST_F(TransferCommandsTest, ImportGoesIntoTheRootAFolderOrAnImpliedFolder) {
    StartOn(BuildSample);
    WriteAll(disk / "new.txt", "fresh");
    // The tree has a file on each of two levels, so s.txt arrives only if sub-folders are
    // included.
    fs::create_directories(disk / "tree/sub");
    WriteAll(disk / "tree/t.txt", "t");
    WriteAll(disk / "tree/sub/s.txt", "s");
    struct Case {
        std::string folder;
        bool intoFolder;
        const char* fileFolder;  // where new.txt lands; none for the root
        const char* treeFolder;
    };
    const Case cases[] = {
        {"maps", false, nullptr, "tree"},
        {"maps", true, "maps", "maps\\tree"},
        {"snd", true, "snd", "snd\\tree"},  // the implied level becomes a record first
    };
    // The cases share one archive. They do not meet each other's entries, since each puts new.txt
    // and "tree" in a different place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + (c.intoFolder ? " folder" : " root"));
        Select(c.folder);
        Import({Q(disk / "new.txt"), Q(disk / "tree")}, c.intoFolder, /*subfolders=*/true);
        varnex::Archive& archive = Doc()->archive;
        varnex::FolderEntry* folder = c.fileFolder ? archive.FindFolder(c.fileFolder) : nullptr;
        // Must come before the lookup. A null folder means the root, where the first case already
        // put a new.txt, so a missing folder would otherwise go unnoticed.
        ASSERT_TRUE(c.fileFolder == nullptr || folder != nullptr);
        const varnex::FileEntry* file = archive.FindFile("new.txt", folder);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Contents(archive, file), "fresh");
        // Builds the path of the deepest folder, for example "maps\tree\sub" in the second case.
        varnex::FolderEntry* sub =
            archive.FindFolder((std::string(c.treeFolder) + "\\sub").c_str());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(Contents(archive, archive.FindFile("s.txt", sub)), "s");
        EXPECT_TRUE(Doc()->IsModified());
        // The views show the run's result once it has ended.
        EXPECT_NE(ListedNames().find(c.intoFolder ? "new.txt" : "a.ter"), std::string::npos)
            << ListedNames();
        // Clears the flag so that the check in the next case proves that its own import set it.
        Doc()->SetModifiedFlag(false);
    }
    // One summary for each of the three imports and no question in between.
    EXPECT_EQ(prompts.Messages().size(), 3);
    EXPECT_TRUE(OnlyCleanSummaries()) << prompts.Messages().join("|").toStdString();
}

TEST_F(TransferCommandsTest, CancelAtTheFirstErrorKeepsWhatCameBefore) {
    StartOn(BuildSample);
    // A name without a Windows-1252 form cannot become an entry.
    for (const char* name : {"a.txt", "m_\xE6\x97\xA5\xE6\x9C\xAC.txt", "z.txt"}) {
        WriteAll(disk / name, name);
    }
    // Answers the error message that the second file brings up.
    prompts.answers.push_back(IDCANCEL);
    // The sources are given as z, a, m but handled in name order: a.txt goes in, the m_ file
    // fails, and z.txt is never reached. It therefore appears in none of the summary's counts.
    Import({Q(disk / "z.txt"), Q(disk / "a.txt"), QString::fromUtf8(disk / "m_日本.txt")}, false);
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_TRUE(prompts.Messages()[0].startsWith("ERROR: Failed to insert new file!"));
    EXPECT_TRUE(prompts.Messages()[1].startsWith(
        "Import cancelled: 1 imported, 0 passed over, 1 failed.\n\nFailed:\n"))
        << prompts.Messages()[1].toStdString();
    // Cancelling does not roll back: the entry made before the error stays, and the document
    // counts as modified because of it.
    EXPECT_NE(Doc()->archive.FindFile("a.txt", nullptr), nullptr);
    EXPECT_EQ(Doc()->archive.FindFile("z.txt", nullptr), nullptr);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_NE(ListedNames().find("a.txt"), std::string::npos);
}

// The editor's import makes names too: one Windows cannot hold is refused with that reason, and
// the other files go in.
TEST_F(TransferCommandsTest, ImportRefusesANameWindowsCannotHold) {
    StartOn(BuildSample);
    // CON is a device name on Windows, with or without an extension, while the file system used
    // here accepts it as an ordinary file.
    WriteAll(disk / "CON.txt", "device");
    WriteAll(disk / "ok.txt", "ok");
    prompts.answers.push_back(IDOK);  // go on after the refused name
    Import({Q(disk / "CON.txt"), Q(disk / "ok.txt")}, false);
    // All messages are joined, so the check holds whether the path and the reason stand in the
    // question or in the summary.
    const QString said = prompts.Messages().join("\n");
    EXPECT_TRUE(said.contains(Q(disk / "CON.txt")) &&
                said.contains("Windows cannot hold this name"))
        << said.toStdString();
    EXPECT_EQ(Doc()->archive.FindFile("CON.txt", nullptr), nullptr);
    EXPECT_NE(Doc()->archive.FindFile("ok.txt", nullptr), nullptr);
}

TEST_F(TransferCommandsTest, CancelInTheProgressWindowStopsBetweenEntries) {
    StartOn(BuildSample);
    fs::create_directories(disk / "many");
    // Adding 1000 gives every name four digits, f1000 to f1199, so the order by name is also the
    // order by number.
    for (int i = 0; i < 200; ++i) WriteAll(disk / ("many/f" + std::to_string(1000 + i)), "data");
    int pumps = 0;
    CProgressDlg::SetPumpObserver([&](const CProgressDlg& dlg) {
        // Equality makes the click happen once for each count from zero. The counter is set back
        // before the export, so that run is cancelled at its third report too.
        if (++pumps == 3) dlg.findChild<QPushButton*>("cancelButton")->click();
    });
    Import({Q(disk / "many")}, false);
    // The sample's own seven files are taken off, which leaves those the cancelled import added.
    const uint32_t imported = Doc()->archive.FileCount() - 7;
    EXPECT_GT(imported, 0U);
    // Strictly between 0 and 200: the import had begun, and it stopped before its end.
    EXPECT_LT(imported, 200U);
    EXPECT_TRUE(Doc()->IsModified());

    // An export keeps what it wrote before it stopped and says how much that was.
    pumps = 0;
    Export(disk / "out", 3, false);
    // The observer refers to the local counter, so it must be removed before the test returns.
    // This is done ahead of the ASSERT, which could leave early.
    CProgressDlg::SetPumpObserver(nullptr);
    const size_t written = DiskFiles(disk / "out").size();
    ASSERT_FALSE(prompts.Messages().isEmpty());
    const QString message = prompts.Messages().last();
    // The number reported is compared with the files really on disk, since the point at which the
    // cancel takes effect is not fixed.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Export cancelled: %1 written,").arg(written)))
        << message.toStdString();
}

TEST_F(TransferCommandsTest, CommandsDuringAnImportWaitForItsEndOrAreRefused) {
    StartOn(BuildSample);
    // Lets pending updates finish, so the text kept next is the settled count of the sample and
    // not an older one.
    Drain();
    const QString before = Frame()->GetPaneText(1);
    fs::create_directories(disk / "many");
    for (int i = 0; i < 40; ++i) WriteAll(disk / ("many/f" + std::to_string(i)), "data");
    // At every report of the running import: what the status bar says, and a recount that is
    // posted (as an activation or a view posts one) and one that is sent at once.
    QStringList shown;
    int refused = 0;
    int reports = 0;
    // Runs inside the import, at each report of its progress window. Posted commands have to wait,
    // whereas a sent one must come back as refused at once.
    CProgressDlg::SetPumpObserver([&](const CProgressDlg&) {
        shown << Frame()->GetPaneText(1);
        Frame()->PostCommand(ID_UPDATE_STATUS);
        Frame()->PostCommand(ID_CHECK_ARCHIVE_FILE);
        if (!Frame()->SendCommand(ID_UPDATE_STATUS)) ++refused;
        ++reports;
    });
    Import({Q(disk / "many")}, false);
    CProgressDlg::SetPumpObserver(nullptr);
    // More reports than files, so the equality below is not merely zero refusals against zero
    // reports.
    ASSERT_GT(reports, 40);
    EXPECT_EQ(refused, reports);
    // No recount ran against the half-imported archive ...
    EXPECT_EQ(shown.count(before), shown.size()) << shown.join(", ").toStdString();
    // ... and the posted ones ran once it was whole.
    Drain();
    // The seven files of the sample and the 40 imported ones, counted by a recount that waited for
    // the end.
    EXPECT_EQ(Frame()->GetPaneText(1), "47 Files");
}

TEST_F(TransferCommandsTest, DroppedPathsOpenTheImportDialog) {
    StartOn([](varnex::Archive& archive) { archive.SetSignature(varnex::SIGNATURE_NORK); });
    WriteAll(disk / "b.txt", "bee");
    WriteAll(disk / "A.txt", "ay");
    QMimeData data;
    // Given with b.txt first, while the dialog must list A.txt first, so the sources are put in
    // order on the way.
    data.setUrls({QUrl::fromLocalFile(Q(disk / "b.txt")), QUrl::fromLocalFile(Q(disk / "A.txt"))});
    prompts.dialogs.push_back([&](CDialog& d) {
        auto& dlg = static_cast<CImportDlg&>(d);
        EXPECT_EQ(dlg.SourceList()->count(), 2);
        EXPECT_EQ(dlg.SourceList()->item(0)->text(), Q(disk / "A.txt"));
        auto* combo = dlg.findChild<QComboBox*>("compressionCombo");
        EXPECT_FALSE(combo->isEnabled()) << "a NORK archive is never compressed";
        EXPECT_EQ(combo->currentText(), "Don't compress data");
        return IDOK;
    });
    // As a drag from the file manager arrives: it enters the window, then drops.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &enter);
    // Qt delivers a drop only after the enter event was accepted. The drop below is sent directly,
    // so this condition has to be checked separately.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &drop);
    Drain();
    ASSERT_EQ(prompts.dialogs.size(), 0U) << "the dialog was not opened";
    varnex::Archive& archive = Doc()->archive;
    // The bytes are compared as well as the names, which shows that accepting the dialog really
    // ran the import.
    EXPECT_EQ(Contents(archive, archive.FindFile("b.txt", nullptr)), "bee");
    EXPECT_EQ(Contents(archive, archive.FindFile("A.txt", nullptr)), "ay");
    EXPECT_EQ(ListedNames(), "A.txt b.txt");
}

TEST_F(TransferCommandsTest, ExportSummaryNamesFilesOfOneNameAndTheFilesBehindALink) {
    StartOn([](varnex::Archive& archive) {
        BuildSample(archive);
        // An eighth file, and a second one named a.ter, which clashes with the first only when
        // folder names are left out.
        AddFile(archive, archive.InsertFolder("other"), "a.ter", "other a");
    });
    // Flat: the first a.ter in the archive's order is written, the other is named.
    const std::string flat = disk / "flat";
    Export(flat, 3, false);
    ASSERT_EQ(prompts.Messages().size(), 1);
    QString message = prompts.Messages()[0];
    EXPECT_TRUE(message.startsWith("Export finished: 7 written, 0 passed over, 1 failed."))
        << message.toStdString();
    // Either folder is accepted, so the test does not depend on the archive's order. The four
    // backslashes become two in the pattern, which match a single one.
    EXPECT_TRUE(message.contains(
        QRegularExpression("\n(maps|other)\\\\a\\.ter: a file of this name was already written "
                           "by this export")))
        << message.toStdString();
    EXPECT_EQ(DiskFiles(flat).size(), 7U);

    // A link where the folder "maps" belongs fails only the files below it; the frame's own
    // call says the run did not write everything.
    const std::string out = disk / "out";
    fs::create_directories(out);
    fs::create_directories(disk / "elsewhere");
    // The link leads to a real directory, so an export that followed it would succeed and put the
    // files in "elsewhere".
    fs::create_directory_symlink(disk / "elsewhere", out + "/maps");
    Select("");
    // The target ends in a slash, yet the reason expected below has only one before "maps", so the
    // path must be joined without doubling it.
    EXPECT_FALSE(Frame()->ExportArchive(Q(out + "/"), true, false, QString()));
    message = prompts.Messages().last();
    // Three of the eight files lie below "maps". The other five are written, including the one in
    // "mapsold", whose name merely begins the same.
    EXPECT_TRUE(message.startsWith("Export finished: 5 written, 0 passed over, 3 failed."))
        << message.toStdString();
    for (const char* name : {"maps\\a.ter: ", "maps\\b.ter: ", "maps\\level1\\c.ter: "}) {
        const QString reason = "its directory cannot be made: " + Q(out) + "/maps: a symbolic link";
        EXPECT_TRUE(message.contains(QString("\n") + name + reason))
            << name << " in " << message.toStdString();
    }
    // Nothing may have gone through the link, not even an empty directory.
    EXPECT_TRUE(fs::is_empty(disk / "elsewhere"));
    EXPECT_EQ(ReadAll(out + "/mapsold/d.ter"), "map d");
}

TEST_F(TransferCommandsTest,
       ImportSummaryCountsWhatItPassesOverAndAnImportOfNothingChangesNothing) {
    StartOn([](varnex::Archive& archive) {
        AddFile(archive, archive.InsertFolder("src"), "a.txt", "in the archive");
    });
    const std::string src = disk / "src";
    fs::create_directories(src);
    WriteAll(src + "/a.txt", "on disk");
    WriteAll(src + "/.dot", "d");
    // Opening a pipe for reading normally blocks until something writes to it, so the import has
    // to recognise it by its type and leave it unopened.
    ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0600), 0);
    // The link's target is never created, so the link exists but leads to nothing.
    fs::create_symlink(disk / "nowhere", src + "/dangling");
    Import({Q(src)}, false);
    ASSERT_EQ(prompts.Messages().size(), 1);
    // The whole text is compared. The four are a.txt, .dot, the dangling link and the pipe, one of
    // each kind.
    EXPECT_EQ(prompts.Messages()[0],
              "Import finished: 0 imported, 4 passed over, 0 failed.\n"
              "passed over: 1 existing entry, 1 dot-file, 1 dangling link, 1 pipe, socket or "
              "device");
    EXPECT_FALSE(Doc()->IsModified());
    varnex::Archive& archive = Doc()->archive;
    // The entry keeps its old bytes: an existing file is passed over, not replaced by the one on
    // disk.
    EXPECT_EQ(Contents(archive, archive.FindFile("a.txt", archive.FindFolder("src"))),
              "in the archive");

    // One new file makes the same import count as a change, while the four others are passed over
    // again.
    WriteAll(src + "/b.txt", "new");
    Import({Q(src)}, false);
    EXPECT_TRUE(prompts.Messages().last().startsWith("Import finished: 1 imported, 4 passed over"))
        << prompts.Messages().last().toStdString();
    EXPECT_TRUE(Doc()->IsModified());
}

TEST_F(TransferCommandsTest, DontAskAgainGoesOnWithoutQuestionsAndTheSummaryNamesEveryFailure) {
    StartOn(BuildSample);
    QStringList sources;
    for (int i = 1; i <= 5; ++i) {
        // A name without a Windows-1252 form cannot become an entry.
        const std::string name = std::to_string(i) + "_\xE6\x97\xA5\xE6\x9C\xAC.txt";
        WriteAll(disk / name, "x");
        sources << QString::fromUtf8(disk / name);
    }
    struct Case {
        bool dontAsk;
        int questions;
    };
    // The last run asks again after one that did not, which shows that the choice holds for a
    // single run and is not remembered.
    for (const Case c : {Case{false, 5}, Case{true, 1}, Case{false, 5}}) {
        SCOPED_TRACE(c.dontAsk ? "don't ask again" : "asking");
        // Cleared for each run, so the messages counted below belong to this run alone.
        prompts.asked.clear();
        // assign() replaces the queue, which drops answers left over from a run that asked fewer
        // questions than there were answers.
        prompts.answers.assign(5, IDOK);
        prompts.checks.assign(1, c.dontAsk);
        Import(sources, false);
        const QStringList messages = prompts.Messages();
        // The questions plus the summary: 6 messages when each failure asks, 2 when the first
        // question turns the others off.
        ASSERT_EQ(messages.size(), c.questions + 1);
        // The record can hold other kinds of prompts, such as the import dialog, so the first real
        // message is searched for.
        auto question = std::find_if(prompts.asked.begin(), prompts.asked.end(),
                                     [](const auto& a) { return a.kind == "message"; });
        ASSERT_NE(question, prompts.asked.end());
        EXPECT_EQ(question->check, "Don't ask again for this run");
        const QString summary = messages.last();
        EXPECT_TRUE(summary.startsWith("Import finished: 0 imported, 0 passed over, 5 failed."))
            << summary.toStdString();
        for (int i = 1; i <= 5; ++i) {
            // The slash and underscore tie the digit to the start of a file name, so a digit
            // elsewhere in the path or in a count cannot match.
            EXPECT_TRUE(summary.contains(QStringLiteral("/%1_").arg(i))) << summary.toStdString();
        }
        EXPECT_FALSE(Doc()->IsModified());
    }
}

}  // namespace
