#pragma once
// The editor's main window: menus and shortcuts, the toolbar, the status bar with the archive's
// counts, and a splitter with the folder tree on the left and the file list on the right.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "framework/FrameWnd.h"
#include "transfer/ExportEngine.h"

namespace varnex {
struct FileSearchEntry;
struct FileSearchSnapshot;
class FileEntry;
struct ImportRequest;
}  // namespace varnex

class QLabel;
class QMimeData;
class CFindDialog;

class QSplitter;
class QToolBar;
class CCmdUI;
class CLeftView;
class CPreviewPane;
class CVarnexView;
class CWriteBack;

class CMainFrame : public CFrameWnd {
    Q_OBJECT
  public:
    CMainFrame();

    /// The folder tree in the left pane, or none.
    [[nodiscard]] CLeftView* GetLeftPane() const;
    /// The file list in the right pane, or none.
    [[nodiscard]] CVarnexView* GetRightPane() const;
    /// The splitter between the two panes.
    [[nodiscard]] QSplitter* GetSplitter() const { return m_wndSplitter; }
    /// The toolbar.
    [[nodiscard]] QToolBar* GetToolBar() const { return m_wndToolBar; }
    /// The preview beside the file list (hidden until View > Preview), or none.
    [[nodiscard]] CPreviewPane* GetPreviewPane() const { return m_preview; }
    /// The files opened in other programs and the taking back of their changes.
    [[nodiscard]] CWriteBack* GetWriteBack() const { return m_writeBack; }

    /// Properties: of the focused file while the list is the active pane, else of the archive.
    void OnProperties();
    /// Test Archive: every file checked on all cores under the progress window, then the report.
    void OnTestArchive();
    /// Selects `file`'s folder in the tree and the file in the list, and focuses the list.
    void SelectArchiveFile(const varnex::FileEntry* file);

    /// Export: the export dialog, the target directory, then the chosen scope's worker.
    void OnExport();
    /// Import: the import dialog, then the import of what it lists.
    void OnImport();
    /// Files and directories dropped onto the window: the import dialog opens with them.
    void OnDropFiles(const QStringList& paths);
    /// Imports the request's sources under a progress window and updates the views.
    void ImportFiles(const varnex::ImportRequest& request);
    /// Update from Folder: the dialog with the changes listed, then the sync as one edit.
    void OnUpdateFromFolder();
    /// The export workers: each exports its scope; false when a directory of the folder
    /// structure could not be created.
    bool ExportSelectedFiles(const QString& targetDir, bool useFolderNames, bool overwriteExisting,
                             const QString& fileType);
    bool ExportFolderFiles(const QString& targetDir, bool useFolderNames, bool overwriteExisting,
                           const QString& fileType);
    bool ExportFolderTree(const QString& targetDir, bool useFolderNames, bool overwriteExisting,
                          const QString& fileType);
    bool ExportArchive(const QString& targetDir, bool useFolderNames, bool overwriteExisting,
                       const QString& fileType);
    /// Find in Archive: shows the find window (made on first use) with its name selected.
    void OnFind();
    /// The find window, or none before the first Find in Archive.
    [[nodiscard]] CFindDialog* GetFindDialog() const;
    /// Selects the folder of a found file in the tree and the file in the list; false when
    /// the archive no longer holds that file.
    bool ShowFoundFile(const varnex::FileSearchEntry& entry,
                       const varnex::FileSearchSnapshot& snapshot);
    /// The status bar's text about the list's rows (selected, shown).
    [[nodiscard]] QString GetListStatusText() const;

    /// Writes size, position, splitter, column widths, view style and preview to the profile.
    void SaveWindowState();
    /// Gives back what SaveWindowState wrote, when the settings ask for it.
    void RestoreWindowState();

    /// Creates every missing directory level of `path`; true when it is a directory afterwards.
    static bool CreateDirectoryStructure(const QString& path);

  protected:
    int OnCreate(CCreateContext& context) override;
    /// Names the opened copies whose changes were not taken back, saves the window's layout,
    /// then closes as the frame does (asking to save the archive).
    bool OnClose() override;
    bool OnCreateClient(CCreateContext& context) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// Checks the archive's file for another program's changes whenever the window turns active.
    bool event(QEvent* event) override;
    /// Gives the splitter the sizes restored at start, once it has its real width.
    void showEvent(QShowEvent* event) override;

  private:
    void BuildMenus();
    void AddShortcuts();
    void OnUpdateStatus();
    void OnUpdateViewSelectedFile(CCmdUI* ui);
    void OnUpdateViewStyles(CCmdUI* ui);
    void OnViewStyle(int id);
    void OnViewPreview();
    void OnUpdateExport(CCmdUI* ui);
    void AddListStatus();
    void OnSelectAllFiles();
    void RunImportDialog(const QStringList& dropped);
    /// The disk paths a drag onto this window carries; empty when it carries anything else.
    [[nodiscard]] QStringList DroppedPaths(const QMimeData* data) const;
    bool RunExport(varnex::ExportScope scope, const QString& targetDir, bool useFolderNames,
                   bool overwriteExisting, const QString& fileType);

    QSplitter* m_wndSplitter = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QLabel* m_listStatus = nullptr;  // the status bar's words about the list's rows
    QPointer<CFindDialog> m_findDialog;
    CPreviewPane* m_preview = nullptr;
    QList<int> m_pendingSplitterSizes;  // restored, given to the splitter at the first show
    CWriteBack* m_writeBack;
};
