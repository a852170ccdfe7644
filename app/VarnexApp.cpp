/*
 * Runs the editor's start and end and the commands that belong to no document. InitInstance
 * prepares the profile and the document template, reads the command line, makes the private
 * temporary directory and only then opens a document and shows the window. ExitInstance removes
 * that directory again.
 */
#include "app/VarnexApp.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/CommandLine.h"
#include "app/SettingsDlg.h"
#include "app/VarnexDoc.h"
#include "app/VarnexSettings.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/StringTable.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"

namespace {

const QString kRegistryKey = QStringLiteral("Corvane Software Development");

}  // namespace

CVarnexApp::CVarnexApp() {
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_SETTINGS, [this] { OnSettings(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
}

CVarnexApp::~CVarnexApp() = default;

bool CVarnexApp::InitInstance() {
    // As in MFC, the key comes before the profile is read, because it decides where the recent
    // files are looked up.
    SetRegistryKey(kRegistryKey);
    LoadStdProfileSettings(RECENT_FILE_COUNT);
    AddDocTemplate(CSingleDocTemplate::Make<CVarnexDoc, CMainFrame, CLeftView>(IDR_MAINFRAME));

    std::vector<std::string> args;
    // Starts at 1 to skip the program's name. The parser works on bytes in the file system's
    // encoding; decodeName below turns the chosen path back into text.
    for (qsizetype i = 1; i < m_arguments.size(); ++i) {
        args.push_back(QFile::encodeName(m_arguments[i]).toStdString());
    }
    const varnex::CommandLine line = varnex::ParseCommandLine(args);
    if (line.action == varnex::CommandLine::Action::Error) {
        std::fprintf(stderr, "varnex: %s\nTry 'varnex --help'.\n", line.error.c_str());
        return false;
    }
    // Help and Version end the start here too, before a directory is made or a window shown.
    if (line.action != varnex::CommandLine::Action::Run) return false;

    // Made before the first document, so the archive's scratch file lands inside it. Without
    // it the program runs on with the ordinary temporary directory.
    (void)m_privateTempDir.Create();

    CCommandLineInfo info;
    if (!line.path.empty()) {
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
        info.m_strFileName = QFile::decodeName(QByteArray::fromStdString(line.path));
    }
    if (!ProcessShellCommand(info)) return false;
    m_pMainWnd->show();
    // Reopens the most recent archive once the event loop runs; while the list is empty the
    // command is disabled and nothing happens.
    if (info.m_nShellCommand == CCommandLineInfo::FileNew) {
        m_pMainWnd->PostCommand(ID_FILE_MRU_FILE1);
    }
    return true;
}

// Does nothing to the directory when InitInstance stopped before making it, as Remove returns at
// once if it is not ready.
int CVarnexApp::ExitInstance() {
    m_privateTempDir.Remove();
    return CWinApp::ExitInstance();
}

void CVarnexApp::OnAppAbout() {
    CAboutDlg dialog(m_pMainWnd);
    (void)dialog.DoModal();
}

// Loads the settings anew each time, so the dialog shows what is stored now. Result is read only
// after OK, when the members hold the user's input.
void CVarnexApp::OnSettings() {
    CSettingsDlg dialog(CVarnexSettings::Load(*this), m_pMainWnd);
    if (dialog.DoModal() != IDOK) return;
    if (!dialog.Result().Save(*this)) {
        AfxMessageBox(QStringLiteral("ERROR: the settings could not be written to %1.")
                          .arg(QDir::toNativeSeparators(OpenProfile()->fileName())),
                      MB_OK | MB_ICONEXCLAMATION);
    }
}

// The QSettings object serves only to work out the path. It takes the same key as InitInstance, so
// the two must change together.
QString CVarnexApp::ProfileFileName() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kRegistryKey,
                     AfxLoadString(AFX_IDS_APP_TITLE))
        .fileName();
}
