/*
 * Presents the files of one folder as a table whose texts, name keys and types are worked out once
 * per row and kept. All rows stand sorted in m_rows, and m_shown lists the positions of those that
 * pass the filter; the view's row numbers index m_shown. Whatever changes or reorders m_rows must
 * therefore run ShowMatching afterwards. Filling and removing reset the model, while sorting,
 * filtering and renaming go through ChangeLayout, which carries persistent indexes, and with them
 * the selection, over to the new rows. Edits and drags are passed to the callbacks m_rename and
 * m_drag.
 */
#include "ui/FileListModel.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "app/NameText.h"
#include "app/VarnexDoc.h"
#include "archive/Archive.h"
#include "archive/FileTypeTable.h"
#include "archive/NameRules.h"
#include "ui/Artwork.h"
#include "ui/SizeText.h"

namespace {

// Matches the seven names in TypeArtIcon and the entries of kStandard below; a further icon needs
// all three extended.
constexpr int kIconCount = 7;

// Names equal in natural order keep one fixed order: by their bytes, then by record.
int CompareTies(const varnex::FileEntry* a, const varnex::FileEntry* b) {
    if (const int exact = std::strcmp(a->CName(), b->CName()); exact != 0) return exact;
    return a < b ? -1 : (a == b ? 0 : 1);
}

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The bundled drawing, else the style's stand-in.
QIcon MakeTypeIcon(int index) {
    if (QIcon art = TypeArtIcon(index); !art.isNull()) return art;
    static constexpr QStyle::StandardPixmap kStandard[kIconCount] = {
        QStyle::SP_ComputerIcon, QStyle::SP_FileDialogContentsView, QStyle::SP_MediaVolume,
        QStyle::SP_FileIcon,     QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveDVDIcon,
        QStyle::SP_FileIcon};
    return QApplication::style()->standardIcon(kStandard[index]);
}

}  // namespace

CFileListModel::CFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The icons are made once, on the first call, so the QApplication must exist by then. An index out
// of range takes the nearest end: 9 gives icon 6, and -1 gives icon 0.
const QIcon& CFileListModel::TypeIcon(int index) {
    static const std::array<QIcon, kIconCount> icons = [] {
        std::array<QIcon, kIconCount> made;
        for (int i = 0; i < kIconCount; ++i) made[i] = MakeTypeIcon(i);
        return made;
    }();
    return icons[std::clamp(index, 0, kIconCount - 1)];
}

// The 101 texts are built once and shared, so painting the column formats nothing. A percent of
// 120 would read "100 %", while sorting compares the row's unclamped number.
const QString& CFileListModel::RatioText(int percent) {
    static const std::array<QString, 101> texts = [] {
        std::array<QString, 101> made;
        for (int i = 0; i <= 100; ++i) made[i] = QStringLiteral("%1 %").arg(i);
        return made;
    }();
    return texts[std::clamp(percent, 0, 100)];
}

// Returns the position of the extension's type in m_types, adding it on first sight. Extensions
// that fold to the same key share one entry, looked up with the spelling met first. Entries are
// only appended, so the positions stored in the rows stay valid.
int CFileListModel::TypeOf(std::string_view extension) {
    std::string key = varnex::FoldName(extension);
    const auto it = m_typeIndex.find(key);
    if (it != m_typeIndex.end()) return it->second;
    const varnex::FileType type = varnex::FileTypeTable::Lookup(extension);
    m_types.push_back(
        {QString::fromStdString(type.typeName), type.iconIndex, varnex::NaturalKey(type.typeName)});
    const int index = static_cast<int>(m_types.size()) - 1;
    m_typeIndex.emplace(std::move(key), index);
    return index;
}

CFileListModel::Row CFileListModel::MakeRow(const varnex::FileEntry* file) {
    return {file,
            NameText(file->Name()),
            SizeText(file->OriginalSize()),
            SizeText(file->StoredSize()),
            varnex::NaturalKey(file->Name()),
            TypeOf(file->Extension()),
            varnex::SavedPercent(file->StoredSize(), file->OriginalSize())};
}

