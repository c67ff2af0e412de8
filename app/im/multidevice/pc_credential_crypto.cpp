/*
 * Makes the P-256 key pair for a companion sign-in and later opens the JSON credential sealed to
 * its public half. Opening is one chain in which each stage feeds the next: envelope fields are
 * decoded and size-checked, the private scalar and the sender's point become OpenSSL keys, their
 * ECDH secret goes through HKDF, and the resulting key opens the AES-GCM data. A failure at any
 * stage ends the chain with an empty result, without saying which stage it was. No state is kept
 * between calls, so the caller must hold on to the private key text until the envelope arrives.
 */
#include "app/im/multidevice/pc_credential_crypto.h"

#include <QByteArray>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>

#include <memory>

namespace {

// These deleters let unique_ptr own the OpenSSL objects, so the many early returns below release
// whatever was already created.
struct PkeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct CtxFree { void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); } };
// Wipes the number before freeing it, because the BIGNUMs held here are private scalars.
struct BnFree { void operator()(BIGNUM *p) const { BN_clear_free(p); } };
struct BldFree { void operator()(OSSL_PARAM_BLD *p) const { OSSL_PARAM_BLD_free(p); } };
struct ParamFree { void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); } };
struct CipherFree { void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); } };
struct KdfFree { void operator()(EVP_KDF *p) const { EVP_KDF_free(p); } };
struct KdfCtxFree { void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

constexpr char kCurve[] = "prime256v1";

// Strict standard base64; none for anything else.
std::optional<QByteArray> fromBase64(const QString &text)
{
    // Whitespace around the text is dropped first; a bad character inside it fails the decode.
    // Empty text decodes successfully to an empty array, so decrypt has to check sizes itself.
    const auto r = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

// An EC key on P-256 from parameters (a private scalar, or a public point).
Pkey keyFromData(const BIGNUM *priv, const QByteArray *point)
{
    // The builder keeps pointers to the pushed scalar and point rather than copies, so both must
    // stay alive until OSSL_PARAM_BLD_to_param has run.
    std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0))
        return nullptr;
    if (priv && !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv))
        return nullptr;
    if (point
        && !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point->constData(),
                                             size_t(point->size())))
        return nullptr;
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0)
        return nullptr;
    EVP_PKEY *key = nullptr;
    // decrypt passes exactly one of the two inputs. With a scalar the private part has to be
    // selected for import; the public half is not supplied, and the derivation does not need it.
    const int selection = priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
    if (EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) <= 0)
        return nullptr;
    // EVP_PKEY_fromdata allocated the key, and ownership passes to the returned pointer.
    return Pkey(key);
}

// The X coordinate of priv x peer (32 bytes).
std::optional<QByteArray> ecdh(EVP_PKEY *priv, EVP_PKEY *peer)
{
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, priv, nullptr));
    size_t len = 0;
    // The derive call with a null buffer only reports the size needed; the second call below
    // writes the secret and sets the real length.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer) <= 0
        || EVP_PKEY_derive(ctx.get(), nullptr, &len) <= 0)
        return std::nullopt;
    QByteArray secret(qsizetype(len), '\0');
    if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(secret.data()), &len) <= 0)
        return std::nullopt;
    secret.resize(qsizetype(len));
    // HKDF must see exactly 32 bytes, since a missing leading zero would yield a different key. A
    // 31-byte result, for example, gets one zero byte in front.
    if (secret.size() > 32)
        secret = secret.right(32);
    while (secret.size() < 32)
        secret.prepend('\0');
    return secret;
}

// Derives `length` bytes from `ikm`, bound to `info`. No salt parameter is passed, which HKDF
// treats as a salt of zeros; the sealing side must do the same.
std::optional<QByteArray> hkdfSha256(const QByteArray &ikm, const QByteArray &info, int length)
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return std::nullopt;
    char digest[] = "SHA256";
    // The parameters point into `digest`, `ikm` and `info` without copying, so these must outlive
    // the derive call. The casts only satisfy the constructor's signature: the inputs are read,
    // not written. A size of 0 for the digest name means its length is taken with strlen.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(ikm.constData()), size_t(ikm.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.constData()),
                                          size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, '\0');
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), size_t(length), params) <= 0)
        return std::nullopt;
    return out;
}

