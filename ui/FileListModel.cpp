#include "ui/FileListModel.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include "app/NameText.h"
#include "app/VarnexDoc.h"
#include "archive/Archive.h"
#include "archive/FileTypeTable.h"
#include "archive/NameRules.h"
#include "ui/Artwork.h"

namespace {

constexpr int kIconCount = 7;

// Case ignored first; names equal but for case keep one fixed order.
bool NameLess(const varnex::FileEntry* a, const varnex::FileEntry* b) {
    if (const int folded = varnex::CompareNames(a->name, b->name); folded != 0) return folded < 0;
    if (const int exact = std::strcmp(a->name, b->name); exact != 0) return exact < 0;
    return a < b;
}

QString SizeText(std::uint32_t size) {
    return QString::fromStdString(varnex::FormatSize(size));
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

const QIcon& CFileListModel::TypeIcon(int index) {
    static const std::array<QIcon, kIconCount> icons = [] {
        std::array<QIcon, kIconCount> made;
        for (int i = 0; i < kIconCount; ++i) made[i] = MakeTypeIcon(i);
        return made;
    }();
    return icons[std::clamp(index, 0, kIconCount - 1)];
}

const QString& CFileListModel::RatioText(int percent) {
    static const std::array<QString, 101> texts = [] {
        std::array<QString, 101> made;
        for (int i = 0; i <= 100; ++i) made[i] = QStringLiteral("%1 %").arg(i);
        return made;
    }();
    return texts[std::clamp(percent, 0, 100)];
}

int CFileListModel::TypeOf(const char* extension) {
    std::string key = varnex::FoldName(extension);
    const auto it = m_typeIndex.find(key);
    if (it != m_typeIndex.end()) return it->second;
    const varnex::FileType type = varnex::FileTypeTable::Lookup(extension);
    m_types.push_back({QString::fromStdString(type.typeName), type.iconIndex});
    const int index = static_cast<int>(m_types.size()) - 1;
    m_typeIndex.emplace(std::move(key), index);
    return index;
}

CFileListModel::Row CFileListModel::MakeRow(const varnex::FileEntry* file) {
    return {file,
            NameText({file->name, file->nameLength}),
            SizeText(file->originalSize),
            SizeText(file->storedSize),
            TypeOf(file->extension),
            varnex::SavedPercent(file->storedSize, file->originalSize)};
}

void CFileListModel::Fill(const varnex::Archive* archive, const varnex::FolderEntry* folder) {
    beginResetModel();
    m_rows.clear();
    if (archive != nullptr && folder != IMPLICIT_FOLDER) {
        std::vector<const varnex::FileEntry*> files;
        for (const varnex::FileEntry* file = archive->files; file; file = file->next) {
            if (file->folder == folder) files.push_back(file);
        }
        std::sort(files.begin(), files.end(), NameLess);
        m_rows.reserve(files.size());
        for (const varnex::FileEntry* file : files) m_rows.push_back(MakeRow(file));
    }
    endResetModel();
}

void CFileListModel::Clear() {
    Fill(nullptr, nullptr);
}

const varnex::FileEntry* CFileListModel::FileAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    return m_rows[row].file;
}

int CFileListModel::RowOf(const varnex::FileEntry* file) const {
    // Rows stay sorted, so the file's own name finds it.
    const auto it = std::lower_bound(
        m_rows.begin(), m_rows.end(), file,
        [](const Row& row, const varnex::FileEntry* f) { return NameLess(row.file, f); });
    if (it == m_rows.end() || it->file != file) return -1;
    return static_cast<int>(it - m_rows.begin());
}

std::vector<const varnex::FileEntry*> CFileListModel::Files() const {
    std::vector<const varnex::FileEntry*> files;
    files.reserve(m_rows.size());
    for (const Row& row : m_rows) files.push_back(row.file);
    return files;
}

void CFileListModel::Renamed(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_rows[row] = MakeRow(m_rows[row].file);
    // Where the row belongs among the others.
    const varnex::FileEntry* file = m_rows[row].file;
    const auto less = [file](const Row& other) { return NameLess(other.file, file); };
    // Binary search over the rows other than `row`.
    int lo = 0;
    int hi = static_cast<int>(m_rows.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (less(m_rows[mid < row ? mid : mid + 1])) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const int place = lo;
    if (place == row) {
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
    const int destination = place < row ? place : place + 1;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), destination);
    Row moved = std::move(m_rows[row]);
    m_rows.erase(m_rows.begin() + row);
    m_rows.insert(m_rows.begin() + place, std::move(moved));
    endMoveRows();
    emit dataChanged(index(place, 0), index(place, ColumnCount - 1));
}

void CFileListModel::RemoveRows(std::span<const int> rows) {
    beginResetModel();
    std::vector<Row> kept;
    kept.reserve(m_rows.size() - std::min(m_rows.size(), rows.size()));
    auto next = rows.begin();
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        if (next != rows.end() && *next == i) {
            ++next;
            continue;
        }
        kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    endResetModel();
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
    const Row& row = m_rows[index.row()];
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
    return flags;
}

bool CFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn) return false;
    if (!m_rename) return false;
    return m_rename(index.row(), value.toString());
}
