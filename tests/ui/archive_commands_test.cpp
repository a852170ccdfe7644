// Properties of a file (saved and not yet saved) and of the archive, and Test Archive: its report
// on a hand-damaged archive, a double click that finds the file, a sound archive, and Cancel.
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <fstream>
#include <string>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/FileTypeTable.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/PropertiesDlg.h"
#include "ui/TestReportDlg.h"
#include "ui/VarnexView.h"

using varnex::test::AddFile;
using varnex::test::ReadAll;

namespace {

// Adds a start on a file altered after saving, and a way to meet modal dialogs: ShowDialog queues
// the answer, runs a trigger such as one made by Command, and checks that the dialog came up.
// FocusFile picks the file that a command or key then acts on.
class ArchiveCommandsTest : public FrameTest {
  protected:
    // Starts the editor on an archive `build` fills, after `damage` changed the saved file.
    void StartDamaged(const std::function<void(varnex::Archive&)>& build,
                      const std::function<void(const std::string&)>& damage) {
        const std::string path = DataPath("damaged.pak");
        {
            varnex::Archive archive;
            build(archive);
            ASSERT_TRUE(archive.Save(path.c_str(), nullptr, nullptr)) << archive.LastError();
        }
        // The damage goes in between save and start, so the editor reads the altered bytes when it
        // opens the file.
        damage(path);
        ASSERT_TRUE(Start({Q(path)}));
        Drain();
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        RunIdle();
    }

    // Runs `trigger` with the dialog it opens handed to `look`, which closes it with OK.
    template <typename Dialog>
    void ShowDialog(const std::function<void()>& trigger,
                    const std::function<void(Dialog&)>& look) {
        bool seen = false;
        // Queued before the trigger runs, since the dialog is answered while the trigger is still
        // at work. The handler holds `seen` and `look` by reference, so `trigger` has to show its
        // dialog before it returns.
        prompts.dialogs.push_back([&](CDialog& dialog) {
            auto* shown = dynamic_cast<Dialog*>(&dialog);
            // A dialog of another type fails the test here but is still answered with OK, and
            // `look` is not called on it.
            EXPECT_NE(shown, nullptr) << dialog.objectName().toStdString();
            if (shown != nullptr) look(*shown);
            seen = true;
            return IDOK;
        });
        trigger();
        EXPECT_TRUE(seen);
    }

    // Sends nothing yet: the command goes out when ShowDialog calls the returned function, after
    // its handler is queued.
    std::function<void()> Command(int id) const {
        return [this, id] { Frame()->SendCommand(id); };
    }

