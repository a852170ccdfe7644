/*
 * Shows the document's folders or its files as a plain list, depending on the content chosen at
 * construction. Each update empties the list and fills it again from the archive's linked lists,
 * so the view keeps no entries of its own.
 */
#include "ui/PlaceholderViews.h"

#include <QListWidget>

#include "app/VarnexDoc.h"
#include "archive/Codepage.h"

namespace {

// Archive names are Windows-1252 bytes.
QString NameText(const char* name) {
    // fromStdString expects UTF-8, so the bytes are converted first.
    return QString::fromStdString(varnex::Cp1252ToUtf8(name));
}

}  // namespace

CPlaceholderView::CPlaceholderView(Content content)
    : m_content(content), m_list(new QListWidget(this)) {
    const bool folders = content == Content::Folders;
    setObjectName(folders ? QStringLiteral("leftPane") : QStringLiteral("rightPane"));
    m_list->setObjectName(folders ? QStringLiteral("folderList") : QStringLiteral("fileList"));
    SetControl(m_list);
}

CVarnexDoc* CPlaceholderView::GetVarnexDoc() const {
    // Null when there is no document or it is of another class; OnUpdate relies on this.
    return dynamic_cast<CVarnexDoc*>(GetDocument());
}

void CPlaceholderView::OnUpdate(CView*, std::intptr_t, void*) {
    m_list->clear();
    const CVarnexDoc* doc = GetVarnexDoc();
    // Added before the document is tested, so the folder list shows its root even without one.
    if (m_content == Content::Folders) m_list->addItem(QStringLiteral("[Root]"));
    if (doc == nullptr) return;
    if (m_content == Content::Folders) {
        for (const varnex::FolderEntry* folder = doc->archive.folders; folder != nullptr;
             folder = folder->next) {
            m_list->addItem(NameText(folder->name));
        }
        return;
    }
    for (const varnex::FileEntry* file = doc->archive.files; file != nullptr; file = file->next) {
        // A file "a.ter" in the folder "maps" is listed as "maps\a.ter"; one without a folder gets
        // no prefix.
        const QString folder = file->folder ? NameText(file->folder->name) + '\\' : QString();
        m_list->addItem(folder + NameText(file->name));
    }
}
