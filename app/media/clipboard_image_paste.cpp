/*
 * Finds a picture in clipboard data and returns it either as encoded bytes or as the path of a
 * local file, never both. Raw image data is tried before file links, and the first usable entry
 * wins. The bytes are passed on as they are, without decoding them.
 */
#include "app/media/clipboard_image_paste.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

QString ClipboardImagePaste::extensionForBytes(const QByteArray &b)
{
    // char may be signed, in which case 0xFF would read as -1 and never equal the constants; the
    // cast prevents that. at() needs a valid index, so each test checks the size first.
    const auto at = [&b](int i) { return quint8(b.at(i)); };
    if (b.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF)
        return QStringLiteral("jpg");
    if (b.size() >= 8 && at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E && at(3) == 0x47)
        return QStringLiteral("png");
    if (b.size() >= 6 && b.startsWith("GIF"))
        return QStringLiteral("gif");
    // RIFF is a container for other formats too, so the tag at bytes 8 to 11 must also match.
    if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return QStringLiteral("png");
}

std::optional<ClipboardImagePayload> ClipboardImagePaste::read()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? read(clipboard->mimeData()) : std::nullopt;
}

std::optional<ClipboardImagePayload> ClipboardImagePaste::read(const QMimeData *mime)
{
    if (!mime)
        return std::nullopt;
    // Formats are tried in the order the source offers them, and one that delivers no bytes is
    // passed over for the next.
    for (const QString &format : mime->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QByteArray bytes = mime->data(format);
        // The extension follows the bytes and not the declared format: JPEG data offered as
        // "image/png" is named "paste.jpg".
        if (!bytes.isEmpty())
            return ClipboardImagePayload{QStringLiteral("paste.") + extensionForBytes(bytes), bytes, std::nullopt};
    }
    static const QStringList kPictureExtensions{".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic", ".heif"};
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Lower-cased so that "Photo.JPG" matches. Only the name is examined; the file is not
        // opened here.
        const QString suffix = info.suffix().toLower();
        if (!suffix.isEmpty() && kPictureExtensions.contains(QLatin1Char('.') + suffix))
            return ClipboardImagePayload{info.fileName(), std::nullopt, path};
    }
    return std::nullopt;
}
