#include "ui/LeftView.h"

#include <QStandardItemModel>
#include <QTreeView>

#include "app/NameText.h"
#include "app/VarnexDoc.h"

CLeftView::CLeftView() : m_tree(new QTreeView(this)), m_model(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("leftPane"));
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setAccessibleName(QStringLiteral("Folders"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_model);
    SetControl(m_tree);
}

CVarnexDoc* CLeftView::GetVarnexDoc() const {
    return dynamic_cast<CVarnexDoc*>(GetDocument());
}

void CLeftView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CLeftView::OnUpdate(CView*, std::intptr_t, void*) {
    m_model->clear();
    auto* root = new QStandardItem(QStringLiteral("[Root]"));
    m_model->appendRow(root);
    if (const CVarnexDoc* doc = GetVarnexDoc()) {
        for (const varnex::FolderEntry* folder = doc->archive.folders; folder;
             folder = folder->next) {
            root->appendRow(new QStandardItem(NameText({folder->name, folder->nameLength})));
        }
    }
    m_tree->expandAll();
}

std::string CLeftView::GetSelectedPath() const {
    return {};
}

varnex::FolderEntry* CLeftView::GetSelectedFolder() const {
    return nullptr;
}

QWidget* CLeftView::FocusTarget() const {
    return m_tree;
}
