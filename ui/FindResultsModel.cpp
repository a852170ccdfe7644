/*
 * Keeps search results as numbers into a snapshot's file list and makes a cell's text when a view
 * asks for it. The numbers mean something only with the snapshot they were found in, so SetResults
 * replaces both in one reset. SortFound uses nothing but its arguments, which lets the search
 * thread order the rows before they arrive; sort runs the same code when a view asks for another
 * order. The chosen order outlives the results.
 */
#include "ui/FindResultsModel.h"

#include <algorithm>
#include <unordered_map>

#include "app/NameText.h"
#include "archive/FileTypeTable.h"
#include "ui/SizeText.h"

namespace {

// Compares without subtracting, since 1 - 2 on unsigned values wraps round to 4294967295.
int Compare(std::uint32_t a, std::uint32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

CFindResultsModel::CFindResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void CFindResultsModel::SortFound(const varnex::FileSearchSnapshot& snapshot,
                                  std::vector<std::uint32_t>* found, int column,
                                  Qt::SortOrder order) {
    // The keys are made once per row and folder, not once per comparison.
    std::vector<std::string> folderKeys;
    folderKeys.reserve(snapshot.folders.size());
    for (const std::string& folder : snapshot.folders) {
        folderKeys.push_back(varnex::NaturalKey(folder));
    }
    struct Row {
        std::string key;  // natural key of the name
        std::uint32_t index;
    };
    std::vector<Row> rows;
    rows.reserve(found->size());
    for (const std::uint32_t index : *found) {
        rows.push_back({varnex::NaturalKey(snapshot.files[index].name), index});
    }
    // Swapping the operands, rather than negating the answer, keeps a row from being less than its
    // equal in either direction, as std::sort requires. In descending order the tie-breaks are
    // reversed too.
    const auto less = [&](const Row& a, const Row& b) {
        const Row& x = order == Qt::AscendingOrder ? a : b;
        const Row& y = order == Qt::AscendingOrder ? b : a;
        const varnex::FileSearchEntry& fx = snapshot.files[x.index];
        const varnex::FileSearchEntry& fy = snapshot.files[y.index];
        int result = 0;
        if (column == SizeColumn) result = Compare(fx.size, fy.size);
        if (column == PackedColumn) result = Compare(fx.packed, fy.packed);
        if (column == FolderColumn) result = folderKeys[fx.folder].compare(folderKeys[fy.folder]);
        // Sorting by name leaves the result at 0 above and starts here. For the other columns this
        // is the first tie-break: two files of 500 bytes sorted by size come in name order.
        if (result == 0) result = x.key.compare(y.key);
        if (result == 0) result = folderKeys[fx.folder].compare(folderKeys[fy.folder]);
        if (result == 0) result = fx.name.compare(fy.name);
        // Different files have different numbers, so no tie is left and the unstable std::sort
        // gives the same order every time.
        if (result == 0) result = Compare(x.index, y.index);
        return result < 0;
    };
    std::sort(rows.begin(), rows.end(), less);
    for (std::size_t i = 0; i < rows.size(); ++i) (*found)[i] = rows[i].index;
}

void CFindResultsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) return;
    // Kept even while there are no rows, because the next search and SetResults go by this order.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_snapshot || m_found.empty()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes still carry the old row numbers, and this copy tells which file each
    // stood for. If 7, 3 becomes 3, 7, an index on row 0 finds file 7 here and moves to row 1.
    const std::vector<std::uint32_t> before = m_found;
    SortFound(*m_snapshot, &m_found, column, order);
    // The selection and the current row follow their files to the new rows.
    std::unordered_map<std::uint32_t, int> rowOf;
    for (int row = 0; row < int(m_found.size()); ++row) rowOf.emplace(m_found[row], row);
    for (const QModelIndex& old : persistentIndexList()) {
        const int row = rowOf.at(before[old.row()]);
        changePersistentIndex(old, index(row, old.column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CFindResultsModel::SetResults(std::shared_ptr<const varnex::FileSearchSnapshot> snapshot,
                                   std::vector<std::uint32_t> found, int column,
                                   Qt::SortOrder order) {
    // The order was changed while the search ran.
    if (snapshot && (column != m_sortColumn || order != m_sortOrder)) {
        SortFound(*snapshot, &found, m_sortColumn, m_sortOrder);
    }
    beginResetModel();
    m_snapshot = std::move(snapshot);
    m_found = std::move(found);
    endResetModel();
}

// The entry belongs to the snapshot, so the pointer holds only while something keeps that snapshot
// alive; SetResults gives up the model's share. The row check covers a null snapshot too, as
// rowCount is 0 then.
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
    // Relies on the two numeric columns, Size and Packed, coming last in the column order.
    if (role == Qt::TextAlignmentRole && index.column() >= SizeColumn) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    if (role == Qt::ToolTipRole && index.column() >= SizeColumn) {
        return ByteCountText(index.column() == SizeColumn ? entry->size : entry->packed);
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
            return SizeText(entry->size);
        case PackedColumn:
            return SizeText(entry->packed);
        default:
            return {};
    }
}

QVariant CFindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // The size headings stand over their numbers, as in the file list.
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (section >= SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) return {};
    // Indexed by column number, so the texts must stay in the order of the columns.
    static const char* const kHeaders[ColumnCount] = {"Name", "Folder", "Size", "Packed"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section])
                                                 : QVariant();
}
