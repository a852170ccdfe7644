// The editor's settings: stored values and their defaults, the Settings dialog (OK stores,
// Cancel changes nothing), the import dialog starting at the chosen compression, deleting that
// asks only when asked to, and the window's layout coming back at the next start.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "app/SettingsDlg.h"
#include "app/VarnexSettings.h"
#include "archive/Archive.h"
#include "framework/Resource.h"
#include "transfer/dialogs/ImportDlg.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/PreviewPane.h"
#include "ui/VarnexView.h"

namespace {

using varnex::test::AddFile;
using varnex::test::FilePaths;

// Writes an entry straight into the store, past CVarnexSettings, so a test can plant values the
// program itself might never save. The scope and both names must match the store the program
// opens, or Load would not see the entry.
void WriteRaw(const QString& entry, const QVariant& value) {
    // The QSettings is a temporary: it is destroyed at the end of the statement, and its
    // destructor writes out pending changes before the caller goes on to load them.
    QSettings(QSettings::NativeFormat, QSettings::UserScope,
              QStringLiteral("Corvane Software Development"), QStringLiteral("Varnex"))
        .setValue(entry, value);
}

// Six files: three in the root, one in "maps" and two in "maps\deep". The delete test relies on
// these numbers, so a file added here changes its expected counts and its question about the
// folder.
void Build(varnex::Archive& archive) {
    varnex::FolderEntry* maps = archive.InsertFolder("maps");
    varnex::FolderEntry* deep = archive.InsertFolder("maps\\deep");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) AddFile(archive, nullptr, name, "x");
    AddFile(archive, maps, "m.txt", "m");
    AddFile(archive, deep, "d1.txt", "d");
    AddFile(archive, deep, "d2.txt", "d");
}

