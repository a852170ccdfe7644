// The file list: its rows and their texts and icons, Select All, renames in place and
// Delete File(s), driven as a user does with the list as the active pane.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

namespace {

using varnex::test::AddFile;
using varnex::test::FilePaths;

// These tests build an archive with StartOn, act on it through frame commands, the selection model
// or the in-place editor, and then compare the list's rows with the archive, the messages and the
// modified flag. Row numbers are positions in the sorted model, so a rename or a delete can shift
// them. Commands that need the list as active pane come after Activate, and prompt answers are
// queued before the command that asks. Drain comes between a change and the checks that depend on
// the updated views.
class FileListTest : public FrameTest {
  protected:
    varnex::Archive& Archive() { return Doc()->archive; }

    // Needed after a test changes the archive directly, because such a change does not go through
    // the document's commands. The null sender means that no view is left out of the update.
    void Refresh() {
        Doc()->UpdateAllViews(nullptr);
        Drain();
    }

    // Focus goes to whichever page the current style shows, and the idle pass follows so that
    // commands act with the list as the active pane.
    void Activate() {
        List()->FocusTarget()->setFocus();
        RunIdle();
    }

    // Looks the index up afresh on each call, since an index kept across a re-sort could stand for
    // another file.
    QModelIndex Index(int row, int column = 0) const { return List()->Model()->index(row, column); }

    QString Text(int row, int column) const {
        return List()->Model()->data(Index(row, column), Qt::DisplayRole).toString();
    }

    // Copies the names into strings, so a result can be compared after the entries it came from
    // were renamed or deleted.
    std::vector<std::string> Rows() const {
        std::vector<std::string> names;
        for (const varnex::FileEntry* file : List()->GetAllFiles())
            names.emplace_back(file->CName());
        return names;
    }

    // Makes the row current in both cases. With `selected` false the selection is emptied, which
    // leaves a current row that is not selected;
    // SelectAllKeepsTheFocusAndRenameNeedsAFocusedSelectedRow starts from that state.
    void Focus(int row, bool selected = true) {
        List()->Selection()->setCurrentIndex(Index(row), selected
                                                             ? QItemSelectionModel::ClearAndSelect
                                                             : QItemSelectionModel::Clear);
    }

    // Needs a row that is both current and selected, or the rename command is disabled. A failed
    // ASSERT in here leaves just this helper; the calling test goes on.
    void RenameFocused(const QString& text) {
        Activate();
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_RENAME_FILE));
        // The command opens the in-place editor and gives it the keyboard focus, which is how it
        // is found. The cast gives null if something else has the focus.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        // Return commits the text, so a refusal message comes up during this key press or the
        // Drain after it.
        QTest::keyClick(editor, Qt::Key_Return);
        Drain();
    }
};

