/*
 * Asks where to export to, how much of the archive to take and with which options. The constructor
 * builds the controls; OnInitDialog loads the stored settings into the members and shows them, and
 * OnOK reads the controls back and stores the settings. DoDataExchange is the single place that
 * pairs members with controls, in both directions. The folder names box stands for two remembered
 * values, one for scopes that include subfolders and one for the others, and shows the one that
 * fits the chosen scope.
 */
#include "transfer/dialogs/ExportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "archive/FileTypeTable.h"
#include "framework/Prompts.h"
#include "framework/WinApp.h"
#include "transfer/ExportEngine.h"
#include "transfer/dialogs/DialogControls.h"

namespace {

const QString kSection = QStringLiteral("Settings.Export");

// The scope buttons in their order; "&&" shows one '&', a single '&' marks the access key.
constexpr const char* kScopeTexts[] = {
    " &selected files only ",
    " all files in the selected fol&der ",
    " &all files && folders in the selected folder ",
    " e&ntire archive (all files && folders) ",
};

// Compares a button index with ExportScope values, so the order of kScopeTexts and the numbering
// of that enum must agree.
bool TakesSubFolders(int scope) {
    return scope == int(varnex::ExportScope::FolderTree) ||
           scope == int(varnex::ExportScope::Archive);
}

QStringList SortedTypes() {
    QStringList types;
    for (const char* extension : varnex::FileTypeTable::extensions) {
        types << QString::fromLatin1(extension);
    }
    types.sort(Qt::CaseInsensitive);
    return types;
}

}  // namespace

CExportDlg::CExportDlg(QWidget* parent) : CDialog(parent) {
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("PAK Export"));
    BuildControls();
}

void CExportDlg::BuildControls() {
    m_targetEdit = new QLineEdit(this);
    m_targetEdit->setObjectName(QStringLiteral("targetEdit"));
    m_targetEdit->setAccessibleName(QStringLiteral("Target folder"));
    auto* targetLabel = new QLabel(QStringLiteral("&Target folder:"), this);
    targetLabel->setBuddy(m_targetEdit);
    m_browseButton = MakeButton("&Browse...", "browseButton", this);
    connect(m_browseButton, &QPushButton::clicked, this, &CExportDlg::OnBrowse);

    auto* scopeGroup = new QGroupBox(QStringLiteral("Export"), this);
    auto* scopeLayout = new QVBoxLayout(scopeGroup);
    for (const char* text : kScopeTexts) {
        auto* button = new QRadioButton(QString::fromUtf8(text), scopeGroup);
        // The size before push_back is the new button's index, so names run from scope0 to scope3
        // and match the index captured below.
        button->setObjectName(QStringLiteral("scope%1").arg(m_scopeButtons.size()));
        scopeLayout->addWidget(button);
        const int scope = int(m_scopeButtons.size());
        // Changing the scope toggles two buttons, the one going off and the one going on; only the
        // latter may update the folder names box.
        connect(button, &QRadioButton::toggled, this, [this, scope](bool on) {
            if (on) ShowFolderNamesFor(scope);
        });
        m_scopeButtons.push_back(button);
    }

    auto* optionGroup = new QGroupBox(QStringLiteral("Options"), this);
    m_overwriteBox = MakeCheck(" &overwrite existing files ", "overwriteBox", optionGroup);
    m_folderNamesBox = MakeCheck(" use &folder names ", "folderNamesBox", optionGroup);
    connect(m_folderNamesBox, &QCheckBox::toggled, this, &CExportDlg::OnFolderNamesToggled);
    m_onlyTypeBox = MakeCheck(" only files of t&ype ", "onlyTypeBox", optionGroup);
    // Uses clicked, which setChecked does not emit, so filling the controls from the members
    // cannot start a read in the opposite direction.
    connect(m_onlyTypeBox, &QCheckBox::clicked, this, &CExportDlg::OnOnlyFileType);
    m_typeCombo = new QComboBox(optionGroup);
    m_typeCombo->setObjectName(QStringLiteral("typeCombo"));
    m_typeCombo->setAccessibleName(QStringLiteral("File type"));
    m_typeCombo->setEditable(true);
    // A typed extension is used as it stands and does not join the list.
    m_typeCombo->setInsertPolicy(QComboBox::NoInsert);
    m_typeCombo->addItems(SortedTypes());
    auto* optionLayout = new QGridLayout(optionGroup);
    optionLayout->addWidget(m_overwriteBox, 0, 0, 1, 2);
    optionLayout->addWidget(m_folderNamesBox, 1, 0, 1, 2);
    optionLayout->addWidget(m_onlyTypeBox, 2, 0);
    optionLayout->addWidget(m_typeCombo, 2, 1);

    QPushButton *ok = nullptr, *cancel = nullptr;
    QDialogButtonBox* buttons = MakeButtonColumn(this, &ok, &cancel);
    // The box takes over the button as its parent. ActionRole neither accepts nor rejects, so
    // browsing leaves the dialog open.
    buttons->addButton(m_browseButton, QDialogButtonBox::ActionRole);

    auto* left = new QVBoxLayout;
    left->addWidget(targetLabel);
    left->addWidget(m_targetEdit);
    left->addWidget(scopeGroup);
    left->addWidget(optionGroup);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addWidget(buttons, 0, Qt::AlignTop);

    // Keyboard order: where, what, how, then the buttons.
    ChainTabOrder({m_targetEdit, m_browseButton, m_scopeButtons[0], m_scopeButtons[1],
                   m_scopeButtons[2], m_scopeButtons[3], m_overwriteBox, m_folderNamesBox,
                   m_onlyTypeBox, m_typeCombo, ok, cancel});
}