// Expects a 32-byte key and at least 16 bytes in `sealed`; decrypt ensures both. A 40-byte input
// splits into 24 bytes of ciphertext and the 16-byte tag.
std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &nonce, const QByteArray &sealed)
{
    constexpr int kTag = 16;
    const QByteArray ciphertext = sealed.left(sealed.size() - kTag);
    QByteArray tag = sealed.right(kTag);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded, because the nonce is read using the length already set.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
               != 1)
        return std::nullopt;
    QByteArray plain(ciphertext.size() + kTag, '\0');
    int len = 0;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len,
                          reinterpret_cast<const unsigned char *>(ciphertext.constData()), int(ciphertext.size()))
        != 1)
        return std::nullopt;
    int total = len;
    // Bytes in `plain` are unauthenticated until the final call has checked the tag, so the tag
    // must be set before it and nothing is returned earlier.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + total, &len) != 1)
        return std::nullopt; // the tag does not match
    total += len;
    // Cuts off the spare room: a 24-byte ciphertext had a 40-byte buffer and leaves 24 bytes.
    plain.resize(total);
    return plain;
}

} // namespace

std::optional<PcCredentialCrypto::KeyPair> PcCredentialCrypto::generateKeyPair()
{
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurve));
    if (!key)
        return std::nullopt;
    BIGNUM *rawPriv = nullptr;
    if (!EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &rawPriv))
        return std::nullopt;
    // The getter allocated this BIGNUM for the caller, so it is owned here from now on.
    std::unique_ptr<BIGNUM, BnFree> priv(rawPriv);
    QByteArray scalar(32, '\0');
    // Pads on the left to 32 bytes, so a scalar with leading zero bytes keeps its fixed width.
    if (BN_bn2binpad(priv.get(), reinterpret_cast<unsigned char *>(scalar.data()), 32) != 32)
        return std::nullopt;
    // Uncompressed point, whatever the key's default encoding.
    if (!EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "uncompressed"))
        return std::nullopt;
    // One format byte plus two 32-byte coordinates make 65; any other reported length is refused
    // below.
    QByteArray point(65, '\0');
    size_t len = 0;
    if (!EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                         reinterpret_cast<unsigned char *>(point.data()), size_t(point.size()), &len)
        || len != 65)
        return std::nullopt;
    KeyPair pair{QString::fromLatin1(scalar.toBase64()), QString::fromLatin1(point.toBase64())};
    // The raw scalar is overwritten once its base64 form is in the pair.
    scalar.fill('\0');
    return pair;
}

std::optional<Json> PcCredentialCrypto::decrypt(const QString &privateKeyBase64, const QString &envelopeText)
{
    const std::optional<Json> envelope = qv::json::parseObject(envelopeText);
    if (!envelope)
        return std::nullopt;
    const auto v = envelope->find("v");
    // Compared as a double, so 1 and 1.0 both pass while the text "1" does not.
    if (v == envelope->end() || !v->is_number() || v->get<double>() != 1.0)
        return std::nullopt;

    std::optional<QByteArray> scalar = fromBase64(privateKeyBase64);
    const std::optional<QByteArray> epk = fromBase64(qv::json::text(*envelope, {"epk"}));
    const std::optional<QByteArray> nonce = fromBase64(qv::json::text(*envelope, {"n"}));
    const std::optional<QByteArray> sealed = fromBase64(qv::json::text(*envelope, {"c"}));
    // GCM is used with a 12-byte nonce only. Exactly 16 sealed bytes pass as a tag with an empty
    // ciphertext; fewer could not hold the tag.
    if (!scalar || scalar->isEmpty() || !epk || epk->isEmpty() || !nonce || nonce->size() != 12 || !sealed
        || sealed->size() < 16)
        return std::nullopt;

    std::unique_ptr<BIGNUM, BnFree> priv(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(scalar->constData()), int(scalar->size()), nullptr));
    // The BIGNUM has its own copy by now. Wiping comes before the null check so that the failure
    // path is covered too, as with the shared secret and the key below.
    scalar->fill('\0');
    if (!priv)
        return std::nullopt;
    const Pkey own = keyFromData(priv.get(), nullptr);
    // A point that does not decode to one on the curve gives no key here.
    const Pkey peer = keyFromData(nullptr, &*epk);
    if (!own || !peer)
        return std::nullopt;
    std::optional<QByteArray> shared = ecdh(own.get(), peer.get());
    if (!shared)
        return std::nullopt;
    std::optional<QByteArray> key = hkdfSha256(*shared, QByteArray(kHkdfInfo), 32);
    shared->fill('\0');
    if (!key)
        return std::nullopt;
    std::optional<QByteArray> plain = aesGcmOpen(*key, *nonce, *sealed);
    key->fill('\0');
    if (!plain)
        return std::nullopt;
    std::optional<Json> object = qv::json::parse(*plain);
    plain->fill('\0');
    if (!object || !object->is_object())
        return std::nullopt;
    return object;
}