class SettingsTest : public FrameTest {
  protected:
    // Static, so the dialog scripts can call it without capturing the fixture. The search goes
    // through all levels of child widgets. A missing name is only recorded as a failure and null
    // comes back, so a caller that uses the result at once will crash after the message.
    template <class T>
    static T* Child(const QWidget& parent, const char* name) {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Runs Settings from the Edit menu's command with `script` in the dialog.
    void RunSettings(std::function<int(CSettingsDlg&)> script) {
        // The script must be queued before the command is sent, because it runs while the dialog
        // is up. Its return value stands for the button pressed, IDOK or IDCANCEL. The cast is
        // unchecked, so the next dialog to open has to be the Settings dialog.
        prompts.dialogs.push_back(
            [script](CDialog& d) { return script(static_cast<CSettingsDlg&>(d)); });
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(Frame()->SendCommand(ID_SETTINGS));
        EXPECT_TRUE(prompts.dialogs.empty()) << "the dialog's script did not run";
    }

    void Store(const CVarnexSettings& settings) { ASSERT_TRUE(settings.Save(*app)); }
};

TEST_F(SettingsTest, ValuesRoundTripAndFallBackToTheirDefaults) {
    StartOn(Build);
    const CVarnexSettings defaults = CVarnexSettings::Load(*app);
    EXPECT_EQ(defaults.compressionLevel, 6);
    EXPECT_TRUE(defaults.confirmDelete);
    EXPECT_TRUE(defaults.viewCommand.isEmpty());
    EXPECT_TRUE(defaults.restoreWindow);

    // The four leading values all differ from the defaults checked above (6, true, empty, true),
    // so a field that Save or Load dropped would show up in the comparison.
    const CVarnexSettings changed{0, false, QStringLiteral("gimp --new %f"), false, {}, {}};
    Store(changed);
    EXPECT_EQ(CVarnexSettings::Load(*app), changed);
    EXPECT_EQ(CVarnexSettings::Current(), changed);

    // Values edited by hand that make no sense give the default, not a level zlib refuses.
    struct Case {
        QVariant stored;
        int level;
    };
    // 9 is the highest level accepted. 10 and -1 lie outside 0 to 9 and "fast" is no number, so
    // all three give 6, while the text "3" converts and counts as 3.
    const Case cases[] = {{9, 9}, {10, 6}, {-1, 6}, {"fast", 6}, {"3", 3}};
    for (const Case& c : cases) {
        WriteRaw(QStringLiteral("Settings/CompressionLevel"), c.stored);
        EXPECT_EQ(CVarnexSettings::Load(*app).compressionLevel, c.level)
            << c.stored.toString().toStdString();
    }
}

TEST_F(SettingsTest, TheDialogShowsTheSettingsOkStoresThemAndCancelChangesNothing) {
    StartOn(Build);
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_SETTINGS));
    QStringList editMenu;
    // Index 1 is the second menu of the bar, so moving the menus breaks this lookup. The action
    // texts keep their mnemonic marker, hence the ampersand in the text searched for.
    for (const QAction* action : Frame()->menuBar()->actions()[1]->menu()->actions()) {
        editMenu << action->text();
    }
    EXPECT_TRUE(editMenu.contains("Se&ttings...")) << editMenu.join('|').toStdString();

    const CVarnexSettings before{3, false, QString(), true, {}, {}};
    Store(before);
    // What the dialog shows, then Cancel after every control was changed.
    RunSettings([](CSettingsDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Settings");
        EXPECT_EQ(Child<QComboBox>(d, "compressionCombo")->currentText(),
                  "Fast compression (Level 3)");
        EXPECT_FALSE(Child<QCheckBox>(d, "confirmDeleteBox")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(d, "viewDesktopChoice")->isChecked());
        EXPECT_FALSE(Child<QLineEdit>(d, "viewCommandEdit")->isEnabled());
        EXPECT_TRUE(Child<QCheckBox>(d, "restoreWindowBox")->isChecked());
        // The index is a position in the list, not a level: item 6 is level 9, as the values
        // expected after OK show.
        Child<QComboBox>(d, "compressionCombo")->setCurrentIndex(6);
        Child<QCheckBox>(d, "confirmDeleteBox")->setChecked(true);
        Child<QRadioButton>(d, "viewCommandChoice")->setChecked(true);
        Child<QLineEdit>(d, "viewCommandEdit")->setText("xdg-open %f");
        Child<QCheckBox>(d, "restoreWindowBox")->setChecked(false);
        return IDCANCEL;
    });
    // Compares the whole record, so a single control that wrote through before Cancel would fail
    // here.
    EXPECT_EQ(CVarnexSettings::Load(*app), before);

    RunSettings([](CSettingsDlg& d) {
        Child<QComboBox>(d, "compressionCombo")->setCurrentIndex(6);
        Child<QCheckBox>(d, "confirmDeleteBox")->setChecked(true);
        Child<QRadioButton>(d, "viewCommandChoice")->setChecked(true);
        EXPECT_TRUE(Child<QLineEdit>(d, "viewCommandEdit")->isEnabled());
        // The blanks at both ends are deliberate: the stored command is expected without them.
        Child<QLineEdit>(d, "viewCommandEdit")->setText("  feh --scale %f ");
        Child<QCheckBox>(d, "restoreWindowBox")->setChecked(false);
        return IDOK;
    });
    const CVarnexSettings after{9, true, QStringLiteral("feh --scale %f"), false, {}, {}};
    EXPECT_EQ(CVarnexSettings::Load(*app), after);
    // No message so far, which is what lets the count of one further down belong to the refused
    // command alone.
    EXPECT_TRUE(prompts.Messages().isEmpty());

    // A chosen command that names no program is refused and the dialog stays; the desktop's
    // choice stores no command, whatever the field holds.
    RunSettings([](CSettingsDlg& d) {
        // The field is not empty, but a quoted empty string between blanks still names no program.
        // The command choice is already set, because the dialog opens on the command stored just
        // before.
        Child<QLineEdit>(d, "viewCommandEdit")->setText(" \"\" ");
        return IDOK;
    });
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(CVarnexSettings::Load(*app), after);
    RunSettings([](CSettingsDlg& d) {
        Child<QRadioButton>(d, "viewDesktopChoice")->setChecked(true);
        return IDOK;
    });
    EXPECT_TRUE(CVarnexSettings::Load(*app).viewCommand.isEmpty());

    // A store that cannot be written (a directory where the file belongs, which stops root
    // too) is said so, not taken as done.
    const QString file = app->OpenProfile()->fileName();
    // The earlier saves created this file; it has to go first, since a directory cannot be made
    // under a name that a file holds.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    // Drops the message about the refused command, so the comparison below sees only the write
    // error.
    prompts.asked.clear();
    RunSettings([](CSettingsDlg&) { return IDOK; });
    EXPECT_EQ(
        prompts.Messages(),
        QStringList{QStringLiteral("ERROR: the settings could not be written to %1.").arg(file)});
    ASSERT_TRUE(QDir(file).removeRecursively());
}

