#pragma once
// Counts and sizes as the editor's windows show them, in the user's locale: "1,000,000",
// "512 bytes", "61.4 MB", and the exact "1,234,567 bytes" for tooltips and Properties.
#include <QLocale>
#include <QString>

#include <cstdint>

/// The user's locale; the "C" locale, which groups no digits, reads as English.
[[nodiscard]] QLocale DisplayLocale();
/// A count with every three digits grouped: "999", "1,000", "1,000,000".
[[nodiscard]] QString CountText(std::uint64_t count);
/// The exact count with the word "bytes" ("1 byte" for one): "1,234,567 bytes".
[[nodiscard]] QString ByteCountText(std::uint64_t bytes);
/// A size as people read it: exact bytes below 1 KiB, else KB, MB or GB (of 1024, the unit
/// chosen by the exact count) with one decimal: "1,023 bytes", "1.0 KB", "61.4 MB".
[[nodiscard]] QString SizeText(std::uint64_t bytes);
/// The widest text SizeText gives for a 32-bit size, to size columns by.
[[nodiscard]] QString WidestSizeText();
