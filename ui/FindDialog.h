#pragma once
// "Find in Archive": a window beside the editor that finds files in every folder by a name
// pattern, a type and a size range. Each change of the query starts a search on a worker
// thread over a snapshot of the archive, so typing never waits; the newest search's results
// win. The snapshot is taken again whenever the window comes back to the front, as edits are
// made in the main window. A chosen result is shown in the tree and the list.
#include <QDialog>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "archive/FileSearch.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeView;
class CFindResultsModel;

namespace varnex {
class Archive;
}

class CFindDialog : public QDialog {
    Q_OBJECT
  public:
    /// Gives the archive to search (none: nothing to search).
    using ArchiveFn = std::function<const varnex::Archive*()>;
    /// Shows a result's file in the editor; false when the archive no longer holds it.
    using ShowFn = std::function<bool(const varnex::FileSearchEntry& entry,
                                      const varnex::FileSearchSnapshot& snapshot)>;

    CFindDialog(QWidget* parent, ArchiveFn archive, ShowFn show);
    ~CFindDialog() override;

    /// Takes a new snapshot of the archive and searches it again.
    void Refresh();
    /// Shows the file of result `row` in the editor.
    void ShowResult(int row);

    /// The name pattern field.
    [[nodiscard]] QLineEdit* PatternField() const { return m_pattern; }
    /// The type choice; its first item is any type.
    [[nodiscard]] QComboBox* TypeBox() const { return m_type; }
    /// The smallest and largest size, in the list's kilobytes (the largest: none at its minimum).
    [[nodiscard]] QSpinBox* MinSizeBox() const { return m_minSize; }
    [[nodiscard]] QSpinBox* MaxSizeBox() const { return m_maxSize; }
    /// The results.
    [[nodiscard]] QTreeView* Results() const { return m_results; }
    /// The results' rows.
    [[nodiscard]] CFindResultsModel* ResultsModel() const { return m_model; }
    /// True while a search runs whose results are not shown yet.
    [[nodiscard]] bool Searching() const { return m_searching; }

  signals:
    /// The results of the newest search are shown.
    void SearchDone();

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void FillTypes();
    [[nodiscard]] varnex::FileSearchQuery Query() const;
    void Search();
    void Finished(unsigned generation, std::vector<std::uint32_t> found,
                  std::shared_ptr<const varnex::FileSearchSnapshot> snapshot, int column,
                  Qt::SortOrder order);

    ArchiveFn m_archive;
    ShowFn m_show;
    QLineEdit* m_pattern = nullptr;
    QComboBox* m_type = nullptr;
    QSpinBox* m_minSize = nullptr;
    QSpinBox* m_maxSize = nullptr;
    QTreeView* m_results = nullptr;
    QLabel* m_status = nullptr;
    QString m_notice;  // said in place of the count once the next search is done
    CFindResultsModel* m_model = nullptr;
    std::shared_ptr<const varnex::FileSearchSnapshot> m_snapshot;
    std::shared_ptr<std::atomic<bool>> m_stop;  // the running search's stop flag
    unsigned m_generation = 0;                  // of the newest search
    bool m_searching = false;
    bool m_refreshAfterJob = false;  // a Refresh waits for the running job to end
    QThreadPool m_pool;  // last member: its threads end before the rest goes
};