TEST_F(FileListTest, RowsShowTypeSizesRatioAndIconSortedByName) {
    struct Case {
        const char* name;
        std::uint32_t original;
        std::uint32_t stored;
        // The type follows the text after the last dot, ignoring case: "g.old.trn" goes by "trn".
        // An extension without a description is shown in capitals, as in "DAT File", while "e" and
        // "f." have none and are unknown.
        const char* type;
        // 1000 is still shown in bytes but 1999 as 2.0 KB (1999 / 1024 = 1.95). The unit changes
        // at the full power, so 1048575, one short of a megabyte, reads "1,024.0 KB".
        const char* size;
        // The share saved, rounded: 333 of 1000 stored saves 66.7, shown as 67 %. A file that
        // grew, like "d.dat", shows 0 % and not a negative number, and an empty file shows 0 %
        // without a division by zero.
        const char* ratio;
        const char* packed;
        // The index given to TypeIcon for the expected picture.
        int icon;
    };
    // Listed in the expected row order, so the table index is also the row. Capitals are mixed in
    // to show that sorting ignores case: "B.TGA" stands between "a.pic" and "c.txt".
    const Case cases[] = {
        {"a.pic", 800, 200, "Pic Image", "800 bytes", "75 %", "200 bytes", 1},
        {"B.TGA", 999, 999, "Targa Image", "999 bytes", "0 %", "999 bytes", 1},
        {"c.txt", 0, 0, "Text File", "0 bytes", "0 %", "0 bytes", 3},
        {"d.dat", 1000000, 2000000, "DAT File", "976.6 KB", "0 %", "1.9 MB", 6},
        {"e", 1000, 333, "Unknown Format", "1,000 bytes", "67 %", "333 bytes", 6},
        {"f.", 4294967295u, 1, "Unknown Format", "4.0 GB", "100 %", "1 byte", 6},
        {"g.old.trn", 1999, 1000, "Level Data", "2.0 KB", "50 %", "1,000 bytes", 0},
        {"H.Wav", 10, 10, "Microsoft Wave", "10 bytes", "0 %", "10 bytes", 2},
        {"i.ini", 1, 1, "Configuration File", "1 byte", "0 %", "1 byte", 4},
        {"j.msh", 1048575, 1048524, "3D Mesh Data", "1,024.0 KB", "0 %", "1,023.9 KB", 5},
    };
    // Starts on an empty archive because the sizes have to be forged on the entries after they are
    // inserted.
    StartOn([](varnex::Archive&) {});
    // Inserted backwards: the rows come sorted whatever the list order.
    for (const Case& c : cases) {
        varnex::FileEntry* file = Archive().InsertFile(c.name, nullptr);
        // Takes the stored size before the original one, the reverse of the order in Case.
        varnex::test::ForgeSizes(file, c.stored, c.original);
    }
    Refresh();
    // Stops here on a wrong count, so the loop below does not read rows that do not exist.
    ASSERT_EQ(List()->Model()->rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(row, CFileListModel::NameColumn), c.name);
        EXPECT_EQ(Text(row, CFileListModel::TypeColumn), c.type);
        EXPECT_EQ(Text(row, CFileListModel::SizeColumn), c.size);
        EXPECT_EQ(Text(row, CFileListModel::RatioColumn), c.ratio);
        EXPECT_EQ(Text(row, CFileListModel::PackedColumn), c.packed);
        const auto icon = List()->Model()->data(Index(row), Qt::DecorationRole).value<QIcon>();
        // QIcon has no comparison operator. Equal cache keys mean that both are the same shared
        // icon, so TypeIcon has to hand out one icon per index and not build a new one on each
        // call.
        EXPECT_EQ(icon.cacheKey(), CFileListModel::TypeIcon(c.icon).cacheKey());
    }
    // The exact count is in the tooltip.
    const auto tip = [this](int row, int column) {
        return List()->Model()->data(List()->Model()->index(row, column), Qt::ToolTipRole);
    };
    // Row 3 is "d.dat", whose cell shows the rounded "976.6 KB".
    EXPECT_EQ(tip(3, CFileListModel::SizeColumn).toString(), "1,000,000 bytes");
    EXPECT_EQ(tip(5, CFileListModel::PackedColumn).toString(), "1 byte");
    // An invalid value means no tooltip, as the name needs no exact count.
    EXPECT_FALSE(tip(3, CFileListModel::NameColumn).isValid());
    const QAbstractItemModel* model = List()->Model();
    QStringList headers;
    // Runs to the model's own column count, so an added column fails the comparison too.
    for (int column = 0; column < model->columnCount(); ++column) {
        headers << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(headers, (QStringList{"Name", "Type", "Size", "Ratio", "Packed"}));
}

TEST_F(FileListTest, ARenamedRowMovesToItsPlaceAndShowsItsNewType) {
    StartOn([](varnex::Archive& archive) {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) AddFile(archive, nullptr, name, "x");
    });
    Focus(0);
    // The later renames in this test call no Focus: they rely on the focus staying with the file
    // as its row moves from 0 to 2 and back.
    RenameFocused("z.wav");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b.txt", "c.txt", "z.wav"}));
    EXPECT_EQ(Text(2, CFileListModel::TypeColumn), "Microsoft Wave");
    // The focus is compared by entry and not by row, since row 0 now holds "b.txt".
    EXPECT_EQ(List()->GetFocusedFile(), Archive().FindFile("z.wav", nullptr));
    // Looked up in capitals to show that names are found whatever their case, and that the entry's
    // extension changed along with its name.
    EXPECT_EQ(std::string(Archive().FindFile("Z.WAV", nullptr)->Extension()), "wav");
    EXPECT_EQ(Archive().FindFile("a.txt", nullptr), nullptr);
    EXPECT_TRUE(Doc()->IsModified());

    RenameFocused("A");  // to the top, without an extension
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "b.txt", "c.txt"}));
    EXPECT_EQ(Text(0, CFileListModel::TypeColumn), "Unknown Format");
    // The name lookup ignores case, so "a" finds the file itself; that must not be taken for a
    // clash with another file.
    RenameFocused("a");  // only the case changes
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b.txt", "c.txt"}));
}