TEST_F(SettingsTest, TheImportDialogStartsAtTheChosenCompression) {
    StartOn(Build);
    struct Case {
        QVariant level;  // as stored; invalid: nothing stored
        QString shown;
    };
    // The case with nothing stored must come first, because a level written by one pass stays in
    // the store for the next. Level 4 is valid in itself, but the list has no item for it and
    // falls back to level 6.
    const Case cases[] = {
        {QVariant(), "Default compression (Level 6)"},
        {0, "Don't compress data"},
        {1, "Fastest compression (Level 1)"},
        {9, "Best compression (Level 9)"},
        {6, "Default compression (Level 6)"},
        {4, "Default compression (Level 6)"},  // no item of its own
    };
    for (const Case& c : cases) {
        if (c.level.isValid()) WriteRaw(QStringLiteral("Settings/CompressionLevel"), c.level);
        QString shown;
        // Capturing the local by reference works because OnImport runs the script before it
        // returns; the check for an empty queue confirms that it ran.
        prompts.dialogs.push_back([&shown](CDialog& d) {
            shown = Child<QComboBox>(d, "compressionCombo")->currentText();
            return IDCANCEL;
        });
        Frame()->OnImport();
        EXPECT_TRUE(prompts.dialogs.empty());
        EXPECT_EQ(shown, c.shown) << c.level.toString().toStdString();
    }
}

// The programs Open With keeps per extension are listed, and one removed is forgotten on OK.
TEST_F(SettingsTest, TheProgramsKeptByOpenWithAreListedAndCanBeRemoved) {
    StartOn(Build);
    CVarnexSettings stored;
    // Extensions are kept without their dot and shown with it. The map sorts by key, so "ter"
    // comes before "wav", matching the expected first row.
    stored.openWith = {{"ter", "edit-in-place"}, {"wav", "play %f"}};
    stored.recentCommands = {"play %f", "true"};
    Store(stored);
    RunSettings([](CSettingsDlg& d) {
        auto* list = Child<QTreeWidget>(d, "openWithList");
        EXPECT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), ".ter");
        EXPECT_EQ(list->topLevelItem(0)->text(1), "edit-in-place");
        // Nothing is current yet, so there is nothing to remove; the button has to become enabled
        // by the selection below, or the click would have no effect.
        EXPECT_FALSE(Child<QPushButton>(d, "openWithRemove")->isEnabled());
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(Child<QPushButton>(d, "openWithRemove"), Qt::LeftButton);
        EXPECT_EQ(list->topLevelItemCount(), 1);
        return IDOK;
    });
    const CVarnexSettings after = CVarnexSettings::Load(*app);
    EXPECT_EQ(after.openWith, (std::map<QString, QString>{{"wav", "play %f"}}));
    // "play %f" is both a kept program and a recent command; removing an extension must leave the
    // recent list whole.
    EXPECT_EQ(after.recentCommands, stored.recentCommands);
}

TEST_F(SettingsTest, DeletingAsksOnlyWhenTheSettingsSaySo) {
    struct Case {
        bool confirm;
        int answer;  // the answer to the question, when one is asked
        bool deleted;
    };
    // Without confirmation the answer is unused, so 0 is only a filler. The other two cases give
    // the same answer to each question of the pass.
    const Case cases[] = {{false, 0, true}, {true, IDNO, false}, {true, IDYES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirm << " " << c.answer);
        StartOn(Build);
        Store({6, c.confirm, QString(), true, {}, {}});
        // One answer for each of the three delete commands, though only two should ask. A question
        // too many thus still gets an answer and shows up in the message list.
        if (c.confirm) prompts.answers = {c.answer, c.answer, c.answer};
        prompts.asked.clear();

        // Two files of the root, then one.
        Tree()->SelectFolderPath("");
        Drain();
        Frame()->SetActiveView(List(), true);
        List()->SelectAllFiles();
        // Taking row 2 off the full selection leaves two of the three root files, enough for the
        // question to be asked.
        List()->Selection()->select(List()->Model()->index(2, 0),
                                    QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FILES));
        Drain();
        ASSERT_FALSE(List()->GetAllFiles().empty());
        // ClearAndSelect matters after a No, when the earlier files are still there and could
        // still be selected.
        List()->Selection()->select(
            List()->Model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Copied into a string because the entry is about to be deleted, while the name is needed
        // for the lookup afterwards.
        const std::string one = List()->GetSelectedFiles().at(0)->CName();
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FILES));
        Drain();

        // A folder with a sub-folder: its files and those below it are counted.
        Tree()->SelectFolderPath("maps");
        Drain();
        Frame()->SetActiveView(Tree(), true);
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FOLDER));
        Drain();

        const QStringList expected =
            c.confirm ? QStringList{"Delete 2 files?",
                                    "Delete the folder \"maps\" and everything in it (3 files)?"}
                      : QStringList();
        EXPECT_EQ(prompts.Messages(), expected);  // one file goes without a question
        EXPECT_EQ(Doc()->archive.FindFile(one.c_str(), nullptr), nullptr);
        // After Yes, or with no question, 2 + 1 + 3 files are gone and none is left. After No only
        // the single file is gone, so 6 - 1 = 5 remain.
        EXPECT_EQ(FilePaths(Doc()->archive).size(), c.deleted ? 0u : 5u);
        EXPECT_EQ(Doc()->archive.FindFolder("maps") == nullptr, c.deleted);
        Exit();
        app.reset();
        Drain();
    }
}

