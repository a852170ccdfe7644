#include "framework/FrameWnd.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <algorithm>

#include "framework/Document.h"
#include "framework/Resource.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "framework/WinApp.h"
#include "framework/WorkerJob.h"

namespace {

const QEvent::Type kCommandEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// Posted when the modal window that held posted commands back has gone.
const QEvent::Type kModalEndedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CommandEvent : public QEvent {
  public:
    explicit CommandEvent(int id) : QEvent(kCommandEvent), m_id(id) {}
    int m_id;
};

const char* const kCommandIdProperty = "commandId";

}  // namespace

CFrameWnd::CFrameWnd() {
    setObjectName(QStringLiteral("mainFrame"));
    OnCommandRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, [this](int id) { OnBarCheck(id); });
    OnUpdateCommandRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) {
        const auto it = m_bars.find(ui->m_nID);
        ui->Enable(it != m_bars.end());
        ui->SetCheck(it != m_bars.end() && !it->second->isHidden());
    });
    OnCommand(ID_NEXT_PANE, [this] { OnNextPane(1); });
    OnCommand(ID_PREV_PANE, [this] { OnNextPane(-1); });
    OnUpdateCommandRange(ID_NEXT_PANE, ID_PREV_PANE,
                         [this](CCmdUI* ui) { ui->Enable(m_views.size() > 1); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    // Idle time is when the event loop is about to wait: the one place actions are updated.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // A closed frame only waits for its deletion; a worker's archive is not to be read.
            if (isVisible() && !CWorkerJob::Running()) UpdateCmdUI();
            // While a job runs the commands wait for its end (RunPostedCommands), not for idle
            // time, which would come again and again.
            if (!m_postedCommands.empty() && QApplication::activeModalWidget() == nullptr &&
                !CWorkerJob::Running()) {
                QCoreApplication::postEvent(this, new QEvent(kModalEndedEvent));
            }
        });
    }
}

CFrameWnd::~CFrameWnd() {
    // The views die with the QWidget base after this body; nothing may reach back in here.
    disconnect(qApp, nullptr, this, nullptr);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        disconnect(dispatcher, nullptr, this, nullptr);
    }
    for (CView* view : m_views) disconnect(view, nullptr, this, nullptr);
    if (m_modalWindow) m_modalWindow->removeEventFilter(this);
    m_views.clear();
    m_pActiveView = nullptr;
}

bool CFrameWnd::LoadFrame(CCreateContext& context) {
    if (OnCreate(context) == -1) return false;
    OnUpdateFrameTitle();
    return true;
}

int CFrameWnd::OnCreate(CCreateContext& context) {
    return OnCreateClient(context) ? 0 : -1;
}

bool CFrameWnd::OnCreateClient(CCreateContext& context) {
    if (!context.m_newView) return false;
    CView* view = CreateView(context, context.m_newView);
    if (view == nullptr) return false;
    setCentralWidget(view);
    return true;
}

CView* CFrameWnd::CreateView(CCreateContext& context, const std::function<CView*()>& factory) {
    CView* view = factory();
    if (view == nullptr) return nullptr;
    view->setParent(this);
    m_views.push_back(view);
    if (context.m_pCurrentDoc != nullptr) context.m_pCurrentDoc->AddView(view);
    if (m_pActiveView == nullptr) m_pActiveView = view;
    connect(view, &QObject::destroyed, this, [this, view] {
        std::erase(m_views, view);
        if (m_pActiveView == view) m_pActiveView = m_views.empty() ? nullptr : m_views.front();
    });
    return view;
}

void CFrameWnd::SetActiveView(CView* view, bool focus) {
    m_pActiveView = view;
    if (focus && view != nullptr) view->setFocus(Qt::OtherFocusReason);
}

CDocument* CFrameWnd::GetActiveDocument() const {
    if (m_pActiveView != nullptr) return m_pActiveView->GetDocument();
    return m_views.empty() ? nullptr : m_views.front()->GetDocument();
}

