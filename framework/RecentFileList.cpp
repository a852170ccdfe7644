/*
 * Keeps a newest-first list of file paths and stores it in numbered settings entries. Add and
 * Remove change the list at once and log each change; WriteList replays that log on the stored
 * entries and adopts the result. ReadList replaces the list and drops changes not yet written.
 */
#include "framework/RecentFileList.h"

#include <QSettings>

CRecentFileList::CRecentFileList(int size, QString section, QString entryFormat)
    : m_size(size), m_section(std::move(section)), m_entryFormat(std::move(entryFormat)) {}

void CRecentFileList::Add(const QString& path) {
    if (path.isEmpty() || m_size <= 0) return;
    PutFirst(m_files, path);
    m_changes.push_back({true, path});
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= m_files.size()) return;
    // Logged by path, and before removeAt: the stored list may hold the file at another index.
    m_changes.push_back({false, m_files[index]});
    m_files.removeAt(index);
}

void CRecentFileList::PutFirst(QStringList& files, const QString& path) const {
    // A known path moves to the front instead of appearing twice: adding c to a, b, c gives c, a,
    // b.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > m_size) files.removeLast();
}

QStringList CRecentFileList::StoredFiles(QSettings& settings) const {
    QStringList files;
    settings.beginGroup(m_section);
    for (int i = 1; i <= m_size; ++i) {
        const QString path = settings.value(m_entryFormat.arg(i)).toString();
        // Empty and repeated entries are skipped, so later ones move up.
        if (!path.isEmpty() && !files.contains(path)) files << path;
    }
    settings.endGroup();
    return files;
}

void CRecentFileList::ReadList(QSettings& settings) {
    m_files = StoredFiles(settings);
    m_changes.clear();
}

void CRecentFileList::WriteList(QSettings& settings) {
    // Another editor may have written its list since this one read it: replaying this list's
    // own changes on the stored one keeps both.
    settings.sync();
    QStringList merged = StoredFiles(settings);
    for (const Change& change : m_changes) {
        if (change.added) {
            PutFirst(merged, change.path);
        } else {
            merged.removeAll(change.path);
        }
    }
    m_files = merged;
    m_changes.clear();
    settings.beginGroup(m_section);
    for (int i = 1; i <= m_size; ++i) {
        const QString key = m_entryFormat.arg(i);
        if (i <= m_files.size()) {
            settings.setValue(key, m_files[i - 1]);
        } else {
            // Clears what a longer list left behind: two files with a size of 4 remove entries 3
            // and 4.
            settings.remove(key);
        }
    }
    settings.endGroup();
}

QString CRecentFileList::GetMenuText(int index) const {
    QString shown = AbbreviateName(m_files.value(index));
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path goes in last, so a "%1" in a file name stays as it is.
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

QString CRecentFileList::AbbreviateName(const QString& path, int maxLength) {
    if (path.size() <= maxLength) return path;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString root = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QString ellipsis = QStringLiteral(".../");
    if (maxLength < root.size() + ellipsis.size() + name.size()) return name;
    // Drop leading directories until root, ellipsis and the rest fit; the name always does.
    QString rest = path.mid(root.size());
    // With maxLength 20, "/home/user/docs/a.txt" (21) becomes "/.../user/docs/a.txt"; the check
    // above guarantees an end, at the latest with the bare name.
    while (root.size() + ellipsis.size() + rest.size() > maxLength) {
        rest = rest.mid(rest.indexOf(QLatin1Char('/')) + 1);
    }
    return root + ellipsis + rest;
}
