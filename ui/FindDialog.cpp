/*
 * Searches a snapshot of the archive while the query is being typed and lists what it finds. A
 * change in a query field calls Search, which hands copies of the query, the snapshot pointer and
 * the sort order to a one-thread pool. The job searches and sorts there, then posts its rows back
 * to the dialog's thread, where Finished shows them unless a newer search was started. Refresh has
 * to run before anything can be found, since it takes the snapshot; it also fills the type choice
 * before it searches.
 */
#include "ui/FindDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "app/NameText.h"
#include "archive/FileTypeTable.h"
#include "framework/WorkerJob.h"
#include "ui/FindResultsModel.h"
#include "ui/SizeText.h"
#include "ui/StatusCounts.h"

namespace {

// Sizes are typed in the list's kilobytes of 1000 bytes; 4,294,967 KB holds every 32-bit size.
constexpr int kMaxKilobytes = 4294967;

}  // namespace

CFindDialog::CFindDialog(QWidget* parent, ArchiveFn archive, ShowFn show)
    : QDialog(parent), m_archive(std::move(archive)), m_show(std::move(show)) {
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(QStringLiteral("Find in Archive"));
    setModal(false);
    // One thread runs the searches one after another, so a new search waits until the stopped one
    // before it has returned.
    m_pool.setMaxThreadCount(1);
    BuildControls();
    // Wide enough for every column, the Packed one last included, beside a vertical scroll bar.
    const QHeaderView* header = m_results->header();
    int width = 2 * m_results->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                layout()->contentsMargins().left() + layout()->contentsMargins().right();
    for (int column = 0; column < CFindResultsModel::ColumnCount; ++column) {
        width += header->sectionSize(column);
    }
    resize(std::max(560, width), 420);
}

CFindDialog::~CFindDialog() {
    // The flag goes up first, so the wait below is for a search told to stop, not for a full one.
    // Older searches had theirs set when they were replaced, and the pointer is null if no search
    // ever started.
    if (m_stop) m_stop->store(true);
    m_pool.waitForDone();
}

