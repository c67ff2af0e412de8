/*
 * Overwrites secrets in raw memory and in Qt containers, whose implicitly shared buffers need a
 * check first.
 */
#include "app/wallet/storage/keys/secure_bytes.h"

#include <openssl/crypto.h>

namespace qv::wallet {

void secureWipe(void *data, std::size_t size)
{
    if (data && size)
        OPENSSL_cleanse(data, size);
}

SecureBytes secureUtf8(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    SecureBytes out = secureCopy(bytesOf(utf8));
    wipe(utf8);
    return out;
}

void wipe(QByteArray &data)
{
    // This must come before data(), which would detach a shared array and leave the wipe to hit
    // only the fresh copy.
    if (!data.isEmpty() && !data.isDetached())
        return; // shared with another owner: not ours to overwrite
    if (!data.isEmpty())
        secureWipe(data.data(), static_cast<std::size_t>(data.size()));
    data.clear();
}

void wipe(QString &text)
{
    if (!text.isEmpty() && text.isDetached())
        secureWipe(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace qv::wallet
