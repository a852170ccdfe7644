/*
 * Compares a disk folder with an archive folder and lists the outcome, leaving the archive itself
 * unchanged. OnCompare reads the fields, runs the comparison on a worker into m_plan, and ShowPlan
 * and ShowCounts draw the list and the counts from it. m_compared says whether m_plan may be
 * handed over: Invalidate clears both when a path is edited, and OnOK closes the dialog only while
 * the flag is set. The remove box does not affect the comparison, so a change there just redraws
 * the plan.
 */
#include "transfer/dialogs/SyncDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerJob.h"
#include "transfer/FolderSync.h"
#include "transfer/dialogs/DialogControls.h"
#include "transfer/dialogs/ProgressObserver.h"

namespace {

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

CSyncDlg::CSyncDlg(const varnex::Archive& archive, QWidget* parent)
    : CDialog(parent), m_archive(archive) {
    setObjectName(QStringLiteral("syncDialog"));
    setWindowTitle(QStringLiteral("Update from Folder"));
    BuildControls();
}

void CSyncDlg::BuildControls() {
    m_directoryEdit = new QLineEdit(this);
    m_directoryEdit->setObjectName(QStringLiteral("directoryEdit"));
    m_directoryEdit->setAccessibleName(QStringLiteral("Folder on disk"));
    auto* directoryLabel = new QLabel(QStringLiteral("Folder on &disk:"), this);
    directoryLabel->setBuddy(m_directoryEdit);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    m_folderEdit->setAccessibleName(QStringLiteral("Archive folder"));
    m_folderEdit->setPlaceholderText(QStringLiteral("[Root]"));
    auto* folderLabel = new QLabel(QStringLiteral("Archive &folder:"), this);
    folderLabel->setBuddy(m_folderEdit);
    m_browseButton = MakeButton("&Browse...", "browseButton", this);
    m_compareButton = MakeButton("&Compare", "compareButton", this);
    m_changeList = new QListWidget(this);
    m_changeList->setObjectName(QStringLiteral("changeList"));
    m_changeList->setAccessibleName(QStringLiteral("Changes"));
    m_changeList->setSelectionMode(QAbstractItemView::NoSelection);
    m_changeList->setMinimumSize(420, 240);
    m_countsLabel = new QLabel(this);
    m_countsLabel->setObjectName(QStringLiteral("countsLabel"));
    m_deleteBox = MakeCheck("&Remove files missing from the folder", "deleteBox", this);
    connect(m_browseButton, &QPushButton::clicked, this, &CSyncDlg::OnBrowse);
    connect(m_compareButton, &QPushButton::clicked, this, &CSyncDlg::OnCompare);
    // textEdited reports typing but not setText, so filling the fields from code does not come
    // through here. Code that sets a path must invalidate or compare by itself, as OnBrowse does.
    connect(m_directoryEdit, &QLineEdit::textEdited, this, &CSyncDlg::Invalidate);
    m_directoryEdit->installEventFilter(this);
    m_folderEdit->installEventFilter(this);
    connect(m_folderEdit, &QLineEdit::textEdited, this, &CSyncDlg::Invalidate);
    // Needs no new comparison: m_plan holds the removals whether or not the box is ticked.
    connect(m_deleteBox, &QCheckBox::toggled, this, [this] { ShowPlan(); });

    QPushButton* cancel = nullptr;
    QDialogButtonBox* buttons = MakeButtonColumn(this, &m_okButton, &cancel);
    buttons->addButton(m_browseButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_compareButton, QDialogButtonBox::ActionRole);

    auto* left = new QVBoxLayout;
    left->addWidget(directoryLabel);
    left->addWidget(m_directoryEdit);
    left->addWidget(folderLabel);
    left->addWidget(m_folderEdit);
    left->addWidget(m_changeList, 1);
    left->addWidget(m_countsLabel);
    left->addWidget(m_deleteBox);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addWidget(buttons, 0, Qt::AlignTop);
    ChainTabOrder({m_directoryEdit, m_folderEdit, m_changeList, m_deleteBox, m_okButton, cancel,
                   m_browseButton, m_compareButton});
}

void CSyncDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, m_directoryEdit, m_directory);
    DDX_Text(dx, m_folderEdit, m_folder);
    DDX_Check(dx, m_deleteBox, m_deleteMissing);
}

bool CSyncDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_deleteMissing = 0;  // removing is chosen anew every time
    // Brings the box in line with the field. Otherwise a box still ticked would be read back by
    // the next UpdateData(true) and undo the reset.
    UpdateData(false);
    Invalidate();
    if (!m_directory.isEmpty()) OnCompare();
    m_directoryEdit->setFocus();
    return true;
}

void CSyncDlg::OnOK() {
    // OnCompare returns nothing; its result is m_compared, which is why the flag is tested again
    // afterwards.
    if (!m_compared) OnCompare();
    if (!m_compared) return;  // cancelled, refused or unreadable files: the list says why
    UpdateData(true);
    CDialog::OnOK();
}

