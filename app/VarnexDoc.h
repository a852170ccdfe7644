#pragma once
// The editor's one document: it owns the archive for its whole life and ties the framework's
// New / Open / Save / Close cycle to it. Views, the frame and the import and export engines
// reach the archive through the public fields.
#include <QString>

#include <cstdint>
#include <string>

#include "archive/Archive.h"
#include "archive/ArchiveLock.h"
#include "framework/Document.h"

class CVarnexDoc : public CDocument {
  public:
    /// The update hint after Undo or Redo: every view shows the archive again in place.
    static constexpr std::intptr_t HINT_HISTORY = -2;
    /// The update hint of the tree when its selection changed: the list shows SelectedFolder().
    static constexpr std::intptr_t HINT_FOLDER_SELECTED = -3;

    /// Maps Undo and Redo.
    CVarnexDoc();

    /// Empties the archive and forgets the selected folder.
    void DeleteContents() override;
    /// A new, empty "DOCP" archive; asks the frame to recount the status bar.
    bool OnNewDocument() override;
    /// Reads the archive at `path` in place of the one open; reports "Failed to open document."
    /// with the reason when it cannot, and then keeps the archive that was open.
    bool OnOpenDocument(const QString& path) override;
    /// Saves the archive to `path` with a progress window, holding the archive's lock; asks
    /// first when another program replaced the file, refuses when it changed the file the
    /// archive is read from. Reports "Failed to save document." with the reason.
    bool OnSaveDocument(const QString& path) override;
    /// The framework's, except right after a save that the user sent to another path instead.
    void SetPathName(const QString& path, bool addToRecent = true) override;

    /// True while the stored bytes of the archive's own file can be read. Otherwise says that
    /// another program changed it in place and offers to reload it, dropping this window's
    /// changes; reloads when asked to and returns false either way.
    bool CheckSourceReadable();
    /// CheckSourceReadable, asked once for each change in place found when the window becomes
    /// active, so that the question itself does not ask again as it closes.
    void NoticeChangeInPlace();

    /// Undoes (back) or redoes the archive's last step and shows the result; false when there
    /// was none.
    bool StepHistory(bool back);
    /// Counts the archives this document has held: it changes whenever another archive takes
    /// the place of the one open (New, Open, Reload), and with it every record pointer dies.
    [[nodiscard]] std::uint64_t ArchiveGeneration() const { return m_generation; }

    /// Save progress callback of Archive::Save, called on the save's worker; `job` is the save's
    /// CWorkerJob.
    static void OnSaveProgress(unsigned stage, const char* text, void* job);
    /// Whether the save's job was cancelled (the program is ending), asked by Archive::Save.
    static bool SaveStopped(void* job);

    varnex::Archive archive;

    /// Notes the tree's selection: `folder` (none: the root), or a level without a record.
    void SelectFolder(const varnex::FolderEntry* folder, bool implied);
    /// The selected folder's record: none for the root, for a level without a record and for a
    /// record removed since it was selected.
    [[nodiscard]] varnex::FolderEntry* SelectedFolder() const;
    /// True when the selected tree level has no folder record of its own.
    [[nodiscard]] bool SelectedIsImplied() const { return m_selectedImplied; }
    /// True while "[Root]" is selected.
    [[nodiscard]] bool SelectedIsRoot() const { return !m_selected && !m_selectedImplied; }
    /// The id of the selected record; the empty id for the root and for an implied level.
    [[nodiscard]] varnex::FolderId SelectedFolderId() const { return m_selected; }
    /// The selected folder as the engine takes it: none for the root, else a record; an implied
    /// level first becomes a record named `selectedPath` (the tree's selected path), and none
    /// comes back when that cannot be made.
    [[nodiscard]] varnex::FolderEntry* SelectedFolderRecord(const std::string& selectedPath);

  private:
    static void PostUpdateStatus();
    void MapHistoryCommands();
    static void UpdateHistoryCommand(CCmdUI* ui, const QString& verb, const std::string& name);
    /// Notes the archive file as it now is on disk, to notice another program's changes.
    void RememberDiskFile(const QString& path);
    /// True when `path` is the archive last read or saved and another program changed it since.
    [[nodiscard]] bool ChangedOnDisk(const QString& path) const;
    /// Asks about a changed archive: IDYES overwrites, IDNO saves elsewhere, IDCANCEL stops.
    [[nodiscard]] int AskBeforeOverwriting(const QString& path) const;
    /// Save As in place of the save that was asked for; true when the archive was saved.
    bool SaveElsewhere();
    /// Reads the archive at `path` on a worker behind a progress window; false as Archive::Open.
    bool ReadArchive(const QString& path);
    /// Takes the lock of the archive at `path`; while another program holds it, waits up to
    /// a few seconds on the job thread behind a progress window with Cancel. False when not
    /// taken; `cancelled` then says whether Cancel (or the program's end) stopped the wait.
    bool LockArchive(const QString& path, varnex::ArchiveLock& lock, bool* cancelled);
    /// Writes the archive while its lock is held.
    bool WriteArchive(const QString& path);

    /// Forgets what went with the archive that was open, after another took its place.
    void ForgetArchive();
    /// Says that the archive's file changed in place, after `lead` when given, and offers
    /// Reload or Cancel; reloads when asked to.
    void OfferReload(const QString& lead);

    QString m_diskPath;  // the archive file last read or saved; empty when none
    varnex::FileIdentity m_diskFile;
    QString m_savedElsewhere;           // the path a Save As took instead of the save asked for
    bool m_toldChangedInPlace = false;  // NoticeChangeInPlace has asked about the open archive
    std::uint64_t m_generation = 0;
    varnex::FolderId m_selected;     // the selected record; empty for the root or an implied level
    bool m_selectedImplied = false;  // the selected level has no record of its own
};
