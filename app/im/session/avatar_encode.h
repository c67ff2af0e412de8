#pragma once

#include <QByteArray>
#include <QString>

// The file name under which a new avatar is uploaded: the uid, "_", the
// lower-case hexadecimal MD5 of the JPEG bytes and ".jpg".
namespace AvatarEncode {

QString fileName(const QString &uid, const QByteArray &jpeg);

} // namespace AvatarEncode
