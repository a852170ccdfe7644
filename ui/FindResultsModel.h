#pragma once
// The rows of the Find in Archive results: files of a search snapshot, with name, folder, size
// and packed size. Texts are made as rows are painted; the snapshot is kept alive by the model.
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

    /// Shows the files `found` (indexes into `snapshot`).
    void SetResults(std::shared_ptr<const varnex::FileSearchSnapshot> snapshot,
                    std::vector<std::uint32_t> found);
    /// The file of `row`, or none.
    [[nodiscard]] const varnex::FileSearchEntry* EntryAt(int row) const;
    /// The snapshot the rows come from, or none.
    [[nodiscard]] const varnex::FileSearchSnapshot* Snapshot() const { return m_snapshot.get(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::shared_ptr<const varnex::FileSearchSnapshot> m_snapshot;
    std::vector<std::uint32_t> m_found;
};
