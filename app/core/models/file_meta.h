#pragma once

#include <QString>

#include <optional>

// The file record carried by file and short-video messages (and by file JSON
// inside text messages): {"fileName":…,"fileMd5":…,"fileLength":…}.
struct FileMeta
{
    QString fileName;
    QString fileMd5; // MD5 of the whole file, lower-case hex as the server gave it
    qint64 fileLength = 0; // bytes
    std::optional<QString> filePath;

    // Never fails: empty content gives an empty record; content that is not a
    // JSON object is taken as the file name itself.
    static FileMeta tryParse(const QString &content);

    // {"fileName":…,"fileMd5":…,"fileLength":n}; the local path is never written.
    QString toJson() const;

    // "", "<n> B", "<x.y> KB" or "<x.y> MB".
    QString humanSize() const;
};
