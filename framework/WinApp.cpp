/*
 * Runs the application from start-up to exit and connects the document template, the main window,
 * the recent-file list and the stored settings. Run calls InitInstance, then the event loop, then
 * ExitInstance, which saves the recent files. Documents are opened through OpenDocumentFile,
 * whether the path comes from the command line, the file chooser or the recent-file menu. A
 * session end either asks about unsaved changes or, when work or a modal window is active, goes to
 * EndNow. The file-level pointer `g_app` serves the global accessors at the end.
 */
#include "framework/WinApp.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/StringTable.h"
#include "framework/WorkerJob.h"

namespace {
CWinApp* g_app = nullptr;

// The session ends while work runs or a question is open: nothing could be asked nor a save
// started, so the work is given up and the program ends. False when idle.
bool EndIfBusy() {
    if (!CWorkerJob::Running() && QApplication::activeModalWidget() == nullptr) return false;
    CWinApp::EndNow();
    return true;
}
}  // namespace

CWinApp::CWinApp() : m_pszAppName(AfxLoadString(AFX_IDS_APP_TITLE)) {
    g_app = this;
    OnCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](int id) { OnOpenRecentFile(id); });
    OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST,
                         [this](CCmdUI* ui) { OnUpdateRecentFileMenu(ui); });
#ifndef QT_NO_SESSIONMANAGER
    // The QApplication must exist before this object, because its signals are connected here. It
    // is also the context object, so the connections do not end with this object and the
    // destructor has to cut them.
    m_commitConnection = QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                                          [this](QSessionManager& manager) {
                                              if (EndIfBusy()) return;
                                              if (manager.allowsInteraction()) {
                                                  // Cancel in the save question stops the session from
                                                  // ending; the permission to interact is handed back
                                                  // in both cases.
                                                  if (!OnQueryEndSession()) manager.cancel();
                                                  manager.release();
                                              }
                                          });
#endif
    m_quitConnection =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { (void)EndIfBusy(); });
}

CWinApp::~CWinApp() {
    // Cut first, since the session handler captures `this` and must not run during the teardown
    // below.
    QObject::disconnect(m_commitConnection);
    QObject::disconnect(m_quitConnection);
    // Objects waiting for deleteLater are destroyed now, before the window and the template go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_pMainWnd.data();
    m_pDocTemplate.reset();
    // Leaves the pointer alone if a later instance has taken it over.
    if (g_app == this) g_app = nullptr;
}

int CWinApp::Run(const QStringList& arguments) {
    m_arguments = arguments;
    // The program ends when its main window closes, not when some other window does.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!InitInstance()) {
        m_nExitCode = 1;
        // A failed start still passes through ExitInstance, so a recent-file list that was already
        // loaded is written back.
        return ExitInstance();
    }
    // The main loop would forget an end asked for during start-up (a question on the screen).
    if (!CWorkerJob::AllCancelled()) QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ExitInstance();
}

bool CWinApp::InitInstance() {
    return true;
}

int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    return m_nExitCode;
}

void CWinApp::SetRegistryKey(const QString& key) {
    m_pszRegistryKey = key;
}

std::unique_ptr<QSettings> CWinApp::OpenProfile() const {
    // Opened afresh for each access, with the registry key as organization name; SetRegistryKey
    // must therefore come before the first read or write.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       m_pszRegistryKey, m_pszAppName);
}

void CWinApp::LoadStdProfileSettings(int maxRecent) {
    m_pRecentFileList = std::make_unique<CRecentFileList>(maxRecent);
    // The temporary settings object lives only to the end of this statement.
    m_pRecentFileList->ReadList(*OpenProfile());
}

void CWinApp::SaveStdProfileSettings() {
    // There is no list until LoadStdProfileSettings has run, and then nothing is written.
    if (!m_pRecentFileList) return;
    auto settings = OpenProfile();
    m_pRecentFileList->WriteList(*settings);
    settings->sync();
}

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> docTemplate) {
    m_pDocTemplate = std::move(docTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info, const QStringList& arguments) {
    // Starts at 1 because entry 0 is the program's name. The first argument without a leading dash
    // becomes the file to open and later ones are ignored: "-x a.pak b.pak" opens a.pak.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QLatin1Char('-')) || !info.m_strFileName.isEmpty()) continue;
        info.m_strFileName = argument;
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
    }
}

bool CWinApp::ProcessShellCommand(const CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            // The command map is asked first, so a handler registered for ID_FILE_NEW takes
            // precedence over the plain OnFileNew.
            if (!OnCmdMsg(ID_FILE_NEW, CmdMsg::Execute, nullptr)) OnFileNew();
            return m_pMainWnd != nullptr;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(info.m_strFileName) != nullptr;
        default:
            return true;
    }
}

CDocument* CWinApp::OpenDocumentFile(const QString& path) {
    return m_pDocTemplate ? m_pDocTemplate->OpenDocumentFile(path) : nullptr;
}