// A null archive leaves the table empty. Sort order and filter are kept, so the next folder
// appears sorted and filtered like the last one.
void CFileListModel::Fill(const varnex::Archive* archive, const varnex::FolderEntry* folder) {
    beginResetModel();
    m_rows.clear();
    if (archive != nullptr) {
        // The engine's index of the folder: the cost is this folder's files, not the archive's.
        const std::vector<varnex::FileEntry*> files = archive->FilesIn(folder);
        m_rows.reserve(files.size());
        for (const varnex::FileEntry* file : files) m_rows.push_back(MakeRow(file));
        SortRows();
    }
    ShowMatching();
    endResetModel();
}

void CFileListModel::Clear() {
    Fill(nullptr, nullptr);
}

// Descending order swaps the two rows, which turns the tie-breakers round as well. With a of size
// 20 and b of size 10, x is then b and y is a, Compare(10, 20) gives -1, and the larger file comes
// first.
bool CFileListModel::Less(const Row& a, const Row& b) const {
    const Row& x = m_sortOrder == Qt::AscendingOrder ? a : b;
    const Row& y = m_sortOrder == Qt::AscendingOrder ? b : a;
    int order = 0;
    switch (m_sortColumn) {
        case TypeColumn:
            order = x.type == y.type ? 0 : m_types[x.type].key.compare(m_types[y.type].key);
            break;
        case SizeColumn:
            order = Compare(x.file->OriginalSize(), y.file->OriginalSize());
            break;
        case RatioColumn:
            order = Compare(x.ratio, y.ratio);
            break;
        case PackedColumn:
            order = Compare(x.file->StoredSize(), y.file->StoredSize());
            break;
        default:
            break;
    }
    // Equal values, and the name column itself, are decided by the natural order of the names.
    // CompareTies gives 0 only for the same record, so the sorted order leaves nothing open.
    if (order == 0) order = x.key.compare(y.key);
    if (order == 0) order = CompareTies(x.file, y.file);
    return order < 0;
}

void CFileListModel::SortRows() {
    // Sorting positions and moving each row once is cheaper than swapping rows of texts.
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return Less(m_rows[a], m_rows[b]); });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    // With order {2, 0, 1} the old row 2 comes first. m_shown still refers to the old arrangement
    // until ShowMatching runs.
    for (const int row : order) sorted.push_back(std::move(m_rows[row]));
    m_rows = std::move(sorted);
}

// Positions are collected in ascending order, so the shown rows keep the sorting. If only rows 1
// and 3 of four match, m_shown is {1, 3} and shown row 1 is m_rows[3].
void CFileListModel::ShowMatching() {
    m_shown.clear();
    m_shown.reserve(m_rows.size());
    for (int row = 0, rows = static_cast<int>(m_rows.size()); row < rows; ++row) {
        const varnex::FileEntry* file = m_rows[row].file;
        if (m_filterNothing) break;
        if (m_filter.Empty() || m_filter.Matches(file->Name())) {
            m_shown.push_back(row);
        }
    }
}

// Runs the change between the two layout signals and moves the persistent indexes along by file.
// The files are noted before the change, because the same row numbers may mean other files after
// it. An index whose file the filter now hides becomes invalid and so drops out of the selection.
template <typename Change>
void CFileListModel::ChangeLayout(Change change) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const varnex::FileEntry*> files;
    files.reserve(before.size());
    for (const QModelIndex& index : before) files.push_back(FileAt(index.row()));
    change();
    if (!before.isEmpty()) {
        std::unordered_map<const varnex::FileEntry*, int> rowOf;
        rowOf.reserve(m_shown.size());
        for (int row = 0, rows = rowCount(); row < rows; ++row) rowOf.emplace(Shown(row).file, row);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const auto it = rowOf.find(files[i]);
            after.push_back(it == rowOf.end() ? QModelIndex()
                                              : index(it->second, before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CFileListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) return;
    ChangeLayout([&] {
        m_sortColumn = column;
        m_sortOrder = order;
        SortRows();
        ShowMatching();
    });
}

void CFileListModel::SetFilter(const QString& text) {
    if (text == m_filterText) return;
    ChangeLayout([&] {
        m_filterText = text;
        std::string bytes;
        // Text that NameBytes cannot turn into bytes matches no name: the flag empties the table,
        // whatever pattern is built from bytes.
        m_filterNothing = !NameBytes(text, &bytes);
        m_filter = varnex::NamePattern(bytes);
        ShowMatching();
    });
}

const varnex::FileEntry* CFileListModel::FileAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return Shown(row).file;
}

int CFileListModel::RowOf(const varnex::FileEntry* file) const {
    for (int row = 0, rows = rowCount(); row < rows; ++row) {
        if (Shown(row).file == file) return row;
    }
    return -1;
}

