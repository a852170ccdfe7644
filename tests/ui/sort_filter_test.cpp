// The file list's order and filter: header clicks, the order of every column, the order kept
// through folder changes, renames, saves and restarts, the filter field with pieces and
// wildcards, and the status bar's words about the rows.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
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

using Names = std::vector<std::string>;

struct FileRow {
    const char* name;
    std::uint32_t size;
    std::uint32_t packed;
};

// Sizes, packed sizes and types chosen so each column orders the rows its own way, with ties
// that the name must settle.
constexpr FileRow kFiles[] = {
    {"f10.txt", 300, 300},  // Text File, ratio 0
    {"F2.txt", 100, 50},    // Text File, ratio 50
    {"f1.wav", 300, 30},    // Microsoft Wave, ratio 90
    {"b.bmp", 50, 50},      // Bitmap, ratio 0
    {"a.txt", 100, 100},    // Text File, ratio 0
};

// Records only, for an archive that is never saved.
void AddRows(varnex::Archive& archive, varnex::FolderEntry* folder) {
    for (const FileRow& row : kFiles) {
        varnex::FileEntry* file = archive.InsertFile(row.name, folder);
        varnex::test::ForgeSizes(file, row.packed, row.size);
    }
}

// The same names and sizes with their data, stored plain.
void AddStoredRows(varnex::Archive& archive, varnex::FolderEntry* folder) {
    for (const FileRow& row : kFiles) {
        varnex::test::AddFile(archive, folder, row.name, std::string(row.size, 'x'));
    }
}

class SortFilterTest : public FrameTest {
  protected:
    // Starts on an empty archive and lists the records `build` adds to the root and "maps".
    void StartWith(void (*build)(varnex::Archive&, varnex::FolderEntry*)) {
        StartOn([](varnex::Archive& archive) { archive.InsertFolder("maps"); });
        build(Doc()->archive, nullptr);
        build(Doc()->archive, Doc()->archive.FindFolder("maps"));
        Doc()->UpdateAllViews(nullptr);
        Drain();
    }

    Names Rows() const {
        Names names;
        for (const varnex::FileEntry* file : List()->GetAllFiles())
            names.emplace_back(file->CName());
        return names;
    }

    Names IconRows() const {
        Names names;
        const QAbstractItemModel* model = List()->IconView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names.push_back(model->index(row, 0).data().toString().toStdString());
        }
        return names;
    }

    void ClickHeader(int column) const {
        QHeaderView* header = List()->DetailsView()->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        RunIdle();
    }

    void Select(std::initializer_list<int> rows) const {
        List()->Selection()->clear();
        for (const int row : rows) {
            List()->Selection()->select(List()->Model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QString ListStatus() const {
        RunIdle();
        return Frame()->GetListStatusText();
    }
};

TEST_F(SortFilterTest, EveryColumnOrdersItsOwnWayAndTiesGoByName) {
    struct Case {
        int column;
        Qt::SortOrder order;
        Names rows;
    };
    using M = CFileListModel;
    const Case cases[] = {
        {M::NameColumn, Qt::AscendingOrder, {"a.txt", "b.bmp", "f1.wav", "F2.txt", "f10.txt"}},
        {M::NameColumn, Qt::DescendingOrder, {"f10.txt", "F2.txt", "f1.wav", "b.bmp", "a.txt"}},
        // "Microsoft Wave", "Text File", "Windows Bitmap"
        {M::TypeColumn, Qt::AscendingOrder, {"f1.wav", "a.txt", "F2.txt", "f10.txt", "b.bmp"}},
        {M::SizeColumn, Qt::AscendingOrder, {"b.bmp", "a.txt", "F2.txt", "f1.wav", "f10.txt"}},
        {M::SizeColumn, Qt::DescendingOrder, {"f10.txt", "f1.wav", "F2.txt", "a.txt", "b.bmp"}},
        {M::RatioColumn, Qt::AscendingOrder, {"a.txt", "b.bmp", "f10.txt", "F2.txt", "f1.wav"}},
        {M::PackedColumn, Qt::AscendingOrder, {"f1.wav", "b.bmp", "F2.txt", "a.txt", "f10.txt"}},
    };
    StartWith(AddRows);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " order " << c.order);
        List()->SortBy(c.column, c.order);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(IconRows(), c.rows);  // the other styles show the same order
        EXPECT_EQ(List()->DetailsView()->header()->sortIndicatorSection(), c.column);
        EXPECT_EQ(List()->DetailsView()->header()->sortIndicatorOrder(), c.order);
    }
}