// The scope buttons go before the folder names box because OnFolderNamesToggled looks up the
// checked button to decide which remembered value a change belongs to.
void CExportDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, m_scopeButtons, m_scope);
    DDX_Check(dx, m_folderNamesBox, m_useFolderNames);
    DDX_Check(dx, m_overwriteBox, m_overwriteExisting);
    DDX_Check(dx, m_onlyTypeBox, m_onlyFileType);
    DDX_CBString(dx, m_typeCombo, m_fileType);
    DDX_Text(dx, m_targetEdit, m_targetPath);
}

bool CExportDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CWinApp* app = AfxGetApp();
    m_targetPath = app->GetProfileString(kSection, QStringLiteral("TargetPath"));
    // The scope set on entry is the smallest one offered: with m_scope 2, buttons 0 and 1 are
    // disabled and 2 stays usable. Button 3, the entire archive, is not touched.
    for (int i = 0; i < 3; ++i) m_scopeButtons[i]->setEnabled(m_scope <= i);
    m_savedFolderNames = app->GetProfileInt(kSection, QStringLiteral("UseFolderNames"), 0) != 0;
    // The value for scopes with subfolders starts on each time and is not read from the profile;
    // only the other one is.
    m_treeFolderNames = true;
    m_useFolderNames = (TakesSubFolders(m_scope) ? m_treeFolderNames : m_savedFolderNames) ? 1 : 0;
    m_overwriteExisting =
        app->GetProfileInt(kSection, QStringLiteral("OverwriteExisting"), 0) ? 1 : 0;
    m_fileType = app->GetProfileString(kSection, QStringLiteral("FileType"));
    // Covers a first run as well as a stored empty type.
    if (m_fileType.isEmpty()) m_fileType = QStringLiteral("bmp");
    // The type filter starts off whatever was used last, so the combo box is disabled to match
    // although it already shows the stored type.
    m_onlyFileType = 0;
    m_typeCombo->setEnabled(false);
    // Has to follow the assignments above, since it copies the members to the controls.
    UpdateData(false);
    m_targetEdit->setFocus();
    return true;
}

void CExportDlg::OnOK() {
    UpdateData(true);
    CWinApp* app = AfxGetApp();
    app->WriteProfileString(kSection, QStringLiteral("TargetPath"), m_targetPath);
    // Stores m_savedFolderNames, not the state of the box. Exporting the entire archive with the
    // box on while the saved value is off still writes 0, so a choice made for a subfolder scope
    // does not carry over to the next run.
    app->WriteProfileInt(kSection, QStringLiteral("UseFolderNames"), m_savedFolderNames ? 1 : 0);
    app->WriteProfileInt(kSection, QStringLiteral("OverwriteExisting"),
                         m_overwriteExisting ? 1 : 0);
    app->WriteProfileString(kSection, QStringLiteral("FileType"), m_fileType);
    CDialog::OnOK();
}

// setChecked emits toggled before it returns, so the flag must surround the call; it keeps
// OnFolderNamesToggled from taking this change for the user's choice.
void CExportDlg::ShowFolderNamesFor(int scope) {
    m_showingScope = true;
    m_folderNamesBox->setChecked(TakesSubFolders(scope) ? m_treeFolderNames : m_savedFolderNames);
    m_showingScope = false;
}

// Files the new state under the current scope. The search stops at the last index without testing
// that button, so scope 3 also results when no button is checked. The conditional yields the
// member itself, which is then assigned.
void CExportDlg::OnFolderNamesToggled(bool on) {
    if (m_showingScope) return;
    int scope = 0;
    while (scope + 1 < int(m_scopeButtons.size()) && !m_scopeButtons[scope]->isChecked()) ++scope;
    (TakesSubFolders(scope) ? m_treeFolderNames : m_savedFolderNames) = on;
}

void CExportDlg::OnBrowse() {
    // No wait cursor: it would cover the chooser the user works in.
    const QString chosen = AfxGetPrompts().GetExistingDirectory(
        this, QStringLiteral("Please select the folder where you want the exported file(s) "
                             "to be saved."));
    // An empty result means no folder was chosen, and the previous target stays.
    if (chosen.isEmpty()) return;
    // Member and edit field are set together: OnOK reads the path from the field again, so a
    // change to the member alone would be lost.
    m_targetPath = chosen;
    m_targetEdit->setText(chosen);  // the other controls keep what the user set
}

void CExportDlg::OnOnlyFileType() {
    // Brings m_onlyFileType up to date with the click before it is tested; the exchange refreshes
    // the other members too.
    UpdateData(true);
    m_typeCombo->setEnabled(m_onlyFileType != 0);
}
