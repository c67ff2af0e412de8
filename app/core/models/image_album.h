#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ImageAlbumItem
{
    QString name; // file name ("n")
    qint64 width = 0; // "w", pixels, 0 when not given
    qint64 height = 0; // "h"

    bool operator==(const ImageAlbumItem &) const = default;
};

// Several pictures sent as one message: {"v":1,"items":[{"n":…,"w":…,"h":…},…]}.
struct ImageAlbum
{
    static constexpr int MaxItems = 99;

    QList<ImageAlbumItem> items;

    // None unless the content is an object with an "items" list holding at
    // least one item with a file name; at most MaxItems are read.
    static std::optional<ImageAlbum> tryParse(const QString &content);
    // Writes the first MaxItems items, leaving out those without a file name.
    static QString encode(const QList<ImageAlbumItem> &items);
    // The local paths of an outgoing album, kept in the message's local path
    // as a JSON list.
    static QStringList localPathsOf(const std::optional<QString> &localPath);
};
