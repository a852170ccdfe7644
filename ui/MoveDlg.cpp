/*
 * Shows the archive's folders as a tree, lets the user pick one as the target of a move, and words
 * the messages around it. The constructor fills the model before the view uses it and ends by
 * selecting the root, so a choice exists from the start; SelectFolder can then move that choice.
 * The tree's current row is the only record of the choice: the OK button's state, OnOK and
 * TargetPath all read it. Nothing is moved here.
 */
#include "ui/MoveDlg.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/NameText.h"
#include "archive/Archive.h"
#include "archive/FolderTree.h"
#include "framework/Prompts.h"
#include "ui/FolderTreeModel.h"

QString MovedFilesText(const std::vector<const varnex::FileEntry*>& files) {
    // A single file is named in quotes; any other count, zero included, gives a number such as "3
    // files".
    if (files.size() == 1) {
        return QLatin1Char('"') + NameText(files[0]->Name()) + QLatin1Char('"');
    }
    return QStringLiteral("%1 files").arg(files.size());
}

void RefuseMove(const QString& what, const std::string& target, const std::string& reason) {
    const QString into = target.empty() ? QStringLiteral("[Root]")
                                        : QLatin1Char('"') + NameText(target) + QLatin1Char('"');
    // The three texts go in with one call to arg, so a "%1" inside a file or folder name is not
    // replaced in turn.
    AfxMessageBox(QStringLiteral("ERROR: Cannot move %1 into %2: %3.")
                      .arg(what, into, QString::fromUtf8(reason.c_str())),
                  MB_OK | MB_ICONEXCLAMATION);
}

CMoveDlg::CMoveDlg(const varnex::Archive& archive, const QString& what, QWidget* parent)
    : CDialog(parent), m_tree(new QTreeView(this)), m_model(new CFolderTreeModel(this)) {
    setObjectName(QStringLiteral("moveDialog"));
    setWindowTitle(QStringLiteral("Move"));
    auto* label = new QLabel(QStringLiteral("Move %1 into the folder:").arg(what), this);
    label->setObjectName(QStringLiteral("moveWhat"));
    label->setBuddy(m_tree);
    m_model->Rebuild(&archive);
    m_tree->setObjectName(QStringLiteral("moveFolderTree"));
    m_tree->setAccessibleName(QStringLiteral("Target folder"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setModel(m_model);
    m_tree->expand(m_model->IndexOf(&m_model->Tree().Root()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("moveOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("moveCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CMoveDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMoveDlg::reject);
    connect(m_tree, &QTreeView::doubleClicked, this, [this] { accept(); });
    // The selection model exists only after setModel, and m_ok must be set before the first row
    // becomes current.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_ok->setEnabled(current.isValid()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    resize(360, 420);
    SelectFolder({});
}

void CMoveDlg::SelectFolder(const std::string& path) {
    const varnex::FolderNode* node = &m_model->Tree().Root();
    // Goes down one level per round. For "maps\city", the first round takes "maps" and sets start
    // to 5, the second finds no further '\', takes "city" and ends. A level that does not exist
    // ends the walk at its parent.
    for (size_t start = 0; !path.empty();) {
        const size_t end = path.find('\\', start);
        const std::string level = path.substr(start, end == std::string::npos ? end : end - start);
        const varnex::FolderNode* child = node->Child(level);
        if (child == nullptr) break;
        node = child;
        m_tree->expand(m_model->IndexOf(node));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const QModelIndex index = m_model->IndexOf(node);
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(index);
}

std::string CMoveDlg::TargetPath() const {
    // No current row also gives an empty path, the same as the root, which is why OnOK refuses to
    // close without one.
    const varnex::FolderNode* node = m_model->NodeAt(m_tree->selectionModel()->currentIndex());
    return node != nullptr ? node->Path() : std::string();
}

void CMoveDlg::OnOK() {
    if (!m_tree->selectionModel()->currentIndex().isValid()) return;
    CDialog::OnOK();
}