QAction* CFrameWnd::GetAction(int id) {
    if (const auto it = m_actions.find(id); it != m_actions.end()) return it->second;
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("action%1").arg(id));
    action->setProperty(kCommandIdProperty, id);
    const QString prompt = CommandPrompt(id);
    const QString tip = CommandTip(id);
    action->setText(tip.isEmpty() ? prompt : tip);
    action->setStatusTip(prompt);
    if (!tip.isEmpty()) action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, id] { OnActionTriggered(id); });
    addAction(action);  // its shortcut works in the whole window, also without a menu item
    m_actions.emplace(id, action);
    ApplyCmdUI(action, id);
    return action;
}

QMenu* CFrameWnd::AddMenu(const QString& title) {
    QMenu* menu = menuBar()->addMenu(title);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuCmdUI(menu); });
    return menu;
}

void CFrameWnd::UpdateCmdUI() {
    if (m_updating) return;  // an update handler may process events
    m_updating = true;
    for (const auto& [id, action] : m_actions) ApplyCmdUI(action, id);
    m_updating = false;
}

void CFrameWnd::UpdateMenuCmdUI(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) UpdateMenuCmdUI(sub);
        const QVariant id = action->property(kCommandIdProperty);
        if (id.isValid()) ApplyCmdUI(action, id.toInt());
    }
}

void CFrameWnd::ApplyCmdUI(QAction* action, int id) {
    CCmdUI ui(id);
    if (!OnCmdMsg(id, CmdMsg::Update, &ui)) ui.Enable(OnCmdMsg(id, CmdMsg::Probe, nullptr));
    if (ui.m_enabled) action->setEnabled(*ui.m_enabled);
    if (ui.m_checked) {
        action->setCheckable(true);
        action->setChecked(*ui.m_checked);
    }
    if (ui.m_text) action->setText(*ui.m_text);
    if (ui.m_visible) action->setVisible(*ui.m_visible);
}

bool CFrameWnd::IsCommandEnabled(int id) {
    CCmdUI ui(id);
    if (OnCmdMsg(id, CmdMsg::Update, &ui)) return ui.m_enabled.value_or(true);
    return OnCmdMsg(id, CmdMsg::Probe, nullptr);
}

bool CFrameWnd::SendCommand(int id) {
    // Refused while a worker holds the document: the command would meet a half-done state.
    if (CWorkerJob::Running() || !IsCommandEnabled(id)) return false;
    return OnCmdMsg(id, CmdMsg::Execute, nullptr);
}

void CFrameWnd::PostCommand(int id) {
    QCoreApplication::postEvent(this, new CommandEvent(id));
}

bool CFrameWnd::OnCmdMsg(int id, CmdMsg msg, CCmdUI* ui) {
    if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(id, msg, ui)) return true;
    if (CCmdTarget::OnCmdMsg(id, msg, ui)) return true;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, msg, ui);
}

void CFrameWnd::OnActionTriggered(int id) {
    // While a modal window (a dialog, the progress window) is up, no command may start.
    if (QApplication::activeModalWidget() != nullptr) return;
    SendCommand(id);
    UpdateCmdUI();  // a checkable action toggled itself; show the real state again
}

void CFrameWnd::CreateStatusBar(std::span<const int> indicators) {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(bar);
    m_messagePane = new QLabel(AfxLoadString(AFX_IDS_IDLEMESSAGE), bar);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    bar->addWidget(m_messagePane, 1);
    m_indicatorPanes.clear();
    for (const int id : indicators) {
        if (id == 0) continue;  // the separator is the message pane
        // The string is only the pane's width: until the frame counts something it shows nothing.
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("indicator%1").arg(id));
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(AfxLoadString(id)) + 8);
        bar->addPermanentWidget(pane);
        m_indicatorPanes.push_back(pane);
    }
    RegisterControlBar(ID_VIEW_STATUS_BAR, bar);
}

