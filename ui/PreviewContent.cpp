/*
 * Turns one file record into something the preview can show. Take copies where the record's data
 * lie and duplicates the handle, after which LoadPreview works from the request alone: it pumps
 * bytes through the entry stream up to a limit, tries them as a picture, then as text, and falls
 * back to raw bytes. The only state shared with the asking side is the atomic `latest`; it is
 * compared with the request's serial at each block, so a newer request ends the read early.
 */
#include "ui/PreviewContent.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

#include <algorithm>

#include "archive/Codepage.h"
#include "archive/EntryStream.h"

namespace {

// Expects lower case, as Qt lists its format names that way; PreviewRequest::Take lowers the
// extension.
bool IsImageExtension(const QByteArray& extension) {
    return !extension.isEmpty() && QImageReader::supportedImageFormats().contains(extension);
}

// A control character other than tab, line feed, page feed and carriage return marks bytes.
bool HasControlBytes(const QByteArray& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r') ||
               byte == 0x7F;
    });
}

// The length of `bytes` without a UTF-8 sequence that its end cuts off.
qsizetype WithoutCutSequence(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    // Looks back over at most four bytes, the longest UTF-8 sequence, for the last lead byte. For
    // 61 E2 82 it skips 82 and finds E2 at index 1, which needs three bytes; 1 + 3 > 3, so the
    // length returned is 1.
    for (qsizetype i = size - 1; i >= 0 && i >= size - 4; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return i + length > size ? i : size;
    }
    return size;
}

// Reads up to `limit` bytes of the file; false with `content` set when it ends the preview.
bool ReadFirstBytes(const PreviewRequest& request, const std::atomic<std::uint64_t>& latest,
                    std::uint32_t limit, QByteArray* bytes, PreviewContent* content) {
    const varnex::DataRef& entry = request.entry;
    bytes->reserve(limit);
    bool stale = false;
    bool enough = false;
    varnex::EntryStream stream;
    const varnex::EntryFault fault = stream.Pump(entry, [&](const uint8_t* data, size_t size) {
        // Relaxed order is enough: the serial is only compared, and no other data is read on the
        // strength of it.
        if (latest.load(std::memory_order_relaxed) != request.serial) {
            stale = true;
            return false;
        }
        // `bytes` never grows past `limit`, so the subtraction cannot wrap.
        const size_t take = std::min(size, size_t(limit) - size_t(bytes->size()));
        bytes->append(reinterpret_cast<const char*>(data), qsizetype(take));
        // Set only when the file goes on past the limit. When the limit is the whole size the pump
        // runs to its own end, so a fault it reports there still counts.
        enough = std::uint32_t(bytes->size()) == limit && limit < entry.originalSize;
        return !enough;
    });
    // Tested before the fault, so that whatever an abandoned pump returns is not shown as damage.
    if (stale) {
        content->kind = PreviewContent::Kind::Stale;
        return false;
    }
    if (fault != varnex::EntryFault::NONE && !enough) {
        content->kind = PreviewContent::Kind::Damaged;
        content->text = QString::fromStdString(stream.Detail());
        return false;
    }
    return true;
}

// The picture when the bytes hold one: found by their content, else by the file's extension
// (TGA has no signature, so only a file named so is read as one).
bool ReadImage(const QByteArray& bytes, const QByteArray& extension, PreviewContent* content) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty() || (format == "tga" && extension != "tga")) {
        if (!IsImageExtension(extension)) return false;
        format = extension;
    }
    // Decoding has to start at the first byte, wherever the probe left the buffer.
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    QImage image = reader.read();
    // `content` is untouched up to here, so after a failed decode the caller can go on to try
    // text.
    if (image.isNull()) return false;
    content->kind = PreviewContent::Kind::Image;
    content->format = format;
    content->image = std::move(image);
    return true;
}

}  // namespace

bool PreviewRequest::Take(const varnex::FileEntry& file) {
    const std::string_view name = file.Extension();
    extension = QByteArray(name.data(), qsizetype(name.size())).toLower();
    entry = file.Data();
    // Cleared at once so that no way out leaves the request pointing at the archive's own handle.
    entry.file = nullptr;
    data.reset();
    if (file.Data().file == nullptr) return true;
    data = std::make_unique<varnex::File>();
    if (!data->Duplicate(*file.Data().file)) {
        data.reset();
        return false;
    }
    entry.file = data.get();
    return true;
}

bool DecodePreviewText(const QByteArray& bytes, bool cut, QString* text, QString* encoding) {
    if (HasControlBytes(bytes)) return false;
    // Only the UTF-8 attempt drops the cut tail; in Windows-1252 each byte is a character by
    // itself, so the fallback below uses all of `bytes`.
    const QByteArray whole = cut ? bytes.left(WithoutCutSequence(bytes)) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(whole);
    if (!utf8.hasError()) {
        *text = std::move(decoded);
        *encoding = QStringLiteral("UTF-8");
        return true;
    }
    text->resize(bytes.size());
    QChar* out = text->data();
    for (const char byte : bytes) *out++ = QChar(varnex::Cp1252CodePoint(byte));
    *encoding = QStringLiteral("Windows-1252");
    return true;
}

PreviewContent LoadPreview(const PreviewRequest& request,
                           const std::atomic<std::uint64_t>& latest) {
    PreviewContent content;
    content.serial = request.serial;
    const varnex::DataRef& entry = request.entry;
    content.size = entry.originalSize;
    const QByteArray& extension = request.extension;
    // A 3 MiB file with an image extension is read whole, while a 3 MiB file with another
    // extension is read only up to 1 MiB.
    const bool imageName = IsImageExtension(extension) && entry.originalSize <= PREVIEW_IMAGE_LIMIT;
    const std::uint32_t limit =
        imageName ? entry.originalSize : std::min(entry.originalSize, PREVIEW_TEXT_LIMIT);
    QByteArray bytes;
    if (!ReadFirstBytes(request, latest, limit, &bytes, &content)) return content;
    const bool whole = std::uint32_t(bytes.size()) == entry.originalSize;
    // A file read whole is probed whatever its extension, so a small PNG with a foreign name still
    // shows as a picture.
    if ((imageName || whole) && ReadImage(bytes, extension, &content)) return content;
    // Only a file with an image extension that failed to decode can be this long. `cut` is worked
    // out after the truncation and so covers this case too.
    if (bytes.size() > qsizetype(PREVIEW_TEXT_LIMIT)) bytes.truncate(PREVIEW_TEXT_LIMIT);
    content.cut = std::uint32_t(bytes.size()) < entry.originalSize;
    if (DecodePreviewText(bytes, content.cut, &content.text, &content.encoding)) {
        content.kind = PreviewContent::Kind::Text;
        return content;
    }
    content.kind = PreviewContent::Kind::Bytes;
    content.bytes = std::move(bytes);
    return content;
}
