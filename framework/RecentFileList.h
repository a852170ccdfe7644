// The recent-file list: most recent first, at most `size` entries, stored in the settings group
// "Recent File List" under "File1".."FileN". Shown in the File menu as "&1 name" with the path
// shortened towards 30 characters (the file's own name always whole).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QSettings;

class CRecentFileList {
  public:
    explicit CRecentFileList(int size, QString section = QStringLiteral("Recent File List"),
                             QString entryFormat = QStringLiteral("File%1"));

    /// Puts `path` at the head (moving it up when already listed; drops the oldest when full).
    void Add(const QString& path);
    /// Removes entry `index` (0 is the most recent); out-of-range indices are ignored.
    void Remove(int index);
    /// Entry `index`, or an empty text.
    [[nodiscard]] QString operator[](int index) const { return m_files.value(index); }
    /// Number of entries held.
    [[nodiscard]] int GetCount() const { return static_cast<int>(m_files.size()); }
    /// Maximum number of entries.
    [[nodiscard]] int GetSize() const { return m_size; }
    /// All entries, most recent first.
    [[nodiscard]] const QStringList& Files() const { return m_files; }

    /// Loads the list from `settings` (missing and empty entries are skipped).
    void ReadList(QSettings& settings);
    /// Writes the list to `settings`, removing unused keys. What another program (a second
    /// editor) wrote there since ReadList is kept: this list's additions and removals since then
    /// are made on the stored list, which this list then holds.
    void WriteList(QSettings& settings);

    /// The menu text of entry `index`: "&<n> " and the shortened path, "&" doubled.
    [[nodiscard]] QString GetMenuText(int index) const;

    /// `path` shortened towards `maxLength` characters: "/first/.../last/dirs/name";
    /// the file name alone when even that does not fit; the name is never cut.
    [[nodiscard]] static QString AbbreviateName(const QString& path, int maxLength = 30);

  private:
    struct Change {
        bool added;  ///< Add, else Remove
        QString path;
    };

    /// The list stored in `settings`.
    [[nodiscard]] QStringList StoredFiles(QSettings& settings) const;
    /// Puts `path` at the head of `files`, keeping at most m_size entries.
    void PutFirst(QStringList& files, const QString& path) const;

    int m_size;
    QString m_section;
    QString m_entryFormat;
    QStringList m_files;
    std::vector<Change> m_changes;  ///< since the list was last read or written
};
