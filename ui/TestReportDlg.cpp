/*
 * Words the outcome of an archive test and shows it in a dialog, with a list of the unsound files
 * when there are any. The constructor copies the texts into its widgets, so the outcome itself is
 * needed only while it runs. The file records are merely pointed to and have to outlive the
 * dialog. Activating a line closes the dialog and then hands that line's record to the callback.
 */
#include "ui/TestReportDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString Count(std::uint32_t n) {
    return QLocale(QLocale::English).toString(n);
}

}  // namespace

QString TestSummary(const TestOutcome& outcome) {
    const auto unsound = static_cast<std::uint32_t>(outcome.findings.size());
    // A cancelled test is told apart first: with 500 of 1,200 files checked and no findings, the
    // next test alone would call all 1,200 sound.
    if (outcome.checked < outcome.files) {
        return QStringLiteral("The test was cancelled after %1 of %2 files; %3 of them unsound.")
            .arg(Count(outcome.checked), Count(outcome.files), Count(unsound));
    }
    if (unsound == 0) return QStringLiteral("All %1 files are sound.").arg(Count(outcome.files));
    return QStringLiteral("%1 of %2 files are unsound.").arg(Count(unsound), Count(outcome.files));
}

CTestReportDlg::CTestReportDlg(const TestOutcome& outcome,
                               std::function<void(const varnex::FileEntry*)> pick, QWidget* parent)
    : CDialog(parent),
      m_summary(new QLabel(TestSummary(outcome), this)),
      m_findings(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("testReportDialog"));
    setWindowTitle(QStringLiteral("Test Archive"));
    m_summary->setObjectName(QStringLiteral("testSummary"));
    m_summary->setWordWrap(true);
    m_findings->setObjectName(QStringLiteral("testFindings"));
    m_findings->setAccessibleName(QStringLiteral("Unsound files"));
    m_findings->setColumnCount(2);
    m_findings->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Problem")});
    m_findings->setRootIsDecorated(false);
    m_findings->setUniformRowHeights(true);
    m_findings->header()->setStretchLastSection(true);
    for (const TestFinding& finding : outcome.findings) {
        auto* item = new QTreeWidgetItem(m_findings, {finding.path, finding.reason});
        // The record travels as an untyped pointer, which a QVariant can hold without knowing the
        // record's type; the activation handler casts it back.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<const void*>(finding.file)));
        item->setToolTip(1, finding.reason);
    }
    m_findings->resizeColumnToContents(0);
    m_findings->setVisible(!outcome.findings.empty());
    connect(m_findings, &QTreeWidget::itemActivated, this,
            [this, pick = std::move(pick)](QTreeWidgetItem* item) {
                // The pointer is read from the item before the dialog closes, and the callback
                // runs last, so it does not act underneath an open report.
                const auto* file = static_cast<const varnex::FileEntry*>(
                    item->data(0, Qt::UserRole).value<const void*>());
                OnOK();
                if (pick) pick(file);
            });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_findings, 1);
    layout->addWidget(buttons);
    // Without findings the list is hidden and the dialog keeps the small size its layout gives it.
    if (!outcome.findings.empty()) resize(640, 360);
}

QString CTestReportDlg::Summary() const {
    return m_summary->text();
}
