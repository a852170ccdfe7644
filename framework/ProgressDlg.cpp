#include "framework/ProgressDlg.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QDateTime>

#include <climits>
#include <ctime>

#include "framework/FrameWnd.h"
#include "framework/WaitCursor.h"
#include "framework/WinApp.h"

namespace {

std::function<void(const CProgressDlg&)> g_pumpObserver;

// At most about 30 repaints and event passes a second; more cost time and show nothing new.
constexpr qint64 kPumpIntervalMs = 33;

// Milliseconds of a cheap monotonic clock: the throttle asks it once or twice per item, and a
// few milliseconds of resolution are plenty for a 33 ms interval.
qint64 CoarseMilliseconds() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
#else
    return QDateTime::currentMSecsSinceEpoch();
#endif
}

// QProgressBar counts in int; larger 32-bit ranges are shown scaled.
constexpr std::uint32_t kBarMaximum = 1U << 30;

// Input a modal window keeps from the others, as the window system delivers it, and the
// shortcuts, tool tips and window closing it would start; a modal window shown meanwhile (a
// question) gets its own input.
bool BlockedWhileHeldBack(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Close:
            if (!event->spontaneous()) return false;
            break;
        default:
            return false;
    }
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !watched->isWidgetType()) return modal == nullptr;
    return static_cast<QWidget*>(watched)->window() != modal;
}

QLabel* MakeLine(const QString& text, const QString& name, Qt::Alignment alignment,
                 QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // A long action text is clipped instead of resizing the window on every item.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : CDialog(parent) {
    setObjectName(QStringLiteral("progressDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);  // no caption, no system menu
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);  // the etched frame
    m_stageLabel =
        MakeLine(QStringLiteral("Progress"), QStringLiteral("stageLine"), Qt::AlignHCenter, frame);
    m_actionLabel =
        MakeLine(QStringLiteral("Action..."), QStringLiteral("actionLine"), Qt::AlignLeft, frame);
    m_progress = new QProgressBar(frame);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* lines = new QVBoxLayout(frame);
    lines->addWidget(m_stageLabel);
    lines->addWidget(m_actionLabel);
    lines->addWidget(m_progress);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame);
    outer->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    setFixedWidth(300);
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &CProgressDlg::ShowNow);
}

CProgressDlg::~CProgressDlg() {
    if (m_created) DestroyWindow();
}

bool CProgressDlg::Create(QWidget* parent, int showAfterMs) {
    if (m_created) return false;
    QWidget* owner = parent != nullptr ? parent : AfxGetMainWnd();
    m_parentWindow = owner;
    if (owner != nullptr) setParent(owner->window(), windowFlags());
    // Modal to the whole program: no other window takes input, so no command can start,
    // while every window still paints.
    setWindowModality(Qt::ApplicationModal);
    m_range = 100;
    m_pos = 0;
    m_cancelled = false;
    OnInitDialog();
    ShowBar();
    AfxDoWaitCursor(1);
    m_waitBegun = true;
    m_created = true;
    m_pumpDue = true;
    if (showAfterMs > 0) {
        // Modality only holds for a shown window: until then this filter stands in for it.
        qApp->installEventFilter(this);
        m_showTimer->start(showAfterMs);
    } else {
        ShowNow();
    }
    return true;
}

void CProgressDlg::ShowNow() {
    m_showTimer->stop();
    qApp->removeEventFilter(this);
    if (!m_created || isVisible()) return;
    // Sized and placed only now: a window held back and never shown measures no text.
    adjustSize();
    if (m_parentWindow) {
        const QRect area = m_parentWindow->window()->frameGeometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

bool CProgressDlg::eventFilter(QObject* watched, QEvent* event) {
    if (BlockedWhileHeldBack(watched, event)) return true;
    return CDialog::eventFilter(watched, event);
}

void CProgressDlg::SetStage(const QString& text, std::uint32_t count) {
    AfxDoWaitCursor(0);
    if (!m_created) return;
    m_stage = text;
    m_range = count;
    m_pos = 0;
    m_pumpDue = true;  // the next PumpMessages shows the new stage, however soon it comes
}

void CProgressDlg::StepIt() {
    if (!m_created) return;
    m_pos = m_pos >= m_range ? 0 : m_pos + 1;
}

void CProgressDlg::PumpMessages() {
    if (!m_created) return;
    if (g_pumpObserver) g_pumpObserver(*this);
    const qint64 now = CoarseMilliseconds();
    if (!m_pumpDue && now - m_lastPump < kPumpIntervalMs) return;
    // Only handling events can take the wait cursor away, so it is restored only when they run.
    AfxDoWaitCursor(0);
    m_pumpDue = false;
    m_lastPump = now;
    UpdateData(false);
    ShowBar();
    repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CProgressDlg::Refresh() {
    if (!m_created) return;
    if (g_pumpObserver) g_pumpObserver(*this);
    AfxDoWaitCursor(0);
    UpdateData(false);
    ShowBar();
}

bool CProgressDlg::DestroyWindow() {
    const bool existed = m_created;
    m_showTimer->stop();
    qApp->removeEventFilter(this);
    if (existed) {
        m_created = false;
        hide();
        setWindowModality(Qt::NonModal);
        // The object lives on its user's stack: it must not stay the child of a window that
        // could go away first.
        setParent(nullptr, windowFlags());
        if (m_parentWindow) m_parentWindow->window()->activateWindow();
    }
    // Only the level Create began ends here: a caller's own wait cursor stays as it is, also
    // when Create was never called or failed.
    if (m_waitBegun) AfxDoWaitCursor(-1);
    m_waitBegun = false;
    return existed;
}

void CProgressDlg::EnableCancel() {
    m_cancelButton->show();
    m_cancelButton->setEnabled(!m_cancelled);
    if (m_created) adjustSize();
}

void CProgressDlg::OnCancel() {
    if (m_cancelButton->isHidden() || m_cancelled) return;
    m_cancelled = true;
    m_cancelButton->setEnabled(false);  // the run stops at its next item
}

QString CProgressDlg::ShownStage() const {
    return m_stageLabel->text();
}

QString CProgressDlg::ShownAction() const {
    return m_actionLabel->text();
}

void CProgressDlg::SetPumpObserver(std::function<void(const CProgressDlg&)> observer) {
    g_pumpObserver = std::move(observer);
}

bool CProgressDlg::HasPumpObserver() {
    return static_cast<bool>(g_pumpObserver);
}

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, m_actionLabel, m_action);
    DDX_Text(dx, m_stageLabel, m_stage);
}

void CProgressDlg::ShowBar() {
    if (m_range == 0) {
        m_progress->setRange(0, 1);  // a range of 0..0 would show Qt's busy animation
        m_progress->setValue(0);
        return;
    }
    const std::uint32_t maximum = std::min(m_range, kBarMaximum);
    const auto value = static_cast<std::uint32_t>(std::uint64_t{m_pos} * maximum / m_range);
    m_progress->setRange(0, static_cast<int>(maximum));
    m_progress->setValue(static_cast<int>(value));
}