TEST_F(SortFilterTest, HeaderClicksSortAndReverseAndTheOrderIsKept) {
    StartOn([](varnex::Archive& archive) {
        AddStoredRows(archive, nullptr);
        AddStoredRows(archive, archive.InsertFolder("maps"));
    });
    const Names bySizeDown = {"f10.txt", "f1.wav", "F2.txt", "a.txt", "b.bmp"};
    ClickHeader(CFileListModel::SizeColumn);
    EXPECT_EQ(Rows(), (Names{"b.bmp", "a.txt", "F2.txt", "f1.wav", "f10.txt"}));
    ClickHeader(CFileListModel::SizeColumn);
    EXPECT_EQ(Rows(), bySizeDown);
    EXPECT_EQ(List()->DetailsView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The selection follows its file through a new order.
    Select({0});
    List()->SortBy(CFileListModel::NameColumn, Qt::AscendingOrder);
    EXPECT_EQ(List()->GetSelectedFiles().front()->CName(), std::string("f10.txt"));
    List()->SortBy(CFileListModel::SizeColumn, Qt::DescendingOrder);

    // Another folder, an edit, a save: the order stays.
    Tree()->SelectFolderPath("maps");
    Drain();
    EXPECT_EQ(Rows(), bySizeDown);
    List()->Selection()->setCurrentIndex(List()->Model()->index(4, 0),
                                         QItemSelectionModel::ClearAndSelect);
    List()->FocusTarget()->setFocus();
    RunIdle();
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_RENAME_FILE));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("g2.bmp");
    QTest::keyClick(editor, Qt::Key_Return);
    Drain();
    // 50 bytes: still the smallest; a tie in size would go by name.
    EXPECT_EQ(Rows(), (Names{"f10.txt", "f1.wav", "F2.txt", "a.txt", "g2.bmp"}));
    EXPECT_EQ(List()->GetFocusedFile()->CName(), std::string("g2.bmp"));
    ASSERT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
    Drain();
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Rows(), (Names{"f10.txt", "f1.wav", "F2.txt", "a.txt", "g2.bmp"}));

    // The next run starts in the same order.
    const QString path = Doc()->GetPathName();
    Exit();
    app.reset();
    Drain();
    ASSERT_TRUE(Start({path}));
    Drain();
    EXPECT_EQ(List()->DetailsView()->header()->sortIndicatorSection(), CFileListModel::SizeColumn);
    EXPECT_EQ(Rows(), bySizeDown);
}

TEST_F(SortFilterTest, FilterShowsPiecesOrWildcardMatchesAndEscapeClearsIt) {
    struct Case {
        QString typed;
        Names rows;
        QString status;
    };
    const Case cases[] = {
        {"F1", {"f1.wav", "f10.txt"}, "2 of 5 Files shown"},
        {".TXT", {"a.txt", "F2.txt", "f10.txt"}, "3 of 5 Files shown"},
        {"*.txt", {"a.txt", "F2.txt", "f10.txt"}, "3 of 5 Files shown"},
        {"f?.*", {"f1.wav", "F2.txt"}, "2 of 5 Files shown"},
        {"f*0*", {"f10.txt"}, "1 of 5 Files shown"},
        {"*.tx", {}, "0 of 5 Files shown"},    // a pattern covers the whole name
        {"\u4e2d", {}, "0 of 5 Files shown"},  // no Windows-1252 form: no name holds it
    };
    StartWith(AddRows);
    QLineEdit* filter = List()->FilterField();
    EXPECT_EQ(filter->accessibleName(), "Filter");
    EXPECT_EQ(filter->placeholderText(), "Filter names");
    Press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), filter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        filter->clear();
        if (c.typed.front() < QChar(128)) {
            QTest::keyClicks(filter, c.typed);  // typed as keys
        } else {
            filter->insert(c.typed);  // what an input method hands over
        }
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(ListStatus(), c.status);
    }
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(filter->text().isEmpty());
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_EQ(ListStatus(), "");
}

TEST_F(SortFilterTest, FileCommandsActOnTheShownSelectedRowsOnly) {
    StartWith(AddRows);
    List()->FocusTarget()->setFocus();
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_SELECT_ALL_FILES));
    // Hiding rows drops them from the selection.
    List()->SetFilterText("*.txt");
    EXPECT_EQ(List()->GetSelectedFiles().size(), 3u);
    EXPECT_EQ(ListStatus(), "3 of 3 Files selected, 500 bytes");
    List()->FocusTarget()->setFocus();
    RunIdle();
    prompts.answers.push_back(IDYES);
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FILES));
    Drain();
    EXPECT_TRUE(Rows().empty());
    List()->SetFilterText("");
    EXPECT_EQ(Rows(), (Names{"b.bmp", "f1.wav"}));
    // The filter belongs to its folder: another folder shows all its files.
    List()->SetFilterText("wav");
    Tree()->SelectFolderPath("maps");
    Drain();
    EXPECT_TRUE(List()->FilterField()->text().isEmpty());
    EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(SortFilterTest, StatusCountsTheSelectionAndItsSize) {
    StartOn([](varnex::Archive& archive) {
        for (int i = 0; i < 1204; ++i) {
            const std::string name = "file" + std::to_string(i);
            archive.InsertFile(name.c_str(), nullptr);
        }
    });
    // Sizes after the save: the list counts what the records say.
    for (varnex::FileEntry* file : Doc()->archive.Files()) {
        const std::string_view name = file->Name();
        varnex::test::ForgeSizes(file, file->StoredSize(),
                                 name < "file3" && name.size() == 5 ? 4096 : 1);
    }
    Doc()->UpdateAllViews(nullptr);
    Drain();
    EXPECT_EQ(ListStatus(), "");
    Select({0, 1, 2});  // file0, file1, file2 in natural order
    EXPECT_EQ(ListStatus(), "3 of 1,204 Files selected, 12.0 KB");
    List()->FocusTarget()->setFocus();
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_SELECT_ALL_FILES));
    EXPECT_EQ(ListStatus(), "1,204 of 1,204 Files selected, 13.2 KB");
    List()->Selection()->clear();
    EXPECT_EQ(ListStatus(), "");
}

}  // namespace
