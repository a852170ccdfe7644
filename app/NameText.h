#pragma once
// Archive names are Windows-1252 bytes; the editor shows and takes them as Qt text. These are
// the editor's one conversion in each direction.
#include <QString>

#include <string>
#include <string_view>

#include "archive/Codepage.h"

/// Writes the characters of `bytes` to `out`, which has room for bytes.size() characters.
inline void DecodeNameText(std::string_view bytes, QChar* out) {
    for (const char byte : bytes)
        *out++ = QChar(varnex::Cp1252CodePoint(static_cast<unsigned char>(byte)));
}

/// The text of an archive name.
[[nodiscard]] inline QString NameText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    DecodeNameText(bytes, text.data());
    return text;
}

/// The text of an archive name in quotes, double ones as messages show it unless told.
[[nodiscard]] inline QString QuotedNameText(std::string_view bytes, QChar quote = u'"') {
    return quote + NameText(bytes) + quote;
}

/// The archive bytes of a typed name; false when a character has no Windows-1252 form.
[[nodiscard]] inline bool NameBytes(const QString& text, std::string* bytes) {
    return varnex::Utf8ToCp1252(text.toStdString(), bytes);
}