TEST_F(FileListTest, RefusedFileRenamesChangeNothingAndSayWhy) {
    const QString kDevice = QStringLiteral(
        "Windows cannot hold this name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, with "
        "any extension).");
    struct Case {
        QString typed;
        QString message;  // empty: refused without a message
    };
    // The cases are typed over "two.txt". A name with several faults reports one of them:
    // "a|b<c>\"*?.txt " names just the '|'. A device name counts whatever its case and by the part
    // before the first dot, so "Com1.tar.gz" is refused. The run of 256 letters is one byte over
    // the limit, and the last character cannot be written in Windows-1252.
    const Case cases[] = {
        {"", ""},
        {"One.TXT", "the folder holds the file \"one.txt\"."},
        {"sub", "a folder of that name exists."},
        {"a/b", "a new name must be one name, without '\\' or '/'."},
        {"a\\b", "a new name must be one name, without '\\' or '/'."},
        {"c:d", "Windows cannot hold this name (it holds ':')."},
        {"a|b<c>\"*?.txt ", "Windows cannot hold this name (it holds '|')."},
        {"date.", "Windows cannot hold this name (it ends in a dot)."},
        {"two.txt ", "Windows cannot hold this name (it ends in a space)."},
        {"CON.txt", kDevice},
        {"nul", kDevice},
        {"Com1.tar.gz", kDevice},
        {"..", "'.' and '..' are not allowed as names."},
        {QString(256, 'n'), "a name may not be longer than 255 bytes."},
        {"\u4e2d", "the name has no Windows-1252 form."},
    };
    StartOn([](varnex::Archive& archive) {
        varnex::FolderEntry* maps = archive.InsertFolder("maps");
        // Creates "sub" on the way to "deeper", and that is the folder the "sub" case clashes
        // with.
        archive.InsertFolder("maps\\sub\\deeper");
        AddFile(archive, maps, "one.txt", "1");
        AddFile(archive, maps, "two.txt", "2");
    });
    // The list shows the selected folder, so row 0 is "one.txt" and row 1 "two.txt".
    Tree()->SelectFolderPath("maps");
    Drain();
    // Taken once before the loop, so a refusal that still changed something fails its own case and
    // those after it.
    const std::vector<std::string> before = FilePaths(Archive());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Messages pile up in the fixture; clearing them lets a case see just its own.
        prompts.asked.clear();
        Focus(1);
        RenameFocused(c.typed);
        EXPECT_EQ(FilePaths(Archive()), before);
        EXPECT_EQ(Rows(), (std::vector<std::string>{"one.txt", "two.txt"}));
        // The refused text is quoted exactly as typed, a trailing space included, with the reason
        // after it.
        const QString expected =
            QStringLiteral("ERROR: Cannot rename \"two.txt\" to \"%1\": ").arg(c.typed) + c.message;
        EXPECT_EQ(prompts.Messages(), c.message.isEmpty() ? QStringList() : QStringList{expected});
    }
    // Checked after the loop, so it covers the refusals together.
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(FileListTest, DeleteFilesRemovesTheSelectedRowsAndRecounts) {
    StartOn([](varnex::Archive& archive) {
        for (const char* name : {"a", "b", "c", "d", "e"}) AddFile(archive, nullptr, name, "x");
    });
    Activate();
    // The rows are picked out of order and in two ways: rows 3 and 0 with their full width, row 1
    // by a single cell that also becomes current.
    List()->Selection()->select(Index(3), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    List()->Selection()->select(Index(0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    List()->Selection()->setCurrentIndex(Index(1), QItemSelectionModel::Select);
    // Files are counted by row and not by cell: eleven selected cells in five columns still give 3
    // files.
    EXPECT_EQ(List()->GetSelectedFiles().size(), 3u);
    // The question is asked while SendCommand runs, so the answer must already be queued.
    prompts.answers.push_back(IDYES);  // "Delete 3 files?"
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FILES));
    Drain();
    EXPECT_EQ(FilePaths(Archive()).size(), 2u);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"c", "e"}));
    EXPECT_EQ(Archive().FindFile("b", nullptr), nullptr);
    // The selection must not slide on to the rows that took the place of the deleted ones, or a
    // second Delete would remove files nobody chose.
    EXPECT_TRUE(List()->GetSelectedFiles().empty());
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Frame()->GetPaneText(1), "2 Files");
    RunIdle();
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_DELETE_FILES));
}

TEST_F(FileListTest, SelectAllKeepsTheFocusAndRenameNeedsAFocusedSelectedRow) {
    StartOn([](varnex::Archive& archive) {
        for (const char* name : {"a", "b", "c"}) AddFile(archive, nullptr, name, "x");
        // Only the inner folder is asked for; "implied" comes into being as its parent and holds
        // no files.
        archive.InsertFolder("implied\\x");
    });
    Activate();
    Focus(1, false);
    // A focused file needs a row that is both current and selected; being current alone is not
    // enough, and rename stays disabled.
    EXPECT_EQ(List()->GetFocusedFile(), nullptr);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FILE));
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_SELECT_ALL_FILES));
    // Compares the order as well as the content, so the selected files must come in row order.
    EXPECT_EQ(List()->GetSelectedFiles(), List()->GetAllFiles());
    EXPECT_EQ(List()->Selection()->currentIndex().row(), 1);
    // Select All left row 1 current and made it selected, so it now counts as the focused file and
    // rename becomes available.
    EXPECT_EQ(List()->GetFocusedFile(), Archive().FindFile("b", nullptr));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FILE));

    // An implied folder lists nothing and leaves nothing to do.
    Tree()->SelectFolderPath("implied");
    Drain();
    Activate();
    EXPECT_TRUE(List()->GetAllFiles().empty());
    for (const int command :
         {ID_EDIT_SELECT_ALL_FILES, ID_EDIT_RENAME_FILE, ID_EDIT_DELETE_FILES}) {
        EXPECT_FALSE(Frame()->IsCommandEnabled(command)) << command;
    }
}

