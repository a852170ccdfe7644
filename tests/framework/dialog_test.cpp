// Data exchange of dialogs and their scripted modal runs.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "framework/Dialog.h"
#include "framework/ScriptedPrompts.h"

namespace {

// Has one control for each kind of data exchange under test. The field defaults differ from what
// the bare controls show (empty text, unchecked boxes, "pic" as first combo entry), so a transfer
// that does nothing is noticed.
class OptionsDlg : public CDialog {
  public:
    OptionsDlg()
        : path(new QLineEdit(this)),
          folders(new QCheckBox(this)),
          scopes{new QRadioButton(this), new QRadioButton(this), new QRadioButton(this)},
          type(new QComboBox(this)) {
        setObjectName(QStringLiteral("optionsDialog"));
        path->setObjectName(QStringLiteral("pathEdit"));
        folders->setObjectName(QStringLiteral("folderNamesBox"));
        for (size_t i = 0; i < scopes.size(); ++i) {
            scopes[i]->setObjectName(QStringLiteral("scope%1").arg(i));
        }
        type->setObjectName(QStringLiteral("typeCombo"));
        // Must be editable, since the modal test enters "dat", which is not among the items.
        type->setEditable(true);
        type->addItems({"pic", "tga", "wav"});
    }

    // One function serves both directions: UpdateData(false) fills the controls from the fields,
    // and UpdateData(true) reads them back.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, path, m_path);
        DDX_Check(dx, folders, m_folders);
        DDX_Radio(dx, scopes, m_scope);
        DDX_CBString(dx, type, m_type);
    }

    QLineEdit* path;
    QCheckBox* folders;
    std::vector<QRadioButton*> scopes;
    QComboBox* type;
    QString m_path = QStringLiteral("/tmp/out");
    int m_folders = 1;
    int m_scope = 2;
    QString m_type = QStringLiteral("tga");
};

}  // namespace

TEST(DialogTest, ModalRunFillsControlsAndReadsThemBackOnOk) {
    CScriptedPrompts prompts;
    OptionsDlg dlg;
    // The script runs inside DoModal, after the controls are filled, and its return value becomes
    // the result of DoModal.
    prompts.dialogs.push_back([](CDialog& d) {
        auto& options = static_cast<OptionsDlg&>(d);
        // What OnInitDialog put into the controls.
        EXPECT_EQ(options.path->text(), "/tmp/out");
        EXPECT_TRUE(options.folders->isChecked());
        EXPECT_TRUE(options.scopes[2]->isChecked());
        EXPECT_EQ(options.type->currentText(), "tga");
        options.path->setText(QStringLiteral("/home/x"));
        options.folders->setChecked(false);
        // Radio buttons with the same parent exclude each other, so this also unchecks scopes[2]
        // and the index read back goes from 2 to 0.
        options.scopes[0]->setChecked(true);
        options.type->setEditText(QStringLiteral("dat"));
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_path, "/home/x");
    EXPECT_EQ(dlg.m_folders, 0);
    EXPECT_EQ(dlg.m_scope, 0);
    EXPECT_EQ(dlg.m_type, "dat");
    ASSERT_EQ(prompts.asked.size(), 1U);
    EXPECT_EQ(prompts.asked[0].text, "optionsDialog");
}

TEST(DialogTest, CancelLeavesTheFieldsAsTheyWere) {
    CScriptedPrompts prompts;
    OptionsDlg dlg;
    prompts.dialogs.push_back([](CDialog& d) {
        static_cast<OptionsDlg&>(d).path->setText(QStringLiteral("/elsewhere"));
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The script changed the control alone; without OK nothing is read back into the field.
    EXPECT_EQ(dlg.m_path, "/tmp/out");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // no script left: cancelled
}

TEST(DialogTest, RadioGroupWithoutAChoiceReadsMinusOne) {
    OptionsDlg dlg;
    dlg.m_scope = -1;
    dlg.UpdateData(false);
    for (QRadioButton* button : dlg.scopes) EXPECT_FALSE(button->isChecked());
    // A value other than -1 is put in first, so the final check shows that reading really
    // overwrote the field.
    dlg.m_scope = 1;
    dlg.UpdateData(true);
    EXPECT_EQ(dlg.m_scope, -1);
}
