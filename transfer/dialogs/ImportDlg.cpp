/*
 * Builds the import dialog and turns what the user lists and ticks into plain fields for the
 * caller to read after OK. Paths come from m_dropped at opening, from Files and from Folders, and
 * they enter the list through AddPath, which keeps it sorted; the halving search in FirstRowAfter
 * relies on that order. UpdateData moves the options between controls and fields by way of
 * DoDataExchange, so a field changed in code needs UpdateData(false) to show. OnOK copies the list
 * into m_fileList, or ends with IDCANCEL when there is nothing to hand over.
 */
#include "transfer/dialogs/ImportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

#include "framework/Prompts.h"
#include "transfer/dialogs/CompressionChoice.h"
#include "transfer/dialogs/DialogControls.h"

CImportDlg::CImportDlg(QWidget* parent) : CDialog(parent) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("PAK Import"));
    // The control pointers have no value until this has run, so it comes before anything that
    // exchanges data or touches the list.
    BuildControls();
}

void CImportDlg::BuildControls() {
    m_sourceList = new QListWidget(this);
    m_sourceList->setObjectName(QStringLiteral("sourceList"));
    m_sourceList->setAccessibleName(QStringLiteral("Source files and folders"));
    m_sourceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sourceList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* listLabel = new QLabel(QStringLiteral("&Source file(s) and folder(s):"), this);
    listLabel->setBuddy(m_sourceList);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    m_compressionCombo = new QComboBox(options);
    m_compressionCombo->setObjectName(QStringLiteral("compressionCombo"));
    m_compressionCombo->setAccessibleName(QStringLiteral("Compression"));
    FillCompressionChoices(m_compressionCombo);
    // The position in this vector is the value DDX_Radio exchanges with m_target, so the root must
    // stay first. The shared parent, the group box, makes the two buttons exclude each other.
    m_targetButtons = {new QRadioButton(QStringLiteral(" import into [&Root] folder "), options),
                       new QRadioButton(QStringLiteral(" import into s&elected folder "), options)};
    m_targetButtons[0]->setObjectName(QStringLiteral("rootTarget"));
    m_targetButtons[1]->setObjectName(QStringLiteral("folderTarget"));
    m_replaceBox = MakeCheck(" re&place existing files ", "replaceBox", options);
    m_subfoldersBox = MakeCheck(" include s&ub-folders ", "subfoldersBox", options);
    auto* optionLayout = new QVBoxLayout(options);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_compressionCombo, m_targetButtons[0], m_targetButtons[1],
                                         m_replaceBox, m_subfoldersBox}) {
        optionLayout->addWidget(w);
    }

    QPushButton *ok = nullptr, *cancel = nullptr;
    QDialogButtonBox* buttons = MakeButtonColumn(this, &ok, &cancel);
    QPushButton* files = MakeButton("&Files...", "filesButton", this);
    QPushButton* folders = MakeButton("F&olders...", "foldersButton", this);
    m_removeButton = MakeButton("Re&move", "removeButton", this);
    for (QPushButton* b : {files, folders, m_removeButton}) {
        buttons->addButton(b, QDialogButtonBox::ActionRole);
    }
    connect(files, &QPushButton::clicked, this, &CImportDlg::OnFiles);
    connect(folders, &QPushButton::clicked, this, &CImportDlg::OnFolders);
    connect(m_removeButton, &QPushButton::clicked, this, &CImportDlg::OnRemove);

    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(m_sourceList, 1);
    left->addWidget(options);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addWidget(buttons, 0, Qt::AlignTop);

    ChainTabOrder({m_sourceList, files, folders, m_removeButton, m_compressionCombo,
                   m_targetButtons[0], m_targetButtons[1], m_replaceBox, m_subfoldersBox, ok,
                   cancel});
}

void CImportDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, m_subfoldersBox, m_includeSubfolders);
    DDX_Check(dx, m_replaceBox, m_replaceExisting);
    DDX_Radio(dx, m_targetButtons, m_target);
    DDX_CBIndex(dx, m_compressionCombo, m_compression);
}