void CWinApp::AddToRecentFileList(const QString& path) {
    if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

bool CWinApp::SaveAllModified() {
    CDocument* document = m_pDocTemplate ? m_pDocTemplate->GetDocument() : nullptr;
    // No template or no document means nothing to save, which counts as success.
    return document == nullptr || document->SaveModified();
}

bool CWinApp::OnQueryEndSession() {
    return SaveAllModified();
}

void CWinApp::EndNow() {
    // exit() may announce aboutToQuit, which comes back here.
    static bool ending = false;
    if (ending) return;
    ending = true;
    CWorkerJob::CancelAll();
    // The questions on the screen end with Cancel; the progress window goes with its job.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        // Only visible modal dialogs are rejected; modeless windows stay as they are.
        if (dialog != nullptr && dialog->isVisible() && dialog->windowModality() != Qt::NonModal &&
            qobject_cast<CProgressDlg*>(dialog) == nullptr) {
            dialog->reject();
        }
    }
    // Every running loop returns and none starts again: the main loop's caller runs the exit.
    QCoreApplication::exit(0);
    ending = false;  // a second signal ends what started since
}

QString CWinApp::GetProfileString(const QString& section, const QString& entry,
                                  const QString& fallback) const {
    return OpenProfile()->value(section + QLatin1Char('/') + entry, fallback).toString();
}

int CWinApp::GetProfileInt(const QString& section, const QString& entry, int fallback) const {
    bool ok = false;
    const int value = OpenProfile()->value(section + QLatin1Char('/') + entry).toInt(&ok);
    // A missing or non-numeric entry gives `fallback`, while a stored 0 is returned as 0.
    return ok ? value : fallback;
}

QStringList CWinApp::GetProfileEntries(const QString& section) const {
    auto settings = OpenProfile();
    settings->beginGroup(section);
    // Only keys directly in the section are listed, without those of nested groups.
    return settings->childKeys();
}

bool CWinApp::WriteProfileString(const QString& section, const QString& entry,
                                 const QString& value) {
    auto settings = OpenProfile();
    settings->setValue(section + QLatin1Char('/') + entry, value);
    // Written out at once, so that the status below also covers errors in storing the value.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool CWinApp::WriteProfileInt(const QString& section, const QString& entry, int value) {
    auto settings = OpenProfile();
    settings->setValue(section + QLatin1Char('/') + entry, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void CWinApp::OnFileNew() {
    if (m_pDocTemplate) m_pDocTemplate->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen() {
    const QString path =
        AfxGetPrompts().GetOpenFileName(m_pMainWnd, QStringLiteral("Open"), PakFileFilters());
    if (!path.isEmpty()) OpenDocumentFile(path);
}

bool CWinApp::OnOpenRecentFile(int id) {
    // The menu position follows from the id: 57618 gives index 2, the third most recent file.
    const int index = id - ID_FILE_MRU_FILE1;
    if (!m_pRecentFileList || index < 0 || index >= m_pRecentFileList->GetCount()) return false;
    // Kept as a copy, because opening a document may reorder the list.
    const QString path = (*m_pRecentFileList)[index];
    if (OpenDocumentFile(path) != nullptr) return true;
    // An entry goes only when its file could not be opened, not when the user cancelled.
    if (m_pDocTemplate && !m_pDocTemplate->LastOpenCancelled()) {
        // The path is looked up again since its index may have changed; if it is gone, indexOf
        // gives -1, which Remove ignores.
        m_pRecentFileList->Remove(m_pRecentFileList->Files().indexOf(path));
    }
    return false;
}

void CWinApp::OnAppExit() {
    // Goes through the window's close event, which can still refuse.
    if (m_pMainWnd) m_pMainWnd->close();
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui) {
    const int index = ui->m_nID - ID_FILE_MRU_FILE1;
    const int count = m_pRecentFileList ? m_pRecentFileList->GetCount() : 0;
    const int size = m_pRecentFileList ? m_pRecentFileList->GetSize() : 0;
    // With an empty list the first slot shows a disabled placeholder, and the remaining slots are
    // hidden below.
    if (count == 0 && index == 0) {
        ui->SetText(QStringLiteral("Recent File"));  // the grayed placeholder
        ui->SetVisible(true);
        ui->Enable(false);
        return;
    }
    // With three entries, indices 0 to 2 are shown and the slots from 3 on are hidden.
    const bool shown = index < count && index < size;
    ui->SetVisible(shown);
    ui->Enable(shown);
    if (shown) ui->SetText(m_pRecentFileList->GetMenuText(index));
}

CWinApp* AfxGetApp() {
    return g_app;
}

CFrameWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd.data() : nullptr;
}

QString AfxGetAppName() {
    // Before the application object exists, the name comes straight from the string table.
    return g_app != nullptr ? g_app->m_pszAppName : AfxLoadString(AFX_IDS_APP_TITLE);
}
