#pragma once
// The rows of the file list: the files of one folder that the filter lets through, in the
// chosen sort order. Every text and sort key of a row is made when the rows are filled, so
// data() only hands out shared copies and a sort compares numbers and bytes.
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/NameMatch.h"

namespace varnex {
class Archive;
class FileEntry;
class FolderEntry;
}  // namespace varnex

class CFileListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { NameColumn, TypeColumn, SizeColumn, RatioColumn, PackedColumn, ColumnCount };
    /// Asked when a name was edited: renames the row's file; false keeps the old name.
    using RenameFn = std::function<bool(int row, const QString& text)>;
    /// Makes what a drag of rows carries from their files, in row order.
    using DragFn = std::function<QMimeData*(std::vector<const varnex::FileEntry*> files)>;

    explicit CFileListModel(QObject* parent = nullptr);

    /// Shows the files of `folder` (none = the root's files); a null archive shows nothing.
    /// The sort order and the filter stay.
    void Fill(const varnex::Archive* archive, const varnex::FolderEntry* folder);
    /// Shows nothing.
    void Clear();
    /// Sets what an edit of a name calls.
    void SetRenameHandler(RenameFn handler) { m_rename = std::move(handler); }
    /// Lets rows be dragged, carrying what `handler` makes.
    void SetDragHandler(DragFn handler) { m_drag = std::move(handler); }

    /// Orders the rows by `column`; selection and current row follow their files.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    /// The column the rows are ordered by.
    [[nodiscard]] int SortColumn() const { return m_sortColumn; }
    /// The direction of the order.
    [[nodiscard]] Qt::SortOrder SortOrder() const { return m_sortOrder; }
    /// Shows only the files whose names `text` chooses (a piece of the name, or a wildcard
    /// pattern); empty shows every file. Selection and current row stay on the files kept.
    void SetFilter(const QString& text);
    /// The text the rows are filtered by.
    [[nodiscard]] const QString& Filter() const { return m_filterText; }
    /// The folder's files, shown or not.
    [[nodiscard]] int FolderFileCount() const { return static_cast<int>(m_rows.size()); }

    /// The file of `row`, or none.
    [[nodiscard]] const varnex::FileEntry* FileAt(int row) const;
    /// The row of `file`, or -1 when it is not shown.
    [[nodiscard]] int RowOf(const varnex::FileEntry* file) const;
    /// Every shown row's file, in row order.
    [[nodiscard]] std::vector<const varnex::FileEntry*> Files() const;
    /// Makes `row` show its file's new name and type and moves it to its sorted place.
    void Renamed(int row);
    /// Makes the row of `file`, shown or hidden by the filter, show its file's present name,
    /// sizes and ratio, and moves it to its sorted place.
    void Refresh(const varnex::FileEntry* file);
    /// Drops the shown rows in `rows` (ascending) in one reset.
    void RemoveRows(std::span<const int> rows);

    /// The icon of file type icon index `index` (0 to 6), made once.
    [[nodiscard]] static const QIcon& TypeIcon(int index);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

  private:
    struct Row {
        const varnex::FileEntry* file;
        QString name;
        QString size;
        QString packed;
        std::string key;  // natural sort key of the name
        int type;         // index into m_types
        int ratio;        // saved percent
    };
    struct Type {
        QString name;
        int icon;
        std::string key;  // natural sort key of the name
    };

    [[nodiscard]] Row MakeRow(const varnex::FileEntry* file);
    [[nodiscard]] int TypeOf(std::string_view extension);
    [[nodiscard]] static const QString& RatioText(int percent);
    [[nodiscard]] bool Less(const Row& a, const Row& b) const;
    [[nodiscard]] const Row& Shown(int row) const { return m_rows[m_shown[row]]; }
    void SortRows();
    void Remake(size_t at);
    void ShowMatching();
    /// Runs `change` on the rows as one layout change; persistent indexes follow their files.
    template <typename Change>
    void ChangeLayout(Change change);

    std::vector<Row> m_rows;    // every file of the folder, in sort order
    std::vector<int> m_shown;   // the rows the filter lets through, ascending
    std::vector<Type> m_types;  // the type texts met so far
    std::unordered_map<std::string, int> m_typeIndex;  // folded extension -> m_types
    RenameFn m_rename;
    DragFn m_drag;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_filterText;
    varnex::NamePattern m_filter;
    bool m_filterNothing = false;  // the filter text has no Windows-1252 form: no name matches
};