bool CImportDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // With the root selected there is no other target.
    if (m_target == 0) m_targetButtons[1]->setEnabled(false);
    for (const QString& path : std::as_const(m_dropped)) {
        if (!path.isEmpty()) AddPath(path);
    }
    if (!m_allowCompression) {
        // The field is set first and then shown. Disabling the box alone would keep the index the
        // dialog started with, 4 by default, and GetCompressionLevel would still work from it.
        m_compression = 0;
        m_compressionCombo->setEnabled(false);
        UpdateData(false);
    }
    m_sourceList->setFocus();
    return true;
}

// Rows below `low` sort before the wanted place and rows from `high` on do not, until both meet.
// With the rows a, B, b, c and the path b, the result is 3 without `orEqual` (middle 2, then 3)
// and 1 with it (middle 2, 1, then 0). An empty list gives 0, and a path that sorts last gives
// count(), which is where an insert appends.
int CImportDlg::FirstRowAfter(const QString& path, bool orEqual) const {
    // The list is kept sorted (case ignored), so the place is found by halving: a drop of
    // thousands of paths stays quick.
    int low = 0, high = m_sourceList->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        const int order =
            QString::compare(m_sourceList->item(middle)->text(), path, Qt::CaseInsensitive);
        if (order < 0 || (order == 0 && !orEqual)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void CImportDlg::AddPath(const QString& path) {
    // After the items that sort equal: they keep their order of adding.
    m_sourceList->insertItem(FirstRowAfter(path, false), path);
}

// The two searches bound the run of rows that differ from `path` in case at most; only those are
// compared exactly. With the rows a, B, b, c and the path b, rows 1 and 2 are looked at and row 2
// matches. "B" alone would not count, as it can be another file on a disk that tells case apart.
bool CImportDlg::IsListed(const QString& path) const {
    const int end = FirstRowAfter(path, false);
    for (int row = FirstRowAfter(path, true); row < end; ++row) {
        if (m_sourceList->item(row)->text() == path) return true;
    }
    return false;
}

void CImportDlg::OnFiles() {
    const QStringList chosen = AfxGetPrompts().GetOpenFileNames(
        this, QStringLiteral("Import Files"), {QStringLiteral("All Files (*)")});
    for (const QString& path : chosen) {
        // Only the same path counts as listed: a listed "map.ter.bak" does not hide "map.ter".
        if (!IsListed(path)) AddPath(path);
    }
}

void CImportDlg::OnFolders() {
    const QString chosen = AfxGetPrompts().GetExistingDirectory(
        this, QStringLiteral("Please select the folder you want to import."));
    if (!chosen.isEmpty()) AddPath(chosen);
}

void CImportDlg::OnRemove() {
    // From the last row up, because taking a row moves the ones below it and a forward loop would
    // skip some. takeItem hands the item over to the caller, hence the delete.
    for (int row = m_sourceList->count() - 1; row >= 0; --row) {
        if (m_sourceList->item(row)->isSelected()) delete m_sourceList->takeItem(row);
    }
}

void CImportDlg::OnOK() {
    UpdateData(true);
    const int count = m_sourceList->count();
    if (count == 0) {
        EndDialog(IDCANCEL);  // OK with nothing listed imports nothing
        return;
    }
    try {
        m_fileList.clear();
        m_fileList.reserve(static_cast<size_t>(count));
        for (int row = 0; row < count; ++row) {
            // The bytes are in the encoding the file system uses for names, ready for opening
            // files, and need not be UTF-8.
            m_fileList.push_back(QFile::encodeName(m_sourceList->item(row)->text()).toStdString());
        }
    } catch (const std::bad_alloc&) {
        // A list cut short must not reach the caller as if it were whole, so it is emptied before
        // the dialog ends as cancelled.
        m_fileList.clear();
        AfxMessageBox(QStringLiteral("ERROR: Insufficient memory to build File list!"),
                      MB_OK | MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return;
    }
    CDialog::OnOK();
}

// Works from the field, not the combo box: a choice the user makes counts once OnOK has called
// UpdateData(true).
int CImportDlg::GetCompressionLevel() const {
    return CompressionLevelOfChoice(m_compression);
}