    // A null `folder` stands for the top level, and the null record is passed on to FindFile. The
    // checks at the end make sure the list really has the file focused before a test relies on it.
    void FocusFile(const char* folder, const char* name) {
        const varnex::FolderEntry* record = folder ? Doc()->archive.FindFolder(folder) : nullptr;
        Frame()->SelectArchiveFile(Doc()->archive.FindFile(name, record));
        RunIdle();
        ASSERT_NE(List()->GetFocusedFile(), nullptr);
        ASSERT_STREQ(List()->GetFocusedFile()->CName(), name);
    }
};

// Overwrites bytes in the middle of the stored stream of the file at `entry` in the archive.
void CorruptStream(const std::string& path, const char* entry) {
    // Kept outside the block because the archive that knows them is closed before the file is
    // opened for writing.
    uint32_t offset = 0;
    uint32_t size = 0;
    {
        varnex::Archive archive;
        ASSERT_TRUE(archive.Open(path.c_str())) << archive.LastError();
        const varnex::FileEntry* file = varnex::FindFileByPath(archive, entry);
        ASSERT_NE(file, nullptr);
        // The damage is meant to break inflating, so the entry has to be stored compressed.
        ASSERT_TRUE(file->IsCompressed());
        offset = file->Data().offset;
        size = file->StoredSize();
    }
    // Opening with both in and out keeps the existing content; out alone would empty the archive.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    // The 32 bytes start halfway into the stream: with offset 56 and size 200 they cover 156 to
    // 187. They stay inside this entry only if its stored size is at least 63 bytes.
    out.seekp(offset + size / 2);
    out.write(std::string(32, '\x55').data(), 32);
    ASSERT_TRUE(out.good());
}

TEST_F(ArchiveCommandsTest, PropertiesOfASavedAndAnUnsavedFile) {
    StartOn([](varnex::Archive& archive) {
        AddFile(archive, archive.InsertFolder("maps"), "level.txt", std::string(5000, 'a'), 6);
    });
    // Added to the open document's archive after the start and not saved, which is what gives this
    // file its "Not yet saved" location.
    varnex::FileEntry* unsaved =
        AddFile(Doc()->archive, nullptr, "new.cfg", std::string(1234, 'n'));
    ASSERT_NE(unsaved, nullptr);
    // The file was added directly to the archive, so the views have to be told before it can be
    // focused in the list.
    Doc()->UpdateAllViews(nullptr);
    // Looked up in the document, as the archive that StartOn filled was a separate object and is
    // gone.
    const varnex::FileEntry* saved =
        Doc()->archive.FindFile("level.txt", Doc()->archive.FindFolder("maps"));
    ASSERT_NE(saved, nullptr);
    const auto type = [](const char* extension) {
        return QString::fromStdString(varnex::FileTypeTable::Lookup(extension).typeName);
    };
    struct Case {
        const char* folder;
        const char* name;
        std::vector<std::pair<QString, QString>> values;
    };
    // The compressed file's packed size and ratio are worked out from its entry, so the test does
    // not depend on how well zlib does. The plain file packs to its own 1,234 bytes, hence 0 %
    // saved.
    const Case cases[] = {
        {"maps",
         "level.txt",
         {{"Path", "maps\\level.txt"},
          {"Type", type("txt")},
          {"Size", "5,000 bytes"},
          {"Packed", QStringLiteral("%1 bytes").arg(saved->StoredSize())},
          {"Ratio", QStringLiteral("%1 % (space saved)")
                        .arg(varnex::SavedPercent(saved->StoredSize(), 5000))},
          {"Stored", "zlib stream"},
          {"Location", "The archive file, at offset 56"}}},
        {nullptr,
         "new.cfg",
         {{"Path", "new.cfg"},
          {"Type", type("cfg")},
          {"Size", "1,234 bytes"},
          {"Packed", "1,234 bytes"},
          {"Ratio", "0 % (space saved)"},
          {"Stored", "plain"},
          {"Location", "Not yet saved (the scratch file)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusFile(c.folder, c.name);
        // Opens the dialog by Alt+Return rather than by command, so the key binding is tested too.
        ShowDialog<CPropertiesDlg>([this] { Press(Qt::Key_Return, Qt::AltModifier); },
                                   [&](CPropertiesDlg& dialog) {
                                       for (const auto& [key, value] : c.values)
                                           EXPECT_EQ(dialog.Value(key), value) << key.toStdString();
                                   });
    }
}

TEST_F(ArchiveCommandsTest, PropertiesOfTheArchiveSayWhatASaveWouldWriteAndReclaim) {
    StartOn([](varnex::Archive& archive) {
        varnex::FolderEntry* maps = archive.InsertFolder("maps");
        AddFile(archive, maps, "a.txt", std::string(3000, 'a'), 6);
        // Stored plain at the default level, so its block takes up the full 4,000 bytes that the
        // reclaim check at the end counts on.
        AddFile(archive, maps, "gone.bin", varnex::test::NoiseBytes(4000, 1));
        AddFile(archive, nullptr, "b.txt", "bbb");
    });
    // Deleting a file leaves its block in the file until the next save.
    Doc()->archive.RemoveFile(
        Doc()->archive.FindFile("gone.bin", Doc()->archive.FindFolder("maps")));
    const std::string path = DataPath("test.pak");
    // The removal has changed only the archive in memory, so this size still includes the deleted
    // file's block.
    const auto onDisk = static_cast<qulonglong>(ReadAll(path).size());
    std::map<QString, QString> shown;
    // The same command can describe a file or the archive; with the folder tree active the
    // archive's values are expected.
    Frame()->SetActiveView(Tree(), true);
    ShowDialog<CPropertiesDlg>(Command(ID_PROPERTIES), [&](CPropertiesDlg& dialog) {
        for (const char* key : {"Path", "Signature", "Folders", "Files", "Total", "Packed",
                                "OnDisk", "AfterSave", "Reclaim"}) {
            // Copied out because the dialog is only at hand inside this callback, while some
            // values can be checked only after the save below.
            shown[key] = dialog.Value(key);
        }
    });
    EXPECT_EQ(shown["Path"], Q(path));
    EXPECT_EQ(shown["Signature"], "\"DOCP\", version 2");
    EXPECT_EQ(shown["Folders"], "1");
    EXPECT_EQ(shown["Files"], "2");
    // 3,000 bytes of a.txt and 3 of b.txt; the removed file no longer counts.
    EXPECT_EQ(shown["Total"], "3,003 bytes");
    EXPECT_EQ(shown["OnDisk"], QLocale(QLocale::English).toString(onDisk) + " bytes");

    // What the dialog said a save writes and reclaims is what the save does.
    const std::string savedPath = DataPath("saved.pak");
    // Goes to a second file, so the two sizes compare the archive as opened with the archive as
    // written anew.
    ASSERT_TRUE(Doc()->archive.Save(savedPath.c_str(), nullptr, nullptr));
    const auto after = static_cast<qulonglong>(ReadAll(savedPath).size());
    EXPECT_EQ(shown["AfterSave"], QLocale(QLocale::English).toString(after) + " bytes");
    EXPECT_EQ(shown["Reclaim"], QLocale(QLocale::English).toString(onDisk - after) + " bytes");
    // More than the block's own 4,000 bytes has to go, so the save drops something beyond the
    // deleted file's data.
    EXPECT_GT(onDisk - after, 4000u);
}

TEST_F(ArchiveCommandsTest, TestArchiveListsTheDamagedAndUnsafeFilesAndADoubleClickFindsOne) {
    StartDamaged(
        [](varnex::Archive& archive) {
            AddFile(archive, nullptr, "good.txt", std::string(4000, 'g'), 6);
            AddFile(archive, archive.InsertFolder("maps\\deep"), "bad.txt",
                    varnex::test::Lines(20000), 6);
            // Its data is left intact; the colon in the name alone has to get it reported.
            AddFile(archive, nullptr, "a:b.txt", "named so no disk can hold it");
        },
        [](const std::string& path) { CorruptStream(path, "maps\\deep\\bad.txt"); });
    ShowDialog<CTestReportDlg>(Command(ID_TEST_ARCHIVE), [&](CTestReportDlg& dialog) {
        EXPECT_EQ(dialog.Summary(), "2 of 3 files are unsound.");
        QTreeWidget* findings = dialog.Findings();
        // Has to stop here on a wrong count, since the loops below read items 0 and 1 without a
        // check.
        ASSERT_EQ(findings->topLevelItemCount(), 2);
        // Keyed by path, so the test does not depend on the order of the findings.
        std::map<QString, QString> reasons;
        for (int i = 0; i < 2; ++i) {
            reasons[findings->topLevelItem(i)->text(0)] = findings->topLevelItem(i)->text(1);
        }
        EXPECT_TRUE(reasons["maps\\deep\\bad.txt"].startsWith("cannot inflate"))
            << reasons["maps\\deep\\bad.txt"].toStdString();
        EXPECT_TRUE(reasons["a:b.txt"].startsWith("can never be extracted safely"))
            << reasons["a:b.txt"].toStdString();
        for (int i = 0; i < 2; ++i) {
            if (findings->topLevelItem(i)->text(0) == "maps\\deep\\bad.txt") {
                // Emits the signal itself in place of a real double click. Both panes have to
                // follow: the tree to the folder and the list to the file.
                emit findings->itemActivated(findings->topLevelItem(i), 0);
            }
        }
    });
    RunIdle();
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps\\deep");
    ASSERT_NE(List()->GetFocusedFile(), nullptr);
    EXPECT_STREQ(List()->GetFocusedFile()->CName(), "bad.txt");
}

TEST_F(ArchiveCommandsTest, TestArchiveOfASoundArchiveAndACancelledOne) {
    StartOn([](varnex::Archive& archive) {
        // The level alternates, 6 for odd and -2 for even files, so one run checks entries added
        // in both ways.
        for (int i = 0; i < 1500; ++i) {
            const std::string name = "f" + std::to_string(i);
            AddFile(archive, nullptr, name.c_str(), varnex::test::Lines(3000 + i), i % 2 ? 6 : -2);
        }
    });
    ShowDialog<CTestReportDlg>(Command(ID_TEST_ARCHIVE), [](CTestReportDlg& dialog) {
        EXPECT_EQ(dialog.Summary(), "All 1,500 files are sound.");
        EXPECT_EQ(dialog.Findings()->topLevelItemCount(), 0);
    });

    // Set only after the first run, which has to finish. From here on each report of a progress
    // window clicks its Cancel button, if it has one.
    CProgressDlg::SetPumpObserver([](const CProgressDlg& progress) {
        if (auto* cancel = progress.findChild<QPushButton*>("cancelButton")) cancel->click();
    });
    ShowDialog<CTestReportDlg>(Command(ID_TEST_ARCHIVE), [](CTestReportDlg& dialog) {
        EXPECT_TRUE(dialog.Summary().startsWith("The test was cancelled after "))
            << dialog.Summary().toStdString();
        // How many files were checked before the cancel took effect can vary, so only the text
        // around that number is compared.
        EXPECT_TRUE(dialog.Summary().endsWith(" of 1,500 files; 0 of them unsound."));
    });
    // The observer is static and would go on cancelling progress windows in later tests.
    CProgressDlg::SetPumpObserver(nullptr);
}

}  // namespace
