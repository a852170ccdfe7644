#pragma once
// The rows of the file list: the files of one folder, sorted by name with case ignored. Every
// text a row shows is made when the rows are filled, so data() only hands out shared copies.
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <array>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnex {
class Archive;
struct FileEntry;
struct FolderEntry;
}  // namespace varnex

class CFileListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { NameColumn, TypeColumn, SizeColumn, RatioColumn, PackedColumn, ColumnCount };
    /// Asked when a name was edited: renames the row's file; false keeps the old name.
    using RenameFn = std::function<bool(int row, const QString& text)>;

    explicit CFileListModel(QObject* parent = nullptr);

    /// Shows the files of `folder` (none = the root's files); a null archive shows nothing.
    void Fill(const varnex::Archive* archive, const varnex::FolderEntry* folder);
    /// Shows nothing.
    void Clear();
    /// Sets what an edit of a name calls.
    void SetRenameHandler(RenameFn handler) { m_rename = std::move(handler); }

    /// The file of `row`, or none.
    [[nodiscard]] const varnex::FileEntry* FileAt(int row) const;
    /// The row of `file`, or -1.
    [[nodiscard]] int RowOf(const varnex::FileEntry* file) const;
    /// Every row's file, in row order.
    [[nodiscard]] std::vector<const varnex::FileEntry*> Files() const;
    /// Makes `row` show its file's new name and type and moves it to its sorted place.
    void Renamed(int row);
    /// Drops the rows in `rows` (ascending) in one reset.
    void RemoveRows(std::span<const int> rows);

    /// The icon of file type icon index `index` (0 to 6), made once.
    [[nodiscard]] static const QIcon& TypeIcon(int index);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    struct Row {
        const varnex::FileEntry* file;
        QString name;
        QString size;
        QString packed;
        int type;   // index into m_types
        int ratio;  // saved percent
    };
    struct Type {
        QString name;
        int icon;
    };

    [[nodiscard]] Row MakeRow(const varnex::FileEntry* file);
    [[nodiscard]] int TypeOf(const char* extension);
    [[nodiscard]] static const QString& RatioText(int percent);

    std::vector<Row> m_rows;
    std::vector<Type> m_types;                         // the type texts met so far
    std::unordered_map<std::string, int> m_typeIndex;  // folded extension -> m_types
    RenameFn m_rename;
};
