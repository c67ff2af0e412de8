#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

// What pasting a picture yields: encoded bytes with a name "paste.<ext>", or a
// picture file with its own name and path.
struct ClipboardImagePayload
{
    QString fileName;
    std::optional<QByteArray> bytes;
    std::optional<QString> path;
};

class ClipboardImagePaste
{
public:
    // The system clipboard's picture (main thread).
    static std::optional<ClipboardImagePayload> read();
    // 1. Raw image data (the first "image/..." format with bytes), named
    //    "paste." + the extension its leading bytes show;
    // 2. else the first local file whose extension is a picture's
    //    (.jpg .jpeg .png .gif .webp .bmp .heic .heif);
    // 3. else none.
    static std::optional<ClipboardImagePayload> read(const QMimeData *mime);

    // "jpg", "png", "gif" or "webp" by signature; "png" when none matches.
    static QString extensionForBytes(const QByteArray &bytes);

    ClipboardImagePaste() = delete;
};
