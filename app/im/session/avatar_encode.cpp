/*
 * Names avatars by content: the same uid and bytes give the same name.
 */
#include "app/im/session/avatar_encode.h"

#include <QCryptographicHash>

QString AvatarEncode::fileName(const QString &uid, const QByteArray &jpeg)
{
    const QByteArray md5 = QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toHex();
    return uid + QLatin1Char('_') + QString::fromLatin1(md5) + QStringLiteral(".jpg");
}
