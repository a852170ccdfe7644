// The import dialog: its opening states, the source list and its buttons, and what OK hands on.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <functional>

#include "AppFixture.h"
#include "transfer/dialogs/ImportDlg.h"

namespace {

// Keeps the rows in the order shown, so comparing the result with a list checks the sorting as
// well as the contents.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row) items << list->item(row)->text();
    return items;
}

class ImportDialogTest : public AppTest {
  protected:
    // The ASSERT ends the set-up on a failed start, and gtest then skips the test body.
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
        Drain();
    }

    // The script is queued before DoModal because that call returns only once the dialog has
    // ended. The result can differ from what the script returned: IDOK on an empty list comes back
    // as IDCANCEL.
    int Run(CImportDlg& dlg, std::function<int(CImportDlg&)> script) {
        prompts.dialogs.push_back(
            [script](CDialog& d) { return script(static_cast<CImportDlg&>(d)); });
        const int result = dlg.DoModal();
        // A script still queued means its expectations never ran, and the test would otherwise
        // pass without checking them.
        EXPECT_TRUE(prompts.dialogs.empty()) << "the dialog's script did not run";
        return result;
    }

    // findChild matches both the type and the object name and gives null when either differs, so
    // the names used here must be those the dialog sets.
    template <class T>
    static T* Child(const CImportDlg& dlg, const char* name) {
        return dlg.findChild<T*>(QString::fromLatin1(name));
    }

    void Click(const CImportDlg& dlg, const char* button) {
        QTest::mouseClick(Child<QPushButton>(dlg, button), Qt::LeftButton);
    }
};

TEST_F(ImportDialogTest, OpeningStatesFollowTheTargetTheArchiveAndTheDrop) {
    struct Case {
        int target;
        bool allowCompression;
        QStringList dropped;
        bool folderEnabled;
        bool compressionEnabled;
        QString compression;
        QStringList listed;
    };
    // Rows one and two differ only in the target, rows two and three only in allowCompression, so
    // each change of state has one cause. The last row adds paths dropped out of order.
    const Case cases[] = {
        {0, true, {}, false, true, "Default compression (Level 6)", {}},
        {1, true, {}, true, true, "Default compression (Level 6)", {}},
        {1, false, {}, true, false, "Don't compress data", {}},
        {0,
         false,
         {"/d/b", "/d/A", "/d/c"},
         false,
         false,
         "Don't compress data",
         {"/d/A", "/d/b", "/d/c"}},
    };
    for (const Case& c : cases) {
        CImportDlg dlg;
        // The members are set before the dialog runs, since its opening state is taken from them.
        dlg.m_target = c.target;
        dlg.m_allowCompression = c.allowCompression;
        dlg.m_dropped = c.dropped;
        Run(dlg, [&](CImportDlg& d) {
            EXPECT_EQ(Child<QRadioButton>(d, "folderTarget")->isEnabled(), c.folderEnabled);
            EXPECT_EQ(Child<QRadioButton>(d, "folderTarget")->isChecked(), c.target == 1);
            EXPECT_EQ(Child<QRadioButton>(d, "rootTarget")->isChecked(), c.target == 0);
            auto* combo = Child<QComboBox>(d, "compressionCombo");
            EXPECT_EQ(combo->isEnabled(), c.compressionEnabled);
            EXPECT_EQ(combo->currentText(), c.compression);
            EXPECT_EQ(Items(d.SourceList()), c.listed);
            return IDCANCEL;
        });
    }
}

TEST_F(ImportDialogTest, FilesFoldersAndRemoveKeepTheListSorted) {
    CImportDlg dlg;
    dlg.m_dropped = {"/data/map.ter.bak"};
    Run(dlg, [this](CImportDlg& d) {
        // The same file twice is listed once; a listed longer name does not hide a shorter one.
        prompts.fileLists.push_back({"/data/map.ter", "/data/Alpha.wav", "/data/map.ter"});
        // The chooser's answer is queued before the click that asks for it.
        Click(d, "filesButton");
        prompts.fileLists.push_back({"/data/alpha.wav"});  // another file on Linux
        Click(d, "filesButton");
        // A directory chosen twice is listed twice.
        prompts.files.push_back("/data/dir");
        Click(d, "foldersButton");
        prompts.files.push_back("/data/dir");
        Click(d, "foldersButton");
        prompts.files.push_back("");
        Click(d, "foldersButton");
        EXPECT_EQ(Items(d.SourceList()),
                  QStringList({"/data/Alpha.wav", "/data/alpha.wav", "/data/dir", "/data/dir",
                               "/data/map.ter", "/data/map.ter.bak"}));
        // Picks rows that are not adjacent. Removing by ascending index would go wrong: once row 1
        // is gone, index 3 is "/data/map.ter" instead of the second "/data/dir".
        d.SourceList()->item(1)->setSelected(true);
        d.SourceList()->item(3)->setSelected(true);
        d.SourceList()->item(5)->setSelected(true);
        Click(d, "removeButton");
        EXPECT_EQ(Items(d.SourceList()),
                  QStringList({"/data/Alpha.wav", "/data/dir", "/data/map.ter"}));
        return IDOK;
    });
    EXPECT_EQ(dlg.GetResult(), IDOK);
    // OK hands on the rows left after the removal, in list order.
    EXPECT_EQ(dlg.m_fileList,
              (std::vector<std::string>{"/data/Alpha.wav", "/data/dir", "/data/map.ter"}));
}

TEST_F(ImportDialogTest, OkWithAnEmptyListActsAsCancel) {
    CImportDlg dlg;
    EXPECT_EQ(Run(dlg, [](CImportDlg&) { return IDOK; }), IDCANCEL);
    EXPECT_TRUE(dlg.m_fileList.empty());
}

TEST_F(ImportDialogTest, CompressionItemsGiveTheirLevels) {
    // Indexed by the combo's row, which is not the level itself: row 2 gives 3 and row 4 gives -1.
    const int levels[] = {0, 1, 3, 5, -1, 7, 9};
    for (int index = 0; index < 7; ++index) {
        CImportDlg dlg;
        // Starts on the folder target so that checking "rootTarget" is a real change, from 1 to 0.
        dlg.m_target = 1;
        // One source is needed, because OK on an empty list would act as cancel.
        dlg.m_dropped = {"/x"};
        Run(dlg, [index](CImportDlg& d) {
            Child<QComboBox>(d, "compressionCombo")->setCurrentIndex(index);
            // Even rows check the box and odd rows clear it, so both values of m_replaceExisting
            // are seen.
            Child<QCheckBox>(d, "replaceBox")->setChecked(index % 2 == 0);
            Child<QRadioButton>(d, "rootTarget")->setChecked(true);
            return IDOK;
        });
        EXPECT_EQ(dlg.GetCompressionLevel(), levels[index]);
        EXPECT_EQ(dlg.m_replaceExisting, index % 2 == 0 ? 1 : 0);
        EXPECT_EQ(dlg.m_target, 0);
    }
    // Without a dialog run, a compression of -1 also gives level -1, the same value as row 4.
    CImportDlg none;
    none.m_compression = -1;
    EXPECT_EQ(none.GetCompressionLevel(), -1);
}

}  // namespace
