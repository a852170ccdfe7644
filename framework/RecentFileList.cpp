#include "framework/RecentFileList.h"

#include <QSettings>

CRecentFileList::CRecentFileList(int size, QString section, QString entryFormat)
    : m_size(size), m_section(std::move(section)), m_entryFormat(std::move(entryFormat)) {}

void CRecentFileList::Add(const QString& path) {
    if (path.isEmpty() || m_size <= 0) return;
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > m_size) m_files.removeLast();
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < m_files.size()) m_files.removeAt(index);
}

void CRecentFileList::ReadList(QSettings& settings) {
    m_files.clear();
    settings.beginGroup(m_section);
    for (int i = 1; i <= m_size; ++i) {
        const QString path = settings.value(m_entryFormat.arg(i)).toString();
        if (!path.isEmpty() && !m_files.contains(path)) m_files << path;
    }
    settings.endGroup();
}

void CRecentFileList::WriteList(QSettings& settings) const {
    settings.beginGroup(m_section);
    for (int i = 1; i <= m_size; ++i) {
        const QString key = m_entryFormat.arg(i);
        if (i <= m_files.size()) {
            settings.setValue(key, m_files[i - 1]);
        } else {
            settings.remove(key);
        }
    }
    settings.endGroup();
}

QString CRecentFileList::GetMenuText(int index) const {
    QString shown = AbbreviateName(m_files.value(index));
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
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
    while (root.size() + ellipsis.size() + rest.size() > maxLength) {
        rest = rest.mid(rest.indexOf(QLatin1Char('/')) + 1);
    }
    return root + ellipsis + rest;
}
