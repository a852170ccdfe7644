// The application object of the document/view layer. A program derives one class from CWinApp,
// overrides InitInstance (settings key, recent list, template, command line) and ExitInstance,
// and runs it from main after making the QApplication:
//   QApplication qt(argc, argv);
//   CVarnexApp app;
//   return app.Run(qt.arguments());
// The application's own commands: Exit 57665 and the recent files 57616.. (built in); New 57600
// and Open 57601 are mapped by the derived class to OnFileNew / OnFileOpen as it chooses.
// Profile settings live in QSettings(organisation from SetRegistryKey, application "Varnex").
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "framework/CmdTarget.h"
#include "framework/RecentFileList.h"

class QSettings;
class CDocument;
class CFrameWnd;
class CSingleDocTemplate;

/// The parsed command line: New, or Open of one file.
struct CCommandLineInfo {
    enum Shell { FileNew, FileOpen, FileNothing };
    Shell m_nShellCommand = FileNew;
    QString m_strFileName;
};

class CWinApp : public CCmdTarget {
  public:
    /// Makes the application object (one at a time); a QApplication must exist.
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    /// InitInstance, the event loop until the main window closes, ExitInstance; returns the
    /// exit code (1 when InitInstance failed, unless ExitInstance says otherwise).
    int Run(const QStringList& arguments);
    /// Starts the program; false ends it. `m_arguments` holds the command line.
    virtual bool InitInstance();
    /// Ends the program: writes the recent-file list; returns the exit code.
    virtual int ExitInstance();

    /// Profile settings from now on under organisation `key`, application m_pszAppName.
    void SetRegistryKey(const QString& key);
    /// Loads the recent-file list with `maxRecent` entries.
    void LoadStdProfileSettings(int maxRecent = 8);
    /// Writes the recent-file list back to the settings.
    void SaveStdProfileSettings();
    /// Registers the program's one document template (the application owns it).
    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> docTemplate);
    /// The registered template, or none.
    [[nodiscard]] CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }
    /// Parses `arguments` (program name first): the first argument not starting with "-" is
    /// the file to open.
    static void ParseCommandLine(CCommandLineInfo& info, const QStringList& arguments);
    /// Carries out the parsed command (New, or Open); false when it failed.
    bool ProcessShellCommand(const CCommandLineInfo& info);

    /// Opens `path` (made absolute) in the one document; none on failure or Cancel.
    virtual CDocument* OpenDocumentFile(const QString& path);
    /// Puts `path` at the head of the recent-file list.
    virtual void AddToRecentFileList(const QString& path);
    /// The recent-file list, or none before LoadStdProfileSettings.
    [[nodiscard]] CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    /// Asks every modified document whether to save it; false when the user cancels.
    bool SaveAllModified();
    /// Session end (QGuiApplication::commitDataRequest): SaveAllModified; false cancels it.
    bool OnQueryEndSession();
    /// Ends the program as soon as the work in hand allows (a termination signal, the desktop's
    /// logout during work or a question): the running job stops at its next step, questions
    /// pending or shown are answered Cancel, every event loop ends and ExitInstance runs.
    static void EndNow();

    /// A profile text; `fallback` when missing.
    [[nodiscard]] QString GetProfileString(const QString& section, const QString& entry,
                                           const QString& fallback = QString()) const;
    /// A profile number; `fallback` when missing or not a number.
    [[nodiscard]] int GetProfileInt(const QString& section, const QString& entry,
                                    int fallback) const;
    /// Writes a profile text; false when the store cannot be written.
    /// The entries `section` holds.
    [[nodiscard]] QStringList GetProfileEntries(const QString& section) const;
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    /// Writes a profile number; false when the store cannot be written.
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    /// The settings store of the profile (organisation, application).
    [[nodiscard]] std::unique_ptr<QSettings> OpenProfile() const;

    /// New: the template's new document (after SaveModified).
    void OnFileNew();
    /// Open: asks for an archive file and opens it.
    void OnFileOpen();
    /// Opens recent entry `id` - 57616; removes the entry when the open fails.
    bool OnOpenRecentFile(int id);
    /// Exit: closes the main window (which asks to save first).
    void OnAppExit();

    /// The application title ("Varnex", string 57344).
    QString m_pszAppName;
    /// The settings organisation set by SetRegistryKey.
    QString m_pszRegistryKey;
    /// The main window; none before the first frame and after it closed.
    QPointer<CFrameWnd> m_pMainWnd;
    /// The command line given to Run.
    QStringList m_arguments;

  private:
    void OnUpdateRecentFileMenu(CCmdUI* ui);

    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    QMetaObject::Connection m_commitConnection;
    QMetaObject::Connection m_quitConnection;
    QMetaObject::Connection m_idleConnection;
    int m_nExitCode = 0;
};

/// The application object, or none.
[[nodiscard]] CWinApp* AfxGetApp();
/// The application's main window, or none.
[[nodiscard]] CFrameWnd* AfxGetMainWnd();
/// The application title ("Varnex").
[[nodiscard]] QString AfxGetAppName();
