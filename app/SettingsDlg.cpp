/*
 * Lets the user edit a copy of the settings. The constructor spreads the given settings over
 * member values, DoDataExchange moves most of these between members and controls, and Result puts
 * them together again for the caller. The Open With programs take another way: Remove changes the
 * map at once and the list is refilled from it. Nothing is stored here, so a cancelled dialog has
 * no effect as long as its caller ignores Result.
 */
#include "app/SettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/Prompts.h"
#include "transfer/dialogs/CompressionChoice.h"
#include "transfer/dialogs/DialogControls.h"

// BuildControls has to run first, because FillOpenWithList writes to the list and button it
// creates. The other values only go into members here and reach their controls when the dialog
// opens.
CSettingsDlg::CSettingsDlg(const CVarnexSettings& settings, QWidget* parent) : CDialog(parent) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));
    BuildControls();
    m_compression = CompressionChoiceOf(settings.compressionLevel);
    m_confirmDelete = settings.confirmDelete ? 1 : 0;
    // The choice is not stored as such but follows from the command: "viewer %f" selects 1, an
    // empty command selects 0. Result keeps the same rule in the other direction.
    m_viewChoice = settings.viewCommand.isEmpty() ? 0 : 1;
    m_viewCommand = settings.viewCommand;
    m_restoreWindow = settings.restoreWindow ? 1 : 0;
    m_openWith = settings.openWith;
    m_recentCommands = settings.recentCommands;
    FillOpenWithList();
}

// Creates the list and its button, and returns the group for BuildControls to place. The list is
// still empty; the constructor fills it once m_openWith is set.
QWidget* CSettingsDlg::BuildOpenWithList() {
    auto* group = new QGroupBox(QStringLiteral("Programs kept by Open With"), this);
    m_openWithList = new QTreeWidget(group);
    m_openWithList->setObjectName(QStringLiteral("openWithList"));
    m_openWithList->setAccessibleName(QStringLiteral("Programs kept by Open With"));
    m_openWithList->setHeaderLabels({QStringLiteral("Files"), QStringLiteral("Program")});
    m_openWithList->setRootIsDecorated(false);
    m_openWithList->setMinimumHeight(90);
    m_removeButton = MakeButton("Re&move", "openWithRemove", group);
    connect(m_removeButton, &QPushButton::clicked, this, &CSettingsDlg::OnRemoveOpenWith);
    // Remove acts on the current row, so it is enabled only while there is one.
    connect(m_openWithList, &QTreeWidget::currentItemChanged, this,
            [this] { m_removeButton->setEnabled(m_openWithList->currentItem() != nullptr); });
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(m_openWithList, 1);
    layout->addWidget(m_removeButton, 0, Qt::AlignTop);
    return group;
}

// Rebuilds all rows from m_openWith, in the map's order by extension. Remove ends up disabled,
// since the new rows start with none of them current.
void CSettingsDlg::FillOpenWithList() {
    m_openWithList->clear();
    for (const auto& [extension, command] : m_openWith) {
        auto* item =
            new QTreeWidgetItem(m_openWithList, {QStringLiteral(".") + extension, command});
        // The row shows a dot that the map's key lacks: the key "txt" appears as ".txt". The bare
        // key is kept with the row so that OnRemoveOpenWith can erase by it.
        item->setData(0, Qt::UserRole, extension);
    }
    m_removeButton->setEnabled(false);
}

// Changes only the dialog's own map, which the caller sees through Result. The key is read before
// the refill, because clearing the list deletes the item.
void CSettingsDlg::OnRemoveOpenWith() {
    const QTreeWidgetItem* item = m_openWithList->currentItem();
    if (item == nullptr) return;
    m_openWith.erase(item->data(0, Qt::UserRole).toString());
    FillOpenWithList();
}

