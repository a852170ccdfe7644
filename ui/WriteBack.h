#pragma once
// Files of the archive opened in other programs, and taking their changes back: View and Open
// With write each file into a watched copy and start its program; when a copy changes, the
// user is asked whether to store it in the archive entry it came from.
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

class CMainFrame;
class CVarnexDoc;
class COpenedCopies;
struct CopyState;
struct OpenedCopy;

namespace varnex {
class FileEntry;
}  // namespace varnex

class CWriteBack : public QObject {
    Q_OBJECT
  public:
    /// Above this many files, View asks before opening each of them.
    static constexpr int ASK_ABOVE_FILES = 10;

    explicit CWriteBack(CMainFrame* frame);

    /// View: opens every selected file with its usual program (the one kept for its type, else
    /// the View program of the settings, else the desktop's).
    void ViewSelected();
    /// Open With: asks for a program for the focused file and opens the file with it.
    void OpenWith();
    /// Opens `file` with the command line `command` (empty: its usual program); false, with
    /// `error` saying why, when its copy cannot be written or the program not started.
    bool OpenFile(const varnex::FileEntry& file, const QString& command, QString* error);
    /// Asks about every copy that changed since it was last asked about, once per change.
    void CheckCopies();
    /// Before the window closes: names the copies whose changes were not taken back and offers
    /// to take them back; false when the user keeps the window open.
    bool ConfirmClose();
    /// The copies opened so far.
    [[nodiscard]] COpenedCopies& Copies() const { return *m_copies; }

  private:
    [[nodiscard]] CVarnexDoc* Doc() const;
    OpenedCopy* CopyOf(const varnex::FileEntry& file, QString* error);
    void AskAbout(OpenedCopy& copy, const CopyState& state);
    bool TakeBack(OpenedCopy& copy, varnex::FileEntry& file, const CopyState& state);
    bool AddBack(OpenedCopy& copy, const CopyState& state);
    [[nodiscard]] varnex::FileEntry* PresentEntry(const OpenedCopy& copy) const;

    CMainFrame* m_frame;
    COpenedCopies* m_copies;
    bool m_checking = false;  // a question is open: changes seen meanwhile wait for it
    bool m_recheck = false;
};