void CFrameWnd::SetPaneText(int index, const QString& text) {
    QLabel* pane = index == 0 ? m_messagePane : nullptr;
    if (index > 0 && index <= static_cast<int>(m_indicatorPanes.size())) {
        pane = m_indicatorPanes[index - 1];
    }
    if (pane == nullptr) return;
    pane->setText(text);
    pane->repaint();
}

QString CFrameWnd::GetPaneText(int index) const {
    if (index == 0) return m_messagePane != nullptr ? m_messagePane->text() : QString();
    if (index < 0 || index > static_cast<int>(m_indicatorPanes.size())) return QString();
    return m_indicatorPanes[index - 1]->text();
}

void CFrameWnd::RegisterControlBar(int id, QWidget* bar) {
    m_bars[id] = bar;
}

void CFrameWnd::OnUpdateFrameTitle() {
    CDocument* document = GetActiveDocument();
    const QString app = AfxGetAppName();
    // "[*]" is where Qt shows the unsaved-changes mark while the window is marked modified.
    setWindowTitle(document != nullptr
                       ? app + QStringLiteral(" - ") + document->GetTitle() + QStringLiteral("[*]")
                       : app);
    setWindowModified(document != nullptr && document->IsModified());
}

bool CFrameWnd::OnClose() {
    CDocument* document = GetActiveDocument();
    if (document != nullptr) {
        if (!document->SaveModified()) return false;
        document->OnCloseDocument();  // hides this frame and deletes it later
        return true;
    }
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        QCoreApplication::quit();
    }
    deleteLater();
    return true;
}

void CFrameWnd::closeEvent(QCloseEvent* event) {
    if (OnClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool CFrameWnd::event(QEvent* event) {
    if (event->type() == kCommandEvent) {
        m_postedCommands.push_back(static_cast<CommandEvent*>(event)->m_id);
        RunPostedCommands();
        return true;
    }
    if (event->type() == kModalEndedEvent) {
        RunPostedCommands();
        return true;
    }
    return QMainWindow::event(event);
}

bool CFrameWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_modalWindow && event->type() == QEvent::Hide) {
        m_modalWindow->removeEventFilter(this);
        m_modalWindow = nullptr;
        QCoreApplication::postEvent(this, new QEvent(kModalEndedEvent));
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CFrameWnd::WaitForModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return false;
    if (modal != m_modalWindow) {
        if (m_modalWindow) m_modalWindow->removeEventFilter(this);
        m_modalWindow = modal;
        modal->installEventFilter(this);
        // A window deleted while shown sends no hide event; the idle check catches that case.
    }
    return true;
}

void CFrameWnd::RunPostedCommands() {
    // One at a time: a command may open a modal window (or post more), and the rest then wait.
    while (!m_postedCommands.empty() && !WaitForModalWindow()) {
        if (CWorkerJob::Running()) {
            // The progress window may never show (a short job): its end is what is waited for.
            CWorkerJob::AfterJobs(this, [this] { RunPostedCommands(); });
            return;
        }
        const int id = m_postedCommands.front();
        m_postedCommands.pop_front();
        SendCommand(id);
    }
}

void CFrameWnd::OnFocusChanged(QWidget* now) {
    for (QWidget* widget = now; widget != nullptr; widget = widget->parentWidget()) {
        auto* view = qobject_cast<CView*>(widget);
        if (view != nullptr && std::find(m_views.begin(), m_views.end(), view) != m_views.end()) {
            m_pActiveView = view;
            return;
        }
    }
}

void CFrameWnd::OnBarCheck(int id) {
    const auto it = m_bars.find(id);
    if (it != m_bars.end()) it->second->setVisible(it->second->isHidden());
}

void CFrameWnd::OnNextPane(int step) {
    if (m_views.empty()) return;
    const auto count = static_cast<int>(m_views.size());
    const auto it = std::find(m_views.begin(), m_views.end(), m_pActiveView);
    int index = it == m_views.end() ? 0 : static_cast<int>(it - m_views.begin());
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step + count) % count;
        if (m_views[index]->isVisible() && m_views[index]->width() > 0) break;
    }
    SetActiveView(m_views[index], true);
}