void CFindDialog::BuildControls() {
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("findPattern"));
    m_pattern->setAccessibleName(QStringLiteral("Name"));
    m_pattern->setPlaceholderText(QStringLiteral("Part of the name, or a pattern such as *.bmp"));
    m_pattern->installEventFilter(this);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("findType"));
    m_type->setAccessibleName(QStringLiteral("Type"));
    m_minSize = new QSpinBox(this);
    m_minSize->setObjectName(QStringLiteral("findMinSize"));
    m_minSize->setAccessibleName(QStringLiteral("Size at least"));
    m_maxSize = new QSpinBox(this);
    m_maxSize->setObjectName(QStringLiteral("findMaxSize"));
    m_maxSize->setAccessibleName(QStringLiteral("Size at most"));
    for (QSpinBox* box : {m_minSize, m_maxSize}) {
        box->setSuffix(QStringLiteral(" KB"));
        box->setRange(0, kMaxKilobytes);
        box->setGroupSeparatorShown(true);
    }
    // The upper limit alone gets one step below zero. A spin box shows its special text at its
    // minimum, so -1 reads as Any and Query sets no limit for it, while 0 stays a real limit that
    // lets through 0 to 999 bytes.
    m_maxSize->setRange(-1, kMaxKilobytes);
    m_maxSize->setSpecialValueText(QStringLiteral("Any"));
    m_maxSize->setValue(-1);

    auto* sizes = new QHBoxLayout;
    sizes->addWidget(m_minSize, 1);
    sizes->addWidget(new QLabel(QStringLiteral("to"), this));
    sizes->addWidget(m_maxSize, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_pattern);
    form->addRow(QStringLiteral("&Type:"), m_type);
    // A label before a row of widgets needs its buddy named for its access key.
    auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), this);
    sizeLabel->setBuddy(m_minSize);
    form->addRow(sizeLabel, sizes);

    m_model = new CFindResultsModel(this);
    m_results = new QTreeView(this);
    m_results->setObjectName(QStringLiteral("findResults"));
    m_results->setAccessibleName(QStringLiteral("Results"));
    m_results->setModel(m_model);
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setAllColumnsShowFocus(true);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->header()->resizeSection(CFindResultsModel::NameColumn, 160);
    m_results->header()->resizeSection(CFindResultsModel::FolderColumn, 200);
    // A size column holds the widest size there is, with the margins a cell keeps.
    const int sizeWidth = m_results->fontMetrics().horizontalAdvance(WidestSizeText()) +
                          3 * m_results->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    m_results->header()->resizeSection(CFindResultsModel::SizeColumn, sizeWidth);
    m_results->header()->resizeSection(CFindResultsModel::PackedColumn, sizeWidth);
    // Set before sorting is enabled, because enabling it sorts at once by whatever the header
    // indicates.
    m_results->header()->setSortIndicator(CFindResultsModel::NameColumn, Qt::AscendingOrder);
    m_results->setSortingEnabled(true);
    m_results->installEventFilter(this);
    connect(m_results, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { ShowResult(index.row()); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("findClose"));
    // Otherwise Enter in a field could press this button, as a dialog does with auto-default
    // buttons, and close the window.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_results, 1);
    layout->addLayout(bottom);

    // Connected last, so the starting values set above do not call Search.
    connect(m_pattern, &QLineEdit::textChanged, this, [this] { Search(); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { Search(); });
    connect(m_minSize, &QSpinBox::valueChanged, this, [this] { Search(); });
    connect(m_maxSize, &QSpinBox::valueChanged, this, [this] { Search(); });
}

void CFindDialog::FillTypes() {
    const QString chosen = m_type->currentIndex() > 0 ? m_type->currentText() : QString();
    QStringList types;
    if (m_snapshot) {
        for (const std::string& type : m_snapshot->types) types << QString::fromStdString(type);
    }
    types.sort(Qt::CaseInsensitive);
    // Clearing and filling change the current index, and each change would start a search; Refresh
    // starts a single one afterwards.
    const QSignalBlocker quiet(m_type);
    m_type->clear();
    m_type->addItem(QStringLiteral("Any type"));
    m_type->addItems(types);
    // The choice is found again by its text, as its position may have shifted. A type that is gone
    // gives -1, which becomes 0, the first item.
    m_type->setCurrentIndex(std::max(0, m_type->findText(chosen)));
}

void CFindDialog::Refresh() {
    // A job owns the archive: the results stay as they are and are made again once it ended.
    if (CWorkerJob::Running()) {
        // Coming back to the window several times during one job registers one callback, as the
        // flag stays set until a Refresh gets past this check.
        if (!m_refreshAfterJob) CWorkerJob::AfterJobs(this, [this] { Refresh(); });
        m_refreshAfterJob = true;
        return;
    }
    m_refreshAfterJob = false;
    const varnex::Archive* archive = m_archive ? m_archive() : nullptr;
    // Without an archive the snapshot is an empty one, not null: Search returns at once on null
    // and would leave the old results on show.
    m_snapshot = archive != nullptr ? varnex::FileSearchSnapshot::Take(*archive)
                                    : std::make_shared<varnex::FileSearchSnapshot>();
    FillTypes();
    Search();
}

varnex::FileSearchQuery CFindDialog::Query() const {
    varnex::FileSearchQuery query;
    std::string bytes;
    if (NameBytes(m_pattern->text(), &bytes)) {
        query.pattern = varnex::NamePattern(bytes);
    } else {
        query.type.assign(1, '\n');  // a name no archive holds: no type has it either
    }
    if (m_type->currentIndex() > 0) query.type = m_type->currentText().toStdString();
    query.minSize = std::uint64_t(m_minSize->value()) * 1000;
    // The limit takes in the whole last kilobyte: 2 to 2 KB means 2000 to 2999 bytes. The box's
    // top value gives 4,294,967,999, which needs the 64 bits.
    if (m_maxSize->value() >= 0) query.maxSize = std::uint64_t(m_maxSize->value()) * 1000 + 999;
    return query;
}

namespace {

// The pool and the queued call hand the search and its results between threads under Qt's locks,
// which the thread sanitizer cannot see (Qt is not instrumented); each handoff also passes this
// mutex, which it sees.
std::mutex& Handoff() {
    static std::mutex handoff;
    return handoff;
}

}  // namespace

void CFindDialog::Search() {
    if (!m_snapshot) return;
    if (m_stop) m_stop->store(true);  // the older search's results would be dropped anyway
    // Each search gets a new flag: clearing the old one would let the older job, which holds that
    // same flag, go on.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    // The flag alone is not enough, since a stopped search may already have posted its rows;
    // Finished knows those by their older number.
    const unsigned generation = ++m_generation;
    m_searching = true;
    // Held until Search returns, so the job's first step waits for it; the job then lets go at
    // once and searches unlocked.
    const std::lock_guard given(Handoff());
    // The job's inputs are captured by value on the dialog's thread, so it reads no widget, and a
    // later Refresh can replace m_snapshot while the job keeps its own snapshot alive.
    m_pool.start([this, generation, query = Query(), snapshot = m_snapshot, stop = m_stop,
                  column = m_model->SortColumn(), order = m_model->SortOrder()] {
        { const std::lock_guard taken(Handoff()); }
        std::vector<std::uint32_t> found;
        if (!varnex::SearchFiles(*snapshot, query, *stop, &found)) return;
        // Sorted on this thread, so that the dialog's thread only has to take over the finished
        // rows.
        CFindResultsModel::SortFound(*snapshot, &found, column, order);
        // The dialog waits for this thread before it goes, so `this` is alive here.
        const std::lock_guard giving(Handoff());
        QMetaObject::invokeMethod(
            this,
            [this, generation, found = std::move(found), snapshot, column, order]() mutable {
                { const std::lock_guard taken(Handoff()); }
                Finished(generation, std::move(found), std::move(snapshot), column, order);
            },
            Qt::QueuedConnection);
    });
}

void CFindDialog::Finished(unsigned generation, std::vector<std::uint32_t> found,
                           std::shared_ptr<const varnex::FileSearchSnapshot> snapshot, int column,
                           Qt::SortOrder order) {
    // m_searching stays true here, as the newer search has yet to report.
    if (generation != m_generation) return;
    m_searching = false;
    // Read before the move below takes the vector's contents.
    const auto count = found.size();
    m_model->SetResults(std::move(snapshot), std::move(found), column, order);
    m_status->setText(m_notice.isEmpty() ? QStringLiteral("%1 Files found").arg(CountText(count))
                                         : m_notice);
    m_notice.clear();
    emit SearchDone();
}

// Row -1, which an invalid index gives when no result is current, yields no entry and is ignored.
void CFindDialog::ShowResult(int row) {
    const varnex::FileSearchEntry* entry = m_model->EntryAt(row);
    if (entry == nullptr || !m_show || CWorkerJob::Running()) return;
    if (!m_show(*entry, *m_model->Snapshot())) {
        // Edited away since the snapshot: search what the archive holds now.
        m_notice = QStringLiteral("The file is no longer in the archive.");
        Refresh();
    }
}

void CFindDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Edits happen in the main window; coming back here the archive may have changed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Refresh();
}

bool CFindDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_results && enter) {
            ShowResult(m_results->currentIndex().row());
            return true;
        }
        // Enter or Down in the name goes on to the results.
        if (watched == m_pattern && (enter || key->key() == Qt::Key_Down) &&
            m_model->rowCount() > 0) {
            // Without results the key goes on to the field as usual. A current result is kept; the
            // first row is taken only when there is none.
            m_results->setFocus(Qt::OtherFocusReason);
            if (!m_results->currentIndex().isValid()) {
                m_results->setCurrentIndex(m_model->index(0, 0));
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
