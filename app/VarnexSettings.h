#pragma once
// The editor's own settings, kept in the profile's "Settings" section: the compression level the
// import dialog starts with, whether deleting asks first, the program View runs, and whether the
// main window reopens as it was left; in "OpenWith" the program kept per file extension. Values
// read back out of range fall back to the defaults.
#include <QString>
#include <QStringList>

#include <map>

class CWinApp;

struct CVarnexSettings {
    /// The level the import dialog (and write-back) starts with, 0 (plain) to 9.
    int compressionLevel = kDefaultCompressionLevel;
    /// Deleting files or folders asks first.
    bool confirmDelete = true;
    /// The command line View runs (%f: the file); empty: the desktop's choice.
    QString viewCommand;
    /// The main window reopens with its size, position, panes and columns as they were left.
    bool restoreWindow = true;
    /// Open With's program kept per file extension (lower case, no dot).
    std::map<QString, QString> openWith;
    /// The command lines Open With ran, the newest first.
    QStringList recentCommands;

    /// Most command lines recentCommands keeps.
    static constexpr int kRecentCommands = 8;

    static constexpr int kDefaultCompressionLevel = 6;

    /// The settings `app`'s profile holds; the defaults where it holds none.
    [[nodiscard]] static CVarnexSettings Load(const CWinApp& app);
    /// The running application's settings; the defaults without one.
    [[nodiscard]] static CVarnexSettings Current();
    /// Writes every value to `app`'s profile; false when the store cannot be written.
    bool Save(CWinApp& app) const;

    friend bool operator==(const CVarnexSettings&, const CVarnexSettings&) = default;
};