void CSettingsDlg::BuildControls() {
    m_compressionCombo = new QComboBox(this);
    m_compressionCombo->setObjectName(QStringLiteral("compressionCombo"));
    m_compressionCombo->setAccessibleName(QStringLiteral("Compression"));
    FillCompressionChoices(m_compressionCombo);
    auto* compressionLabel = new QLabel(QStringLiteral("Import &compression:"), this);
    compressionLabel->setBuddy(m_compressionCombo);
    m_confirmBox =
        MakeCheck("&Ask before deleting a folder or more than one file", "confirmDeleteBox", this);
    m_restoreBox = MakeCheck("&Reopen the window as it was left (size, panes, columns, view style)",
                             "restoreWindowBox", this);

    auto* view = new QGroupBox(QStringLiteral("View program"), this);
    // The position in this vector is the value of m_viewChoice, so the desktop's choice must stay
    // at 0 and the command at 1.
    m_viewButtons = {
        new QRadioButton(QStringLiteral("The &desktop's choice for the file type"), view),
        new QRadioButton(QStringLiteral("This co&mmand:"), view)};
    m_viewButtons[0]->setObjectName(QStringLiteral("viewDesktopChoice"));
    m_viewButtons[1]->setObjectName(QStringLiteral("viewCommandChoice"));
    m_commandEdit = new QLineEdit(view);
    m_commandEdit->setObjectName(QStringLiteral("viewCommandEdit"));
    m_commandEdit->setAccessibleName(QStringLiteral("View command"));
    m_commandEdit->setPlaceholderText(QStringLiteral("program --option %f"));
    auto* hint = new QLabel(
        QStringLiteral("%f stands for the file; without it the file is added at the end."), view);
    hint->setWordWrap(true);
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addWidget(m_viewButtons[0]);
    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(m_viewButtons[1]);
    commandRow->addWidget(m_commandEdit, 1);
    viewLayout->addLayout(commandRow);
    viewLayout->addWidget(hint);
    // Follows later changes of the choice only. A button that is already in its state sends no
    // signal, so OnInitDialog sets the first state itself.
    connect(m_viewButtons[1], &QRadioButton::toggled, m_commandEdit, &QLineEdit::setEnabled);

    QPushButton *ok = nullptr, *cancel = nullptr;
    QDialogButtonBox* buttons = MakeButtonColumn(this, &ok, &cancel);
    auto* compression = new QHBoxLayout;
    compression->addWidget(compressionLabel);
    compression->addWidget(m_compressionCombo, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(compression);
    left->addWidget(m_confirmBox);
    left->addWidget(view);
    QWidget* openWith = BuildOpenWithList();
    left->addWidget(openWith);
    left->addWidget(m_restoreBox);
    left->addStretch(1);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addWidget(buttons, 0, Qt::AlignTop);
    // Sets the order by hand to match the layout from top to bottom; the controls are created in
    // another order, with the restore box before the view group. BuildOpenWithList must have run
    // by now, as its list and button are in the chain.
    ChainTabOrder({m_compressionCombo, m_confirmBox, m_viewButtons[0], m_viewButtons[1],
                   m_commandEdit, m_openWithList, m_removeButton, m_restoreBox, ok, cancel});
}

// One list of pairs serves both directions, with `dx` deciding whether controls are filled or
// read. A new control with a plain value needs its line here, or its member never changes.
void CSettingsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_CBIndex(dx, m_compressionCombo, m_compression);
    DDX_Check(dx, m_confirmBox, m_confirmDelete);
    DDX_Radio(dx, m_viewButtons, m_viewChoice);
    DDX_Text(dx, m_commandEdit, m_viewCommand);
    DDX_Check(dx, m_restoreBox, m_restoreWindow);
}

bool CSettingsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Has to follow the base call, which gives the radio buttons their state.
    m_commandEdit->setEnabled(m_viewButtons[1]->isChecked());
    m_compressionCombo->setFocus();
    // As in MFC, false tells the framework that the focus has already been set.
    return false;
}

// Tests the controls and not the members, which still hold the values from before the exchange.
// Returning without the base call leaves the dialog open. With the desktop's choice the command
// text is not checked, as Result drops it.
void CSettingsDlg::OnOK() {
    // A command of blanks or empty quotes would leave View nothing to start.
    if (m_viewButtons[1]->isChecked() && QProcess::splitCommand(m_commandEdit->text()).isEmpty()) {
        AfxMessageBox(QStringLiteral("Enter the command line of the program that View runs, or "
                                     "choose the desktop's choice."),
                      MB_OK | MB_ICONEXCLAMATION);
        m_commandEdit->setFocus();
        return;
    }
    CDialog::OnOK();
}

// Starts from default settings, so each field has to be copied here; one left out would come back
// as its default and lose the user's value.
CVarnexSettings CSettingsDlg::Result() const {
    CVarnexSettings settings;
    const int level = CompressionLevelOfChoice(m_compression);
    // A negative level means that the choice stands for no level; the default takes its place.
    settings.compressionLevel = level < 0 ? CVarnexSettings::kDefaultCompressionLevel : level;
    settings.confirmDelete = m_confirmDelete != 0;
    // " viewer %f " is returned as "viewer %f". With the desktop's choice a typed command is
    // discarded, since a command that is not empty would select the other button next time.
    settings.viewCommand = m_viewChoice == 1 ? m_viewCommand.trimmed() : QString();
    settings.restoreWindow = m_restoreWindow != 0;
    settings.openWith = m_openWith;
    settings.recentCommands = m_recentCommands;
    return settings;
}
