#include "ui/PreviewPane.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <mutex>

#include "app/NameText.h"
#include "archive/Archive.h"
#include "archive/File.h"
#include "framework/WorkerJob.h"
#include "ui/FileListModel.h"
#include "ui/HexView.h"
#include "ui/SizeText.h"
#include "ui/VarnexView.h"

// A picture scaled down to fit the pane (never up, so small art stays sharp), centred.
class CImageView : public QWidget {
  public:
    explicit CImageView(QWidget* parent) : QWidget(parent) {}
    void SetImage(const QImage& image) {
        m_image = image;
        m_scaled = QPixmap();
        update();
    }
    [[nodiscard]] const QImage& Image() const { return m_image; }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (m_image.isNull()) return;
        const QSize fit =
            m_image.size().boundedTo(size()).isEmpty()
                ? QSize()
                : m_image.size().scaled(m_image.size().boundedTo(size()), Qt::KeepAspectRatio);
        if (fit.isEmpty()) return;
        if (m_scaled.size() != fit) {
            m_scaled = QPixmap::fromImage(
                m_image.size() == fit
                    ? m_image
                    : m_image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        QPainter painter(this);
        painter.drawPixmap((width() - fit.width()) / 2, (height() - fit.height()) / 2, m_scaled);
    }

  private:
    QImage m_image;
    QPixmap m_scaled;  // the picture at the size last painted
};

namespace {

// The pool and the queued call hand a task and its result between threads under Qt's locks,
// which the thread sanitizer cannot see (Qt is not instrumented). Each handoff also passes this
// mutex, which it sees: the giving side holds it around the handoff, the taking side takes it
// before it reads what it was given.
std::mutex& Handoff() {
    static std::mutex handoff;
    return handoff;
}

// How long a file may take before the pane says it is reading it.
constexpr int kReadingNoticeMs = 150;

// How soon the pane looks again while a worker holds the archive.
constexpr int kWorkerRetryMs = 100;

QString FileName(const varnex::FileEntry& file) {
    return NameText(file.Name());
}

QString CutNote(const PreviewContent& content) {
    return content.cut
               ? QStringLiteral(", the first %1 shown").arg(ByteCountText(PREVIEW_TEXT_LIMIT))
               : QString();
}

}  // namespace

CPreviewPane::CPreviewPane(QWidget* parent)
    : QWidget(parent),
      m_caption(new QLabel(this)),
      m_stack(new QStackedWidget(this)),
      m_message(new QLabel(m_stack)),
      m_text(new QPlainTextEdit(m_stack)),
      m_image(new CImageView(m_stack)),
      m_hex(new CHexView(m_stack)) {
    setObjectName(QStringLiteral("preview"));
    setAccessibleName(QStringLiteral("Preview"));
    m_caption->setObjectName(QStringLiteral("previewCaption"));
    m_caption->setWordWrap(true);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setObjectName(QStringLiteral("previewMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_text->setObjectName(QStringLiteral("previewText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_image->setObjectName(QStringLiteral("previewImage"));
    m_hex->setObjectName(QStringLiteral("previewHex"));
    for (QWidget* page : {static_cast<QWidget*>(m_message), static_cast<QWidget*>(m_text),
                          static_cast<QWidget*>(m_image), static_cast<QWidget*>(m_hex)}) {
        m_stack->addWidget(page);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_caption);
    layout->addWidget(m_stack, 1);

    // One worker: a newer request drops the queued ones and makes the running one give up.
    m_pool.setMaxThreadCount(1);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
    m_reading.setSingleShot(true);
    m_reading.setInterval(kReadingNoticeMs);
    connect(&m_reading, &QTimer::timeout, this,
            [this] { ShowMessage(Shown::Reading, m_name, QStringLiteral("Reading...")); });
    ShowMessage(Shown::Nothing, {}, QStringLiteral("No file selected."));
}

CPreviewPane::~CPreviewPane() {
    m_latest.fetch_add(1);  // the running job stops at its next window
    m_pool.clear();
    m_pool.waitForDone();
    const std::lock_guard after(Handoff());  // the last task's reads of this pane come first
}

void CPreviewPane::Watch(CVarnexView* list) {
    m_list = list;
    const auto later = [this] { m_refresh.start(); };
    QItemSelectionModel* selection = list->Selection();
    connect(selection, &QItemSelectionModel::currentChanged, this, later);
    connect(selection, &QItemSelectionModel::selectionChanged, this, later);
    QAbstractItemModel* model = list->Model();
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
    connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::dataChanged, this, later);
}

void CPreviewPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_refresh.start();
}

void CPreviewPane::Refresh() {
    if (WaitForWorker()) return;
    if (m_list != nullptr && isVisible()) ShowFile(m_list->GetFocusedFile());
}

bool CPreviewPane::WaitForWorker() {
    if (!CWorkerJob::Running()) return false;
    // The records may be half changed: look again once the worker has let the archive go.
    QTimer::singleShot(kWorkerRetryMs, this, [this] { m_refresh.start(); });
    return true;
}

CPreviewPane::Asked CPreviewPane::AskedOf(const varnex::FileEntry* file) {
    if (file == nullptr) return {};
    return {file, file->Data().file, file->Data().offset, file->StoredSize(), file->OriginalSize()};
}

void CPreviewPane::ShowFile(const varnex::FileEntry* file) {
    const Asked asked = AskedOf(file);
    if (asked == m_asked) return;
    m_asked = asked;
    auto request = std::make_shared<PreviewRequest>();
    request->serial = m_latest.fetch_add(1) + 1;
    m_pool.clear();
    m_reading.stop();
    if (file == nullptr) {
        m_name.clear();
        ShowMessage(Shown::Nothing, {}, QStringLiteral("No file selected."));
        return;
    }
    m_name = FileName(*file);
    if (RefuseChangedSource()) return;
    if (!request->Take(*file)) {
        ShowMessage(Shown::Damaged, m_name,
                    QStringLiteral("This file cannot be read: %1.")
                        .arg(QString::fromStdString(varnex::SystemErrorText())));
        return;
    }
    m_reading.start();
    const std::lock_guard given(Handoff());
    m_pool.start([this, request] {
        { const std::lock_guard taken(Handoff()); }
        PreviewContent content = LoadPreview(*request, m_latest);
        const std::lock_guard done(Handoff());  // held until this task no longer reads the pane
        if (content.kind == PreviewContent::Kind::Stale) return;
        QMetaObject::invokeMethod(
            this,
            [this, content] {
                { const std::lock_guard taken(Handoff()); }
                Deliver(content);
            },
            Qt::QueuedConnection);
    });
}

void CPreviewPane::Deliver(const PreviewContent& content) {
    if (content.serial != m_latest.load()) return;
    if (WaitForWorker()) {
        m_asked = {};  // asked again then
        return;
    }
    // The record may have been saved (its data moved, the scratch file emptied) or replaced
    // since it was asked about: then what was read is not its contents; ask again.
    const varnex::FileEntry* focused = m_list != nullptr ? m_list->GetFocusedFile() : nullptr;
    if (m_list != nullptr && (focused != m_asked.file || AskedOf(focused) != m_asked)) {
        m_asked = {};
        m_refresh.start();
        return;
    }
    m_reading.stop();
    // Bytes read from an archive file that another program rewrote in place are another entry's.
    if (!RefuseChangedSource()) ShowContent(content);
    emit Shows();
}

bool CPreviewPane::RefuseChangedSource() {
    if (m_asked.dataFile == nullptr || !m_asked.dataFile->ChangedSincePinned()) return false;
    ShowMessage(Shown::Damaged, m_name, QString::fromUtf8(varnex::ERROR_SOURCE_CHANGED));
    return true;
}

void CPreviewPane::ShowContent(const PreviewContent& content) {
    const QString size = ByteCountText(content.size);
    switch (content.kind) {
        case PreviewContent::Kind::Text:
            m_caption->setText(QStringLiteral("%1\nText (%2), %3%4")
                                   .arg(m_name, content.encoding, size, CutNote(content)));
            m_text->setPlainText(content.text);
            m_stack->setCurrentWidget(m_text);
            m_shown = Shown::Text;
            return;
        case PreviewContent::Kind::Image:
            m_caption->setText(QStringLiteral("%1\n%2 image, %3 \u00d7 %4 pixels, %5")
                                   .arg(m_name, QString::fromLatin1(content.format).toUpper())
                                   .arg(content.image.width())
                                   .arg(content.image.height())
                                   .arg(size));
            m_image->SetImage(content.image);
            m_stack->setCurrentWidget(m_image);
            m_shown = Shown::Image;
            return;
        case PreviewContent::Kind::Bytes:
            m_caption->setText(QStringLiteral("%1\n%2%3").arg(m_name, size, CutNote(content)));
            m_hex->SetBytes(content.bytes);
            m_stack->setCurrentWidget(m_hex);
            m_shown = Shown::Bytes;
            return;
        case PreviewContent::Kind::Damaged:
        case PreviewContent::Kind::Stale:
            ShowMessage(Shown::Damaged, m_name,
                        QStringLiteral("This file cannot be read: %1.").arg(content.text));
            return;
    }
}

void CPreviewPane::ShowMessage(Shown kind, const QString& caption, const QString& text) {
    m_caption->setText(caption);
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
    m_text->clear();
    m_image->SetImage({});
    m_hex->SetBytes({});
    m_shown = kind;
}

QString CPreviewPane::Caption() const {
    return m_caption->text();
}

QString CPreviewPane::ShownText() const {
    return m_shown == Shown::Text ? m_text->toPlainText() : m_message->text();
}

QImage CPreviewPane::ShownImage() const {
    return m_image->Image();
}