TEST_F(FileListTest, StylesShareOneSelectionAndFocusTheShownPage) {
    using ViewStyle = CVarnexView::ViewStyle;
    StartOn([](varnex::Archive& archive) {
        for (const char* name : {"a", "b", "c"}) AddFile(archive, nullptr, name, "x");
    });
    Focus(2);
    struct Case {
        ViewStyle style;
        QListView::ViewMode mode;
        QListView::Flow flow;
        int icon;
    };
    const Case cases[] = {
        {ViewStyle::LargeIcons, QListView::IconMode, QListView::LeftToRight, 32},
        {ViewStyle::SmallIcons, QListView::ListMode, QListView::LeftToRight, 16},
        {ViewStyle::List, QListView::ListMode, QListView::TopToBottom, 16},
    };
    // These three styles share the icon view and differ in its settings, while Details has a page
    // of its own. The selection is made once, before the loop, and must survive the switches.
    for (const Case& c : cases) {
        List()->SetViewStyle(c.style);
        EXPECT_EQ(List()->GetViewStyle(), c.style);
        // FocusTarget must follow the style, as giving the focus to a hidden page would send the
        // keys nowhere useful.
        EXPECT_EQ(List()->FocusTarget(), List()->IconView());
        EXPECT_EQ(List()->IconView()->viewMode(), c.mode);
        EXPECT_EQ(List()->IconView()->flow(), c.flow);
        EXPECT_TRUE(List()->IconView()->isWrapping());
        EXPECT_EQ(List()->IconView()->iconSize(), QSize(c.icon, c.icon));
        EXPECT_EQ(List()->GetFocusedFile(), Archive().FindFile("c", nullptr));
    }
    List()->SetViewStyle(ViewStyle::Details);
    EXPECT_EQ(List()->FocusTarget(), List()->DetailsView());
    EXPECT_EQ(List()->GetFocusedFile(), Archive().FindFile("c", nullptr));
}

TEST_F(FileListTest, IconAndListCellsFitEveryNameNotJustTheFirst) {
    using ViewStyle = CVarnexView::ViewStyle;
    // The first row is the shortest: a view that sized every cell by it would elide the rest.
    StartOn([](varnex::Archive& archive) {
        for (const char* name : {"a", "b.wav", "sky_desert_evening.tga"}) {
            AddFile(archive, nullptr, name, "x");
        }
    });
    QListView* icons = List()->IconView();
    // Returns an assertion result instead of a bool, so a failure prints the name with the width
    // it needs and the width it has.
    const auto fits = [&](int row) {
        const QString name = Text(row, 0);
        // Large icons put the name below the icon, the other styles beside it.
        const bool beside = icons->viewMode() == QListView::ListMode;
        // Text beside an icon needs the icon's width and 4 pixels more: with 16 pixel icons, 20
        // are added to the text's own width.
        const int text = icons->fontMetrics().horizontalAdvance(name) +
                         (beside ? icons->iconSize().width() + 4 : 0);
        const int cell = icons->visualRect(Index(row)).width();
        return text <= cell ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure()
                                  << name.toStdString() << " needs " << text << " px, has " << cell;
    };
    for (ViewStyle style : {ViewStyle::SmallIcons, ViewStyle::List}) {
        List()->SetViewStyle(style);
        // The style change has to be laid out first, or visualRect would measure the old cells.
        Drain();
        for (int row = 0; row < 3; ++row) EXPECT_TRUE(fits(row)) << int(style);
    }
    // A rename to a longer name widens the cells once the list is laid out again.
    Focus(0);
    // The new name still sorts first, so row 0 becomes the longest row, and the cells must grow
    // although the view measured them for shorter names.
    RenameFocused(QStringLiteral("a_much_longer_name_than_any_other.wav"));
    Drain();
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(fits(row));
    // Large icons wrap long names in their grid cell; a short name is shown whole.
    List()->SetViewStyle(ViewStyle::LargeIcons);
    Drain();
    // Makes sure row 1 is still the short name after the rename, since a long one is allowed to
    // wrap and would fail the width check.
    ASSERT_EQ(Text(1, 0), QStringLiteral("b.wav"));
    EXPECT_TRUE(fits(1));
}

}  // namespace
