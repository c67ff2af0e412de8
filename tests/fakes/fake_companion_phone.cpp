/*
 * Encrypts a JSON credential so that only the holder of the private key matching a given P-256
 * public key can read it, and returns the result as JSON text. The steps form one chain: the
 * peer's point becomes an OpenSSL key, a fresh key pair gives a shared secret with it, HKDF turns
 * that secret into an AES key, and AES-GCM seals the dumped JSON. No state is kept between calls,
 * so two seals of the same credential use different ephemeral keys and nonces. The receiver needs
 * the ephemeral point and the nonce to repeat the derivation, which is why both travel in the
 * envelope.
 */
#include "fakes/fake_companion_phone.h"

#include <QByteArray>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace {

struct PkeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct CtxFree { void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Imports an encoded curve point through OpenSSL's parameter interface; a point that OpenSSL
// refuses gives null, which seal() turns into an empty text.
Pkey publicKey(const QByteArray &point)
{
    char group[] = "prime256v1";
    // The parameters hold pointers rather than copies, so `group` and `point` must outlive the
    // import. Length 0 makes OpenSSL measure the group name itself.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<char *>(point.constData()),
                                          size_t(point.size())),
        OSSL_PARAM_construct_end(),
    };
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) <= 0)
        return nullptr;
    return Pkey(key);
}

} // namespace

QString FakeCompanionPhone::seal(const QString &publicKeyBase64, const Json &credential, const SealOptions &options)
{
    const Pkey desktop = publicKey(QByteArray::fromBase64(publicKeyBase64.toLatin1()));
    Pkey ephemeral(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "prime256v1"));
    if (!desktop || !ephemeral)
        return {};
    // The format has to be set before the point is read below, as it decides the encoding: 65
    // bytes uncompressed (prefix, x and y) or 33 compressed (prefix and x). The buffer fits the
    // larger one and is then cut to the reported length.
    EVP_PKEY_set_utf8_string_param(ephemeral.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                   options.compressedPoint ? "compressed" : "uncompressed");
    QByteArray epk(65, '\0');
    size_t epkLen = 0;
    EVP_PKEY_get_octet_string_param(ephemeral.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                    reinterpret_cast<unsigned char *>(epk.data()), size_t(epk.size()), &epkLen);
    epk.resize(qsizetype(epkLen));

    std::unique_ptr<EVP_PKEY_CTX, CtxFree> dh(EVP_PKEY_CTX_new_from_pkey(nullptr, ephemeral.get(), nullptr));
    QByteArray shared(32, '\0');
    size_t sharedLen = 32;
    if (!dh || EVP_PKEY_derive_init(dh.get()) <= 0 || EVP_PKEY_derive_set_peer(dh.get(), desktop.get()) <= 0
        || EVP_PKEY_derive(dh.get(), reinterpret_cast<unsigned char *>(shared.data()), &sharedLen) <= 0)
        return {};

    QByteArray key(32, '\0');
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> hkdf(EVP_PKEY_CTX_new_from_name(nullptr, "HKDF", nullptr));
    size_t keyLen = 32;
    // No salt is set, so both sides must agree on this info text byte for byte; any difference
    // gives another key and the tag check fails.
    const QByteArray info("quorvex-pc-cred-v1");
    if (!hkdf || EVP_PKEY_derive_init(hkdf.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(hkdf.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_key(hkdf.get(), reinterpret_cast<const unsigned char *>(shared.constData()), 32) <= 0
        || EVP_PKEY_CTX_add1_hkdf_info(hkdf.get(), reinterpret_cast<const unsigned char *>(info.constData()),
                                       int(info.size())) <= 0
        || EVP_PKEY_derive(hkdf.get(), reinterpret_cast<unsigned char *>(key.data()), &keyLen) <= 0)
        return {};

    QByteArray nonce(options.nonceLength, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), int(nonce.size()));
    const QByteArray plain = QByteArray::fromStdString(qv::json::dump(credential));
    QByteArray sealed(plain.size() + 16, '\0');
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    // The cipher is chosen first without key or nonce, because the nonce length must be set before
    // the nonce itself is read.
    EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr);
    EVP_EncryptInit_ex(c, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(nonce.constData()));
    EVP_EncryptUpdate(c, reinterpret_cast<unsigned char *>(sealed.data()), &len,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    total = len;
    EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char *>(sealed.data()) + total, &len);
    total += len;
    // The tag exists only after the final step, and is appended to the ciphertext: 100 bytes of
    // JSON become 116 bytes in "c".
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + total);
    EVP_CIPHER_CTX_free(c);
    sealed.resize(total + 16);

    Json envelope = Json::object();
    envelope["v"] = options.version;
    envelope["epk"] = epk.toBase64().toStdString();
    envelope["n"] = nonce.toBase64().toStdString();
    envelope["c"] = sealed.toBase64().toStdString();
    return qv::json::dumpText(envelope);
}
