#pragma once
// What the preview pane shows of one file, worked out away from the window's thread: the file's
// first bytes (or all of an image's) are read through the entry stream from a handle of the
// preview's own and classified as text, image or bytes.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "archive/Entries.h"
#include "archive/File.h"

/// Text and byte previews show at most this many bytes of a file.
inline constexpr std::uint32_t PREVIEW_TEXT_LIMIT = 1u << 20;
/// Images up to this size are read whole to be shown; larger ones are shown as bytes.
inline constexpr std::uint32_t PREVIEW_IMAGE_LIMIT = 64u << 20;

/// One file to preview, copied on the window's thread so that the worker never touches the
/// archive: where the record's data lie, pointing at a handle the request owns, and its extension.
struct PreviewRequest {
    /// Copies what the preview needs of `file` and opens a handle of its own on the file its data
    /// lie in; false when the record has data but no handle could be made.
    [[nodiscard]] bool Take(const varnex::FileEntry& file);

    std::uint64_t serial = 0;  ///< the pane's count of requests; a newer one makes this stale
    varnex::DataRef entry{};
    QByteArray extension;  ///< the file's extension in lower case
    std::unique_ptr<varnex::File> data;
};

struct PreviewContent {
    enum class Kind { Text, Image, Bytes, Damaged, Stale };
    Kind kind = Kind::Stale;
    std::uint64_t serial = 0;
    QString text;            ///< Text: the contents; Damaged: why the file cannot be read
    QString encoding;        ///< Text: "UTF-8" or "Windows-1252"
    QImage image;            ///< Image: the picture
    QByteArray format;       ///< Image: the format's name ("png", "jpeg", ...)
    QByteArray bytes;        ///< Bytes: the bytes shown
    std::uint32_t size = 0;  ///< the file's whole size
    bool cut = false;        ///< only the first PREVIEW_TEXT_LIMIT bytes are shown
};

/// Reads and classifies the request's file; gives up with Kind::Stale as soon as `latest` no
/// longer holds the request's serial. Safe on any thread.
[[nodiscard]] PreviewContent LoadPreview(const PreviewRequest& request,
                                         const std::atomic<std::uint64_t>& latest);

/// The bytes as text when they read as text: UTF-8 when valid, else Windows-1252 when they hold
/// no control characters but tab, line and page breaks; false for anything else. A sequence
/// cut off at the end by `cut` does not count against UTF-8.
[[nodiscard]] bool DecodePreviewText(const QByteArray& bytes, bool cut, QString* text,
                                     QString* encoding);
