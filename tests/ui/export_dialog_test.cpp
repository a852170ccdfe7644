// The export dialog: what it shows when it opens, what it remembers and when it writes it.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <functional>

#include "AppFixture.h"
#include "framework/WinApp.h"
#include "transfer/dialogs/ExportDlg.h"

namespace {

// Export dialog tests run the real dialog modally: Run queues a script with the fixture's prompts,
// DoModal hands the open dialog to it, and the script's answer becomes the result. Scripts reach
// the controls by object name through Child, and Stored reads what was written to this profile
// section. The profile lives on between runs within a test, so later runs and table cases see what
// earlier ones left there.
const QString kSection = QStringLiteral("Settings.Export");

class ExportDialogTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
        Drain();
    }

    // Opens the dialog with `scope`; `script` looks at it and answers IDOK or IDCANCEL.
    int Run(int scope, std::function<int(CExportDlg&)> script, CExportDlg* out = nullptr) {
        // This local dialog serves callers that need just the result. It is gone when Run returns,
        // so a test that reads members afterwards passes its own object as `out`.
        CExportDlg own;
        CExportDlg& dlg = out != nullptr ? *out : own;
        // The scope must be set before DoModal, since the dialog takes its initial radio button
        // from it.
        dlg.m_scope = scope;
        // The script is queued first because DoModal does not return until it has answered. The
        // cast is unchecked, so no other kind of dialog may open during a run.
        prompts.dialogs.push_back(
            [script](CDialog& d) { return script(static_cast<CExportDlg&>(d)); });
        const int result = dlg.DoModal();
        // A script left in the queue would be handed to the next dialog and confuse a later run.
        EXPECT_TRUE(prompts.dialogs.empty()) << "the dialog's script did not run";
        return result;
    }

    static QString Stored(const char* key) {
        return AfxGetApp()->GetProfileString(kSection, QString::fromLatin1(key), "<none>");
    }

    // findChild gives null unless both the name and the widget type match, so the names used in
    // the scripts must equal the dialog's object names.
    template <class T>
    static T* Child(const CExportDlg& dlg, const char* name) {
        return dlg.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(ExportDialogTest, OpensWithTheStoredSettingsAndTheTypeBoxOff) {
    struct Case {
        const char* label;
        std::function<void()> store;
        QString target;
        bool folders, overwrite;
        QString shownType;  // the combo box's text
        bool typeIsItem;    // shown by selecting a list item, not as typed text
        QString savedType;
    };
    CWinApp* app = AfxGetApp();
    // The order of the cases matters: the last one writes no TargetPath and expects the "/srv/out"
    // left by the case before it.
    const Case cases[] = {
        {"first run", [] {}, "", false, false, "bmp", true, "bmp"},
        {"stored values",
         [app] {
             app->WriteProfileString(kSection, "TargetPath", "/srv/out");
             // A value of 5 must open as checked: whatever is not zero counts as on.
             app->WriteProfileInt(kSection, "UseFolderNames", 5);
             app->WriteProfileInt(kSection, "OverwriteExisting", 1);
             // "te" is no full item. The dialog must show the item that begins with it, "ter", and
             // OK then stores the completed text.
             app->WriteProfileString(kSection, "FileType", "te");
         },
         "/srv/out", true, true, "ter", true, "ter"},
        {"typed type",
         [app] {
             app->WriteProfileInt(kSection, "UseFolderNames", 0);
             app->WriteProfileInt(kSection, "OverwriteExisting", 0);
             // No item begins with "xyz", so it must stay as typed text and be stored unchanged.
             app->WriteProfileString(kSection, "FileType", "xyz");
         },
         "/srv/out", false, false, "xyz", false, "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.store();
        const int result = Run(0, [&](CExportDlg& dlg) {
            auto* combo = Child<QComboBox>(dlg, "typeCombo");
            EXPECT_EQ(Child<QLineEdit>(dlg, "targetEdit")->text(), c.target);
            EXPECT_EQ(Child<QCheckBox>(dlg, "folderNamesBox")->isChecked(), c.folders);
            EXPECT_EQ(Child<QCheckBox>(dlg, "overwriteBox")->isChecked(), c.overwrite);
            // The type box opens off even when a FileType is stored, and the combo box is disabled
            // with it while still showing the stored type.
            EXPECT_FALSE(Child<QCheckBox>(dlg, "onlyTypeBox")->isChecked());
            EXPECT_FALSE(combo->isEnabled());
            EXPECT_EQ(combo->currentText(), c.shownType);
            // findText gives -1 for text that is not in the list, which is how a typed type is
            // told from a chosen item.
            EXPECT_EQ(combo->findText(c.shownType, Qt::MatchExactly) >= 0, c.typeIsItem);
            EXPECT_EQ(combo->count(), 21);
            EXPECT_EQ(combo->itemText(0), "bmp") << "the list is sorted";
            EXPECT_EQ(combo->itemText(20), "xsi");
            return IDOK;
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(Stored("FileType"), c.savedType);
    }
}

TEST_F(ExportDialogTest, ScopesBelowTheInitialOneAreDisabled) {
    for (int scope = 0; scope <= 2; ++scope) {
        Run(scope, [scope](CExportDlg& dlg) {
            for (int i = 0; i < 4; ++i) {
                // The temporary byte array lives until the end of this statement, so the pointer
                // passed to Child stays valid during the lookup.
                auto* button =
                    Child<QRadioButton>(dlg, QStringLiteral("scope%1").arg(i).toLatin1());
                // For scope 2, buttons 0 and 1 must be disabled, 2 enabled and checked, and 3
                // enabled but not checked.
                EXPECT_EQ(button->isEnabled(), i >= scope) << scope << " " << i;
                EXPECT_EQ(button->isChecked(), i == scope) << scope << " " << i;
            }
            return IDCANCEL;
        });
    }
}

// A scope that takes sub-folders uses folder names unless turned off for that run; the
// remembered choice belongs to the other scopes.
TEST_F(ExportDialogTest, ScopesWithSubFoldersUseFolderNamesUnlessTurnedOffForTheRun) {
    struct Case {
        int initial;
        bool stored;
        bool shown;  // as the dialog opens
    };
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        AfxGetApp()->WriteProfileInt(kSection, "UseFolderNames", c.stored ? 1 : 0);
        Run(c.initial, [&c](CExportDlg& d) {
            auto* box = Child<QCheckBox>(d, "folderNamesBox");
            EXPECT_EQ(box->isChecked(), c.shown);
            // Moving to scope 3 must tick the box even in the first case, where the stored choice
            // is off.
            Child<QRadioButton>(d, "scope3")->setChecked(true);
            EXPECT_TRUE(box->isChecked());
            box->setChecked(false);  // off for this run
            // Scopes 2 and 3 share the choice made for this run, so switching between them must
            // not tick the box again.
            Child<QRadioButton>(d, "scope2")->setChecked(true);
            EXPECT_FALSE(box->isChecked());
            // A dialog opened at scope 2 or 3 has the lower buttons disabled, so just the first
            // two cases can go back.
            if (c.initial <= 1) {
                Child<QRadioButton>(d, QStringLiteral("scope%1").arg(c.initial).toLatin1())
                    ->setChecked(true);
                // In the second case the box was cleared under scope 3, yet returning to scope 1
                // must show it ticked again.
                EXPECT_EQ(box->isChecked(), c.stored);
            }
            return IDOK;
        });
        EXPECT_EQ(Stored("UseFolderNames"), c.stored ? "1" : "0") << "a run's choice is not kept";
    }
}

TEST_F(ExportDialogTest, OkStoresTheChoicesAndCancelKeepsWhatWasStored) {
    CExportDlg dlg;
    Run(
        1,
        [](CExportDlg& d) {
            Child<QLineEdit>(d, "targetEdit")->setText("/tmp/first");
            Child<QCheckBox>(d, "folderNamesBox")->setChecked(true);
            Child<QRadioButton>(d, "scope3")->setChecked(true);
            // A real click runs whatever the dialog does on clicks, which the next check needs:
            // the combo box must become enabled.
            QTest::mouseClick(Child<QCheckBox>(d, "onlyTypeBox"), Qt::LeftButton);
            EXPECT_TRUE(Child<QComboBox>(d, "typeCombo")->isEnabled());
            Child<QComboBox>(d, "typeCombo")->setCurrentText("wav");
            return IDOK;
        },
        &dlg);
    EXPECT_EQ(dlg.m_scope, 3);
    EXPECT_EQ(dlg.m_onlyFileType, 1);
    EXPECT_EQ(dlg.m_fileType, "wav");
    EXPECT_EQ(dlg.m_targetPath, "/tmp/first");
    EXPECT_EQ(Stored("TargetPath"), "/tmp/first");
    // The box was ticked while scope 1 was chosen, before the move to scope 3, so it counts as the
    // remembered choice.
    EXPECT_EQ(Stored("UseFolderNames"), "1");
    EXPECT_EQ(Stored("FileType"), "wav");

    // A fresh dialog starts from the profile, so it shows what OK stored above; its own edits are
    // then dropped by IDCANCEL.
    Run(0, [](CExportDlg& d) {
        EXPECT_FALSE(Child<QCheckBox>(d, "onlyTypeBox")->isChecked()) << "never remembered";
        EXPECT_EQ(Child<QComboBox>(d, "typeCombo")->currentText(), "wav");
        Child<QLineEdit>(d, "targetEdit")->setText("/tmp/second");
        Child<QCheckBox>(d, "folderNamesBox")->setChecked(false);
        return IDCANCEL;
    });
    EXPECT_EQ(Stored("TargetPath"), "/tmp/first");
    EXPECT_EQ(Stored("UseFolderNames"), "1");
}

TEST_F(ExportDialogTest, BrowseSetsTheTargetAndKeepsTheOtherChanges) {
    CExportDlg dlg;
    Run(
        0,
        [this](CExportDlg& d) {
            // These two changes come before browsing on purpose: a browse that reloaded the
            // controls from the members would lose them.
            Child<QRadioButton>(d, "scope2")->setChecked(true);
            Child<QCheckBox>(d, "overwriteBox")->setChecked(true);
            // The chooser opens inside the click, so its answer has to be queued beforehand.
            prompts.files.push_back("/chosen/dir");
            QTest::mouseClick(Child<QPushButton>(d, "browseButton"), Qt::LeftButton);
            EXPECT_EQ(Child<QLineEdit>(d, "targetEdit")->text(), "/chosen/dir");
            prompts.files.push_back("");  // a cancelled chooser changes nothing
            QTest::mouseClick(Child<QPushButton>(d, "browseButton"), Qt::LeftButton);
            return IDOK;
        },
        &dlg);
    // Still the first choice: the empty answer from the second browse must not have replaced it.
    EXPECT_EQ(dlg.m_targetPath, "/chosen/dir");
    EXPECT_EQ(dlg.m_scope, 2);
    EXPECT_EQ(dlg.m_overwriteExisting, 1);
}

}  // namespace
