#include "ui/FindResultsModel.h"

#include "app/NameText.h"
#include "archive/FileTypeTable.h"

CFindResultsModel::CFindResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void CFindResultsModel::SetResults(std::shared_ptr<const varnex::FileSearchSnapshot> snapshot,
                                   std::vector<std::uint32_t> found) {
    beginResetModel();
    m_snapshot = std::move(snapshot);
    m_found = std::move(found);
    endResetModel();
}

const varnex::FileSearchEntry* CFindResultsModel::EntryAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return &m_snapshot->files[m_found[row]];
}

int CFindResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_snapshot ? 0 : static_cast<int>(m_found.size());
}

int CFindResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CFindResultsModel::data(const QModelIndex& index, int role) const {
    const varnex::FileSearchEntry* entry = EntryAt(index.row());
    if (entry == nullptr) return {};
    if (role == Qt::TextAlignmentRole && index.column() >= SizeColumn) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case NameColumn:
            return NameText(entry->name);
        case FolderColumn: {
            const std::string& folder = m_snapshot->folders[entry->folder];
            return folder.empty() ? QStringLiteral("[Root]") : NameText(folder);
        }
        case SizeColumn:
            return QString::fromStdString(varnex::FormatSize(entry->size));
        case PackedColumn:
            return QString::fromStdString(varnex::FormatSize(entry->packed));
        default:
            return {};
    }
}

QVariant CFindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeaders[ColumnCount] = {"Name", "Folder", "Size", "Packed"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section])
                                                 : QVariant();
}
