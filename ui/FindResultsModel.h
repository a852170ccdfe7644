#pragma once
// The rows of the Find in Archive results: files of a search snapshot, with name, folder, size
// and packed size, in the file list's order (names naturally, case ignored) by any column.
// Texts are made as rows are painted; the snapshot is kept alive by the model.
#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/FileSearch.h"

class CFindResultsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { NameColumn, FolderColumn, SizeColumn, PackedColumn, ColumnCount };

    explicit CFindResultsModel(QObject* parent = nullptr);

    /// Orders `found` (indexes into `snapshot`) by `column`: names and folders naturally with
    /// case ignored, sizes by number; ties by name, folder and the archive's order. Any thread.
    static void SortFound(const varnex::FileSearchSnapshot& snapshot,
                          std::vector<std::uint32_t>* found, int column, Qt::SortOrder order);

    /// Shows the files `found` (indexes into `snapshot`), which SortFound ordered by `column`
    /// in `order`; sorted again when the model's order has changed since.
    void SetResults(std::shared_ptr<const varnex::FileSearchSnapshot> snapshot,
                    std::vector<std::uint32_t> found, int column, Qt::SortOrder order);
    /// The file of `row`, or none.
    [[nodiscard]] const varnex::FileSearchEntry* EntryAt(int row) const;
    /// The snapshot the rows come from, or none.
    [[nodiscard]] const varnex::FileSearchSnapshot* Snapshot() const { return m_snapshot.get(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Orders the rows shown, and the results of later searches, by `column` in `order`.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    /// The column the rows are ordered by.
    [[nodiscard]] int SortColumn() const { return m_sortColumn; }
    /// The direction of the order.
    [[nodiscard]] Qt::SortOrder SortOrder() const { return m_sortOrder; }

  private:
    std::shared_ptr<const varnex::FileSearchSnapshot> m_snapshot;
    std::vector<std::uint32_t> m_found;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
