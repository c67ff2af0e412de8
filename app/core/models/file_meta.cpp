/*
 * Reads, writes and describes a file record. Plain text such as "a.pdf" becomes a record with that
 * name, no MD5 and length 0, for which humanSize returns an empty text.
 */
#include "app/core/models/file_meta.h"

#include "app/core/json/json.h"

FileMeta FileMeta::tryParse(const QString &content)
{
    FileMeta meta;
    if (content.isEmpty())
        return meta;
    const auto obj = qv::json::parseObject(content);
    if (!obj) {
        meta.fileName = content;
        return meta;
    }
    meta.fileName = qv::json::text(*obj, {"fileName"});
    meta.fileMd5 = qv::json::text(*obj, {"fileMd5"});
    meta.fileLength = qv::json::integer(*obj, {"fileLength"});
    meta.filePath = qv::json::optText(*obj, {"filePath"});
    return meta;
}

QString FileMeta::toJson() const
{
    Json obj = Json::object();
    obj["fileName"] = qv::json::utf8(fileName);
    obj["fileMd5"] = qv::json::utf8(fileMd5);
    obj["fileLength"] = fileLength;
    return qv::json::dumpText(obj);
}

QString FileMeta::humanSize() const
{
    if (fileLength <= 0)
        return {};
    if (fileLength < 1024)
        return QString::number(fileLength) + QStringLiteral(" B");
    // The unit is chosen before rounding: 1536 bytes give "1.5 KB", while 1048575 bytes, one short
    // of a megabyte, give "1024.0 KB".
    if (fileLength < 1048576)
        return QString::number(double(fileLength) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(fileLength) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}
