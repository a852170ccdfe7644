/*
 * Turns counts and byte sizes into text, taking the digit grouping and the decimal sign from
 * DisplayLocale.
 */
#include "ui/SizeText.h"

#include "archive/SizeText.h"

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
    const varnex::ScaledSize size = varnex::ScaleSize(bytes);
    if (size.unit == nullptr) return ByteCountText(bytes);
    return DisplayLocale().toString(size.value, 'f', 1) + QLatin1Char(' ') +
           QLatin1StringView(size.unit);
}

QString WidestSizeText() {
    QString widest;
    // The first three are the last sizes before the next unit, where a number has most digits:
    // 1048575 still counts as KB and reads "1,024.0 KB" in English, one character shorter than
    // "1,023 bytes".
    for (const std::uint64_t bytes : {1023ULL, 1048575ULL, 1073741823ULL, 0xffffffffULL}) {
        const QString text = SizeText(bytes);
        if (text.size() > widest.size()) widest = text;
    }
    return widest;
}
