#pragma once
// The editor's own settings, kept in the profile's "Settings" section: the compression level the
// import dialog starts with, whether deleting asks first, the program View runs, and whether the
// main window reopens as it was left. Values read back out of range fall back to the defaults.
#include <QString>

class CWinApp;

struct CVarnexSettings {
    /// The level the import dialog (and write-back) starts with, 0 (plain) to 9.
    int compressionLevel = kDefaultCompressionLevel;
    /// Deleting files or folders asks first.
    bool confirmDelete = false;
    /// The command line View runs (%f: the file); empty: the desktop's choice.
    QString viewCommand;
    /// The main window reopens with its size, position, panes and columns as they were left.
    bool restoreWindow = true;

    static constexpr int kDefaultCompressionLevel = 6;

    /// The settings `app`'s profile holds; the defaults where it holds none.
    [[nodiscard]] static CVarnexSettings Load(const CWinApp& app);
    /// The running application's settings; the defaults without one.
    [[nodiscard]] static CVarnexSettings Current();
    /// Writes every value to `app`'s profile; false when the store cannot be written.
    bool Save(CWinApp& app) const;

    friend bool operator==(const CVarnexSettings&, const CVarnexSettings&) = default;
};