std::vector<const varnex::FileEntry*> CFileListModel::Files() const {
    std::vector<const varnex::FileEntry*> files;
    files.reserve(m_shown.size());
    for (const int row : m_shown) files.push_back(m_rows[row].file);
    return files;
}

void CFileListModel::Renamed(int row) {
    if (row < 0 || row >= rowCount()) return;
    Remake(static_cast<size_t>(m_shown[row]));
}

// Searches m_rows and not just the shown rows, so a file hidden by the filter is brought up to
// date too; a file that is not in the table changes nothing.
void CFileListModel::Refresh(const varnex::FileEntry* file) {
    for (size_t at = 0; at < m_rows.size(); ++at) {
        if (m_rows[at].file == file) {
            Remake(at);
            return;
        }
    }
}

// Builds the row anew and puts it where it now sorts, by binary search instead of a full sort. The
// old row is taken out first, since its outdated key could break the order the search relies on.
void CFileListModel::Remake(size_t at) {
    ChangeLayout([&] {
        Row renamed = MakeRow(m_rows[at].file);
        m_rows.erase(m_rows.begin() + at);
        const auto place =
            std::upper_bound(m_rows.begin(), m_rows.end(), renamed,
                             [this](const Row& a, const Row& b) { return Less(a, b); });
        m_rows.insert(place, std::move(renamed));
        ShowMatching();
    });
}

// The given rows are shown positions, so they are translated through m_shown while it still fits
// m_rows. Marking them in a flag per row means a repeated entry counts once; those out of range
// are skipped.
void CFileListModel::RemoveRows(std::span<const int> rows) {
    beginResetModel();
    std::vector<bool> removed(m_rows.size(), false);
    for (const int row : rows) {
        if (row >= 0 && row < rowCount()) removed[m_shown[row]] = true;
    }
    std::vector<Row> kept;
    // The min keeps the unsigned subtraction from wrapping when there are more entries than rows:
    // 3 rows and 5 entries reserve 0.
    kept.reserve(m_rows.size() - std::min(m_rows.size(), rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!removed[i]) kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    ShowMatching();
    endResetModel();
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = Shown(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
            case NameColumn:
                return row.name;
            case TypeColumn:
                return m_types[row.type].name;
            case SizeColumn:
                return row.size;
            case RatioColumn:
                return RatioText(row.ratio);
            case PackedColumn:
                return row.packed;
            default:
                return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        return TypeIcon(m_types[row.type].icon);
    }
    if (role == Qt::TextAlignmentRole && index.column() >= SizeColumn) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    if (role == Qt::ToolTipRole &&
        (index.column() == SizeColumn || index.column() == PackedColumn)) {
        // The exact count is read from the file record, as the cell itself keeps only the
        // formatted text.
        return ByteCountText(index.column() == SizeColumn ? row.file->OriginalSize()
                                                          : row.file->StoredSize());
    }
    return {};
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        static const char* const kHeaders[ColumnCount] = {"Name", "Type", "Size", "Ratio",
                                                          "Packed"};
        if (section >= 0 && section < ColumnCount) return QString::fromLatin1(kHeaders[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (section >= SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

Qt::ItemFlags CFileListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn) flags |= Qt::ItemIsEditable;
    if (index.isValid() && m_drag) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList CFileListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* CFileListModel::mimeData(const QModelIndexList& indexes) const {
    if (!m_drag) return nullptr;
    // Every cell of a row comes; the rows go in their shown order.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes) rows.push_back(index.row());
    // Sorted first because std::unique drops only equal neighbours: cells from rows 4, 2, 4, 2 end
    // up as 2, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<const varnex::FileEntry*> files;
    for (const int row : rows) {
        if (const varnex::FileEntry* file = FileAt(row)) files.push_back(file);
    }
    return files.empty() ? nullptr : m_drag(std::move(files));
}

Qt::DropActions CFileListModel::supportedDragActions() const {
    // Copy for other programs, move for a folder of this window's tree.
    return Qt::CopyAction | Qt::MoveAction;
}

// The model changes nothing itself: the callback carries out the rename, and its result tells the
// view whether the edit was taken. The cell shows the new name once the row is built anew, as
// Renamed does.
bool CFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn) return false;
    if (!m_rename) return false;
    return m_rename(index.row(), value.toString());
}
