#include "ui/SizeText.h"

#include <array>

QLocale DisplayLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

QString CountText(std::uint64_t count) {
    return DisplayLocale().toString(qulonglong(count));
}

QString ByteCountText(std::uint64_t bytes) {
    return bytes == 1 ? QStringLiteral("1 byte") : CountText(bytes) + QStringLiteral(" bytes");
}

QString SizeText(std::uint64_t bytes) {
    if (bytes < 1024) return ByteCountText(bytes);
    static constexpr std::array<const char*, 3> kUnits = {"KB", "MB", "GB"};
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // Moves up once the rounded digit would read 1024.0 of a unit.
    while (value >= 1023.95 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    return DisplayLocale().toString(value, 'f', 1) + QLatin1Char(' ') +
           QLatin1StringView(kUnits[unit]);
}

QString WidestSizeText() {
    QString widest;
    for (const std::uint64_t bytes :
         {1023ULL, 1048575ULL - 52, 1073741823ULL - 53248, 0xffffffffULL}) {
        const QString text = SizeText(bytes);
        if (text.size() > widest.size()) widest = text;
    }
    return widest;
}