TEST_F(SettingsTest, TheWindowComesBackAsItWasLeft) {
    StartOn(Build);
    const QList<int> firstSizes = Frame()->GetSplitter()->sizes();
    const int firstWidth = List()->DetailsView()->columnWidth(0);
    Press(Qt::Key_F3);  // the preview
    ASSERT_FALSE(Frame()->GetPreviewPane()->isHidden());
    List()->SetViewStyle(CVarnexView::ViewStyle::List);
    // An offset from the measured width, so the new width differs from the default whatever that
    // is.
    List()->DetailsView()->setColumnWidth(0, firstWidth + 77);
    List()->DetailsView()->setColumnWidth(3, 61);
    Frame()->resize(900, 620);
    Drain();
    // Set only after the resize has been processed, since a later change of the window's width
    // would share out the panes again.
    Frame()->GetSplitter()->setSizes({150, 400, 300});
    // Read back instead of using the numbers asked for, because the splitter fits them to the
    // space it really has.
    const QList<int> leftSizes = Frame()->GetSplitter()->sizes();
    ASSERT_NE(leftSizes, firstSizes);
    // Closing the window is what stores the layout, so it has to happen before the exit.
    Frame()->close();
    Drain();
    Exit();
    app.reset();
    Drain();

    // Both passes start from the same stored layout. The second shows that the setting turns the
    // restoring off, not that there was nothing to restore.
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        WriteRaw(QStringLiteral("Settings/RestoreWindow"), restore ? 1 : 0);
        StartOn(Build);
        const CVarnexView* list = List();
        EXPECT_EQ(!Frame()->GetPreviewPane()->isHidden(), restore);
        EXPECT_EQ(list->GetViewStyle(),
                  restore ? CVarnexView::ViewStyle::List : CVarnexView::ViewStyle::Details);
        EXPECT_EQ(list->DetailsView()->columnWidth(0), restore ? firstWidth + 77 : firstWidth);
        // Tells the two passes apart only as long as the default width of this column is not 61.
        EXPECT_EQ(list->DetailsView()->columnWidth(3) == 61, restore);
        if (restore) {
            EXPECT_EQ(Frame()->GetSplitter()->sizes(), leftSizes);
            EXPECT_EQ(Frame()->size(), QSize(900, 620));  // the offscreen platform keeps sizes
        } else {
            EXPECT_EQ(Frame()->GetSplitter()->sizes().at(0), firstSizes.at(0));
        }
        Exit();  // without closing the window: the stored layout stays as it was
        app.reset();
        Drain();
    }
    // Values edited by hand that would hide the list or leave a column no one can grab.
    WriteRaw(QStringLiteral("Settings/RestoreWindow"), 1);
    // The middle number is the list's pane, the one checked at index 1 below. Restoring was
    // switched on again just before, as the last pass left it off and these values would be
    // ignored.
    WriteRaw(QStringLiteral("Settings.Window/Splitter"), "200,0,500");
    WriteRaw(QStringLiteral("Settings.Window/ColumnWidths"), "0,150,150,150,150");
    StartOn(Build);
    EXPECT_GT(Frame()->GetSplitter()->sizes().at(1), 0);
    // The stored 0 is expected to come back as the header's smallest section size, which still
    // leaves an edge to drag.
    EXPECT_EQ(List()->DetailsView()->columnWidth(0),
              List()->DetailsView()->header()->minimumSectionSize());
}

}  // namespace
