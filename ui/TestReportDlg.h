#pragma once
// The result of "Test Archive": a summary line and the files that are damaged or can never be
// extracted safely, each with the reason. A double click on one picks it and closes the report.
#include <QString>

#include <functional>
#include <vector>

#include "framework/Dialog.h"

class QLabel;
class QTreeWidget;

namespace varnex {
class FileEntry;
}

/// One unsound file of a test and why.
struct TestFinding {
    const varnex::FileEntry* file;
    QString path;    ///< its archive path as shown
    QString reason;  ///< what is wrong with it
};

/// What a test of the archive found.
struct TestOutcome {
    std::uint32_t files = 0;    ///< the archive's files
    std::uint32_t checked = 0;  ///< the files checked before the end or the Cancel
    std::vector<TestFinding> findings;
};

/// The summary line: "All N files are sound.", how many are unsound, or where Cancel stopped.
[[nodiscard]] QString TestSummary(const TestOutcome& outcome);

class CTestReportDlg : public CDialog {
    Q_OBJECT
  public:
    /// Shows `outcome`; `pick` receives the file of a double-clicked line.
    CTestReportDlg(const TestOutcome& outcome, std::function<void(const varnex::FileEntry*)> pick,
                   QWidget* parent = nullptr);
    /// The list of unsound files.
    [[nodiscard]] QTreeWidget* Findings() const { return m_findings; }
    /// The summary line.
    [[nodiscard]] QString Summary() const;

  private:
    QLabel* m_summary;
    QTreeWidget* m_findings;
};
