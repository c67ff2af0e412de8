/*
 * Judges a file by its name alone; its contents are not read. extensionOf takes the tail of the
 * name, and canOpenDirectly runs that tail through MediaCache::safeExtension and looks it up in a
 * fixed set. A name that fails any step gives false, so an unknown type counts as not openable.
 */
#include "app/media/file_open_rules.h"

#include "app/media/media_cache.h"

#include <QSet>

namespace FileOpenRules {

namespace {

// Types whose default handlers only show content.
const QSet<QString> &directTypes()
{
    static const QSet<QString> types = {
        // documents
        QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("rtf"),
        QStringLiteral("csv"), QStringLiteral("epub"), QStringLiteral("doc"), QStringLiteral("docx"),
        QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ppt"), QStringLiteral("pptx"),
        QStringLiteral("odt"), QStringLiteral("ods"), QStringLiteral("odp"),
        // pictures (no SVG: it can carry script)
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("tif"),
        QStringLiteral("tiff"),
        // audio
        QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("flac"),
        QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("amr"), QStringLiteral("opus"),
        // video
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"), QStringLiteral("webm"),
        QStringLiteral("avi"), QStringLiteral("m4v"),
    };
    return types;
}

} // namespace

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // With no dot, or with the dot last as in "notes.", there is no tail to judge.
    if (dot < 0 || dot == fileName.size() - 1)
        return {};
    const QString ext = fileName.mid(dot + 1).toLower();
    if (ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('\\')))
        return {};
    return ext;
}

bool canOpenDirectly(const QString &fileName)
{
    const QString raw = extensionOf(fileName);
    const QString ext = MediaCache::safeExtension(raw);
    // The comparison with raw rejects a tail that lost characters: "pd-f" reduces to "pdf", which
    // is in the set, but differs from what the name really ends in. "Report.PDF" passes, since
    // both sides are "pdf" after lower-casing.
    return !ext.isEmpty() && ext == raw && directTypes().contains(ext);
}

} // namespace FileOpenRules
