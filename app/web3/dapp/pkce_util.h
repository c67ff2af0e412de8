#pragma once

// PKCE of the OAuth grant (RFC 7636, method S256): the code verifier, the
// state and the challenge, all base64url without padding.

#include <QByteArray>
#include <QString>

namespace PkceUtil {

// Base64url of `bytes`, cut before the first "=".
QString base64UrlNoPad(const QByteArray &bytes);
// 32 random bytes from the system's secure generator: 43 characters.
QString generateCodeVerifier();
// 16 random bytes: 22 characters.
QString randomState();
// Base64url of SHA-256 over the verifier's UTF-8 bytes.
QString s256Challenge(const QString &verifier);

} // namespace PkceUtil
