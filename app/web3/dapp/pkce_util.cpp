/*
 * Turns system random bytes or a SHA-256 hash into unpadded base64url text.
 */
#include "app/web3/dapp/pkce_util.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    // bounded(256) excludes its limit, so each byte of the uninitialized buffer becomes 0 to 255.
    for (char &c : out)
        c = char(QRandomGenerator::system()->bounded(256));
    return out;
}

} // namespace

QString PkceUtil::base64UrlNoPad(const QByteArray &bytes)
{
    QByteArray text = bytes.toBase64(QByteArray::Base64UrlEncoding);
    // 32 bytes encode to 44 characters with one "=", cut to 43; without padding this is -1.
    const qsizetype pad = text.indexOf('=');
    if (pad >= 0)
        text.truncate(pad);
    return QString::fromLatin1(text);
}

QString PkceUtil::generateCodeVerifier()
{
    return base64UrlNoPad(randomBytes(32));
}

QString PkceUtil::randomState()
{
    return base64UrlNoPad(randomBytes(16));
}

QString PkceUtil::s256Challenge(const QString &verifier)
{
    return base64UrlNoPad(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}