bool CSyncDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a path field compares rather than pressing OK.
    if ((watched == m_directoryEdit || watched == m_folderEdit) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnCompare();
            // The key stops here. Passed on, it could reach the dialog's default button as well.
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

void CSyncDlg::OnBrowse() {
    const QString chosen = AfxGetPrompts().GetExistingDirectory(
        this,
        QStringLiteral("Please select the folder whose files the archive folder should hold."));
    if (chosen.isEmpty()) return;
    m_directoryEdit->setText(chosen);
    OnCompare();
}

// Drops the plan together with the flag, so changes found for one pair of folders cannot be taken
// for those of another.
void CSyncDlg::Invalidate() {
    m_compared = false;
    m_plan = {};
    m_changeList->clear();
    m_countsLabel->setText(QStringLiteral("Choose a folder on disk to see the changes."));
    m_okButton->setEnabled(!m_directoryEdit->text().isEmpty());  // OK compares first
}

void CSyncDlg::OnCompare() {
    UpdateData(true);
    // Comes before the first early return: whichever way the comparison fails, no older plan is
    // left behind and m_compared is false.
    Invalidate();
    std::string folder;
    // The archive folder is looked up by its Windows-1252 name, while the field holds Unicode
    // text. A name with "é" converts; one with a Cyrillic letter does not and is turned down
    // before any work starts.
    if (!varnex::Utf8ToCp1252(m_folder.toStdString(), &folder)) {
        AfxMessageBox(QStringLiteral("ERROR: The archive folder's name has no Windows-1252 form."),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    folder = varnex::NormalizeArchivePath(folder);
    CWaitCursor wait;
    CProgressDlg progress;
    if (!progress.Create(this)) return;
    progress.EnableCancel();
    // Job, observer and comparison each refer to the one declared before, so this order also keeps
    // them valid while they are destroyed in reverse.
    CWorkerJob job(progress);
    CProgressObserver observer(job);
    varnex::FolderCompare compare(m_archive, observer, varnex::ParallelTransferSettings());
    bool ok = false;
    // `ok` tells whether the comparison ran to its end. Single files that could not be read do not
    // make it false; they are collected in m_plan.errors.
    job.Run([&] { ok = compare.WithDirectory(folder, m_directory.toStdString(), &m_plan); });
    // The window goes before any message box opens; the object itself lives on, so IsCancelled can
    // still be asked below.
    progress.DestroyWindow();
    if (!ok) {
        // A user who pressed Cancel knows why there is no list, so only a real failure gets a
        // message.
        if (!progress.IsCancelled()) {
            AfxMessageBox(QStringLiteral("ERROR: ") + Q(compare.LastError()),
                          MB_OK | MB_ICONEXCLAMATION);
        }
        // The worker may have filled part of the plan before it stopped.
        m_plan = {};
        return;
    }
    // What could not be read cannot be told from what is missing: such a list is not applied.
    m_compared = m_plan.errors.empty();
    ShowPlan();
}

void CSyncDlg::ShowPlan() {
    // When the remove box is toggled the field still holds the old value, and the options below
    // are built from the field.
    UpdateData(true);
    m_changeList->clear();
    varnex::SyncOptions options{m_deleteMissing != 0};
    for (const varnex::SyncChange& change : m_plan.changes) {
        // An item created with the list as its parent is added to it and owned by it; clear()
        // deletes it at the next redraw.
        auto* item = new QListWidgetItem(Q(varnex::ChangeLine(change)), m_changeList);
        // Removals are listed either way; greyed out, they say what the box would add.
        if (!varnex::SyncMakes(change, options)) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    // These entries, the refused ones and the errors do not depend on the remove box and stay
    // enabled.
    for (const varnex::SyncChange& change : m_plan.respelled) {
        new QListWidgetItem(Q(varnex::ChangeLine(change)), m_changeList);
    }
    for (const varnex::NamedFailure& refused : m_plan.refused) {
        new QListWidgetItem(QStringLiteral("refused: ") + Q(refused.name) + QStringLiteral(" (") +
                                Q(refused.reason) + QStringLiteral(")"),
                            m_changeList);
    }
    for (const varnex::NamedFailure& error : m_plan.errors) {
        new QListWidgetItem(QStringLiteral("cannot be read: ") + Q(error.name) +
                                QStringLiteral(" (") + Q(error.reason) + QStringLiteral(")"),
                            m_changeList);
    }
    ShowCounts();
}

void CSyncDlg::ShowCounts() {
    // Errors take the place of the counts. With two changes and one unreadable file, the list
    // shows all three lines, but the label gives no figures, as none of it can be applied.
    if (!m_plan.errors.empty()) {
        m_countsLabel->setText(
            QStringLiteral("Some files could not be read; nothing can be applied."));
    } else {
        varnex::SyncOptions options{m_deleteMissing != 0};
        m_countsLabel->setText(Q(varnex::SyncCountsLine(varnex::PlannedCounts(m_plan, options))));
    }
    // Stricter than Invalidate, which opens OK as soon as a directory is given: once a plan is
    // shown, OK follows the comparison. A plan with errors keeps it shut until a path is edited or
    // a new comparison succeeds.
    m_okButton->setEnabled(m_compared);
}
