#pragma once
// Exact byte counts as the editor's windows spell them out: "1,234,567 bytes".
#include <QLocale>
#include <QString>

#include <cstdint>

/// The count with thousands separators and the word "bytes" ("1 byte" for one).
[[nodiscard]] inline QString ByteCountText(std::uint64_t bytes) {
    const QString number = QLocale(QLocale::English).toString(qulonglong(bytes));
    return bytes == 1 ? QStringLiteral("1 byte") : number + QStringLiteral(" bytes");
}
