#include "ui/SizeText.h"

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
    // The unit is chosen by the exact count, then the number rounded, as varnex-cli --human does
    // (QLocale::formattedDataSize would spell the first unit "kB").
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    int unit = 0;
    double value = double(bytes) / 1024;
    while (unit < 3 && (bytes >> (10 * (unit + 2))) != 0) {
        ++unit;
        value /= 1024;
    }
    return DisplayLocale().toString(value, 'f', 1) + QLatin1Char(' ') +
           QLatin1StringView(kUnits[unit]);
}

QString WidestSizeText() {
    QString widest;
    for (const std::uint64_t bytes : {1023ULL, 1048575ULL, 1073741823ULL, 0xffffffffULL}) {
        const QString text = SizeText(bytes);
        if (text.size() > widest.size()) widest = text;
    }
    return widest;
}
