// Signing: Keccak-256, recoverable secp256k1 signatures, EIP-191 personal
// messages, RLP, legacy EIP-155 and EIP-1559 transactions, ERC-20 call data,
// and the Ed25519 device-login signature.

#include "app/wallet/services/chain/erc20_abi.h"
#include "app/wallet/services/chain/evm_signer.h"
#include "app/wallet/services/chain/evm_transaction.h"
#include "app/wallet/services/chain/rlp.h"
#include "app/wallet/services/network/device_login_signer.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_signing {

using namespace qv::wallet;

namespace {

// The private key of the EIP-155 example.
const char *const kKey46 = "4646464646464646464646464646464646464646464646464646464646464646";

// Malformed hex gives empty bytes instead of stopping the test, so literals passed here need an
// even number of valid digits.
Bytes fromHex(const QString &text)
{
    return hex::decode(text).value_or(Bytes{});
}

// Unwraps without a check because the literal is a fixed 32-byte key; the helper builds a new key
// object on each call.
CorePrivateKey key46()
{
    return CorePrivateKey::fromHex(kKey46).value();
}

// Goes from private key to public key to 20-byte address to checksummed text. The result is
// mixed-case text, so it can be compared directly with what recoverAddress returns.
QString addressOf(const CorePrivateKey &key)
{
    return toChecksumAddress(ethAddressOf(key.publicKey().value()).value());
}

// Twenty bytes of 0x35, the recipient of the EIP-155 example. The same bytes appear as 3535... in
// the expected payloads below, so changing the address means changing those literals too.
Address20 address35()
{
    return *parseEthAddress(QStringLiteral("0x3535353535353535353535353535353535353535"));
}

// Half the secp256k1 group order: a low-s signature has s <= n/2.
bool isLowS(ByteView s)
{
    // Both sides are big-endian, so comparing byte by byte equals comparing the numbers, provided
    // that s is exactly 32 bytes long.
    const auto half = hex::decode(std::string_view("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0"));
    // Negating "half < s" gives s <= half, so a value equal to half the order still counts as low.
    return !std::lexicographical_compare(half->begin(), half->end(), s.begin(), s.end());
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot named with the suffix _data only
// fills the table for the slot of the same name, which then runs once per row. The two names must
// stay paired. Q_OBJECT inside a .cpp file is the reason for the moc include at the end.
class TestSigning : public QObject
{
    Q_OBJECT

private slots:
    void keccak();
    void rlpEncoding_data();
    void rlpEncoding();
    void digestSignatures();
    void damagedSignatures_data();
    void damagedSignatures();
    void personalMessage();
    void eip155Example();
    void eip1559Transaction();
    void transactionMisuse();
    void erc20Selectors_data();
    void erc20Selectors();
    void erc20CallData();
    void erc20Outputs();
    void ed25519Rfc8032();
    void deviceLoginSeedSetting();
};

// Empty input leaves nothing but padding to be hashed, so this one digest is enough to tell the
// two padding variants apart.
void TestSigning::keccak()
{
    // Keccak-256 with the original padding (not SHA3-256, which gives a7ffc6f8...).
    QCOMPARE(hex::encode(keccak256({})),
             QStringLiteral("c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"));
}

void TestSigning::rlpEncoding_data()
{
    // Examples of the RLP section of the Ethereum yellow paper / ethereum.org RLP page.
    QTest::addColumn<QString>("encoded");
    // The encoding is done here, while the table is being filled; the test slot only compares two
    // finished hex strings.
    QTest::addColumn<QString>("expected");
    // A string_view made from a C string ends at the first NUL, so a zero byte cannot pass through
    // this helper. The row for 0x00 builds its Bytes directly for that reason.
    auto b = [](const char *t) { return rlp::encodeBytes(bytesOf(std::string_view(t))); };
    auto h = [](const Bytes &bytes) { return hex::encode(bytes); };
    QTest::newRow("dog") << h(b("dog")) << "83646f67";
    // Each word takes 4 bytes (0x83, that is 0x80 + 3, and three letters), so the list holds 8
    // bytes and its prefix is 0xc0 + 8 = 0xc8.
    QTest::newRow("cat dog") << h(rlp::encodeList({b("cat"), b("dog")})) << "c88363617483646f67";
    QTest::newRow("empty string") << h(b("")) << "80";
    QTest::newRow("empty list") << h(rlp::encodeList({})) << "c0";
    // Integers are written without leading zero bytes, so zero has no bytes left and becomes the
    // empty string 0x80.
    QTest::newRow("0") << h(*rlp::encodeUint(0)) << "80";
    // As data, a single byte below 0x80 is its own encoding. This differs from the integer 0 in
    // the row above, and mixing up the two would change transaction hashes.
    QTest::newRow("single byte 0x00") << h(rlp::encodeBytes(Bytes{0})) << "00";
    QTest::newRow("15") << h(*rlp::encodeUint(15)) << "0f";
    // 1024 is 0x0400, two bytes, hence the prefix 0x82; the trailing zero byte is significant and
    // stays.
    QTest::newRow("1024") << h(*rlp::encodeUint(1024)) << "820400";
    // The three items encode to c0, c1c0 and c3c0c1c0. These are 1 + 2 + 4 = 7 bytes, which gives
    // the outer prefix c7.
    QTest::newRow("set of three") << h(rlp::encodeList({rlp::encodeList({}), rlp::encodeList({rlp::encodeList({})}),
                                                        rlp::encodeList({rlp::encodeList({}), rlp::encodeList({rlp::encodeList({})})})}))
                                  << "c7c0c1c0c3c0c1c0";
    // 56 bytes is the first length that no longer fits the short form, which ends at 55. The
    // prefix becomes b8 (0xb7 plus one length byte) followed by 0x38 = 56.
    QTest::newRow("56 bytes") << h(b("Lorem ipsum dolor sit amet, consectetur adipisicing elit"))
                              << "b8384c6f72656d20697073756d20646f6c6f722073697420616d65742c20636f6e7365637465747572206164697069736963696e6720656c6974";
}

void TestSigning::rlpEncoding()
{
    QFETCH(QString, encoded);
    QFETCH(QString, expected);
    QCOMPARE(encoded, expected);
    // RLP has no form for negative numbers, so encodeUint must return nothing. The check does not
    // depend on the row and simply repeats with each one.
    QVERIFY(!rlp::encodeUint(-1));
}

void TestSigning::digestSignatures()
{
    const CorePrivateKey key = key46();
    const Hash32 digest = keccak256(bytesOf(std::string_view("digest")));

    // Exactly 32 bytes are signed, never hashed again.
    QVERIFY(!signDigest(key, ByteView(digest).first(31)).ok());
    // One byte too long is refused just like one byte too short; the input is neither cut nor
    // padded.
    QVERIFY(!signDigest(key, Bytes(33, 1)).ok());

    const auto sig = signDigest(key, digest);
    QVERIFY2(sig.ok(), qPrintable(sig.error()));
    // The 65 bytes are r in 0..31, s in 32..63 and v at 64, with v written as 27 or 28 rather than
    // 0 or 1.
    QVERIFY(sig.value()[64] == 27 || sig.value()[64] == 28);
    QVERIFY(isLowS(ByteView(sig.value()).subspan(32, 32)));
    // RFC 6979: the same key and digest give the same signature.
    QCOMPARE(signDigest(key, digest).value(), sig.value());
    // Recovery gets only the digest and the signature, so a match proves that r, s and v fit
    // together, v included.
    QCOMPARE(recoverAddress(digest, sig.value()).value(), addressOf(key));
    QCOMPARE(addressOf(key), QStringLiteral("0x9d8A62f656a8d1615C1294fd71e9CFb3E4855A4F"));
}

// The numbers select the cases of the switch in damagedSignatures. A row without a matching case
// would leave the signature intact and fail the final check.
void TestSigning::damagedSignatures_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("r bit flipped") << 0;
    QTest::newRow("s bit flipped") << 1;
    QTest::newRow("high s") << 2;
    QTest::newRow("v out of range") << 3;
    QTest::newRow("r zero") << 4;
    QTest::newRow("digest changed") << 5;
}

void TestSigning::damagedSignatures()
{
    QFETCH(int, damage);
    const CorePrivateKey key = key46();
    Hash32 digest = keccak256(bytesOf(std::string_view("digest")));
    Signature65 sig = signDigest(key, digest).value();
    switch (damage) {
    // Index 5 lies within r, and index 40 in the next case is byte 8 of s.
    case 0: sig[5] ^= 0x10; break;
    case 1: sig[40] ^= 0x01; break;
    case 2: {
        // s' = n - s: the same signature in its high-s form (refused, as in EIP-2).
        BigInt n("0xfffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
        BigInt s;
        // Reads s as a big-endian number in 8-bit units, most significant byte first.
        import_bits(s, sig.begin() + 32, sig.begin() + 64, 8, true);
        const Bytes high = rlp::uintBytes(n - s);
        // uintBytes may return fewer than 32 bytes, so the field is cleared first and the new
        // value is copied right-aligned. Without this, old bytes of s could remain in front of it.
        std::fill(sig.begin() + 32, sig.begin() + 64, 0);
        std::copy(high.begin(), high.end(), sig.begin() + 64 - static_cast<std::ptrdiff_t>(high.size()));
        // Negating s flips the parity of the recovered point, so v has to change with it. The pair
        // then fits the same key mathematically, and only the low-s rule can refuse it; with the
        // old v this case would pass merely by recovering another address.
        sig[64] = static_cast<unsigned char>(sig[64] == 27 ? 28 : 27);
        break;
    }
    // 29 is just past the two values of v that signDigest produces.
    case 3: sig[64] = 29; break;
    // ECDSA does not allow r = 0, so no public key can be recovered from it.
    case 4: std::fill(sig.begin(), sig.begin() + 32, 0); break;
    case 5: digest[0] ^= 0x01; break;
    }
    const auto recovered = recoverAddress(digest, sig);
    // Recovery from damaged input may still succeed, since many r, s and digest combinations
    // belong to some key. The test therefore accepts either an error or an address other than the
    // signer's.
    QVERIFY(!recovered.ok() || recovered.value() != addressOf(key));
}

// The prefixed text is assembled by hand so that the hash helper is not checked against itself.
// The literals are split after \x19 because the E that follows is a hex digit and would be read as
// part of the escape.
void TestSigning::personalMessage()
{
    // EIP-191 version 0x45: "abc" is signed as Keccak-256("\x19Ethereum Signed Message:\n3abc").
    const QByteArray prefixed = QByteArray("\x19" "Ethereum Signed Message:\n3abc");
    QCOMPARE(personalMessageHash(bytesOf(std::string_view("abc"))), keccak256(bytesOf(prefixed)));
    // The length goes into the prefix as decimal text, so 1234 bytes add four characters. The
    // short message alone could not tell a decimal number from a single digit.
    const QByteArray long_(1234, 'x');
    QCOMPARE(personalMessageHash(bytesOf(long_)),
             keccak256(bytesOf(QByteArray("\x19" "Ethereum Signed Message:\n1234") + long_)));

    const CorePrivateKey key = key46();
    const auto sig = signPersonalMessage(key, bytesOf(std::string_view("abc")));
    QVERIFY(sig.ok());
    QVERIFY(sig.value()[64] == 27 || sig.value()[64] == 28);
    // Recovers from the hand-built digest, so signing the bare message without its prefix would
    // fail here.
    QCOMPARE(recoverAddress(keccak256(bytesOf(prefixed)), sig.value()).value(), addressOf(key));
}

void TestSigning::eip155Example()
{
    // The example of https://eips.ethereum.org/EIPS/eip-155: nonce 9, gas price 20 gwei,
    // gas 21000, to 0x3535..., 1 ether, chain id 1, key 0x4646...
    EvmTransaction tx;
    // Legacy mode is priced by gasPrice alone; the two EIP-1559 fee fields stay unset.
    tx.mode = FeeMode::legacy;
    tx.chainId = 1;
    tx.nonce = 9;
    tx.gasPrice = BigInt(20000000000ULL);
    tx.gasLimit = 21000;
    tx.to = address35();
    tx.value = BigInt("1000000000000000000");

    // The fields take 1 + 6 + 3 + 21 + 9 + 1 = 41 bytes, and the EIP-155 tail 01 80 80 (chain id,
    // zero, zero) adds 3. That makes 44, so the list prefix is 0xc0 + 44 = 0xec.
    QCOMPARE(hex::encode(signingPayload(tx).value()),
             QStringLiteral("ec098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a764000080018080"));
    QCOMPARE(hex::encode(signingHash(tx).value()),
             QStringLiteral("daf5a779ae972f972197303d7b574746c7ef83eadac0f2791ad23db92e4c8e53"));
    const auto signedTx = signTransaction(tx, key46());
    QVERIFY2(signedTx.ok(), qPrintable(signedTx.error()));
    // The tail is replaced by v, r and s. Here v = 0x25 = 37, which is chain id 1 * 2 + 35 +
    // parity 0. The content grows to 41 + 1 + 33 + 33 = 108 bytes, so the prefix takes the long
    // form f8 6c.
    QCOMPARE(signedTx->rawHex(),
             QStringLiteral("0xf86c098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a76400008025a0"
                            "28ef61340bd939bc2195fe537567866003e1a15d3c71ff63e1590620aa636276a0"
                            "67cbe9d8997f761aecb703304b3800ccf555c9f3dc64214b297fb1966a3b6d83"));
    // The transaction hash covers the signed bytes, unlike signingHash, which covers the payload
    // without the signature.
    QCOMPARE(signedTx->hash, keccak256(signedTx->raw));
}

void TestSigning::eip1559Transaction()
{
    // A type-2 transfer with the worked fee figures: tip 1 gwei, max fee 19.8 gwei, gas limit 37,800.
    EvmTransaction tx;
    // In this mode the price comes from the tip and the maximum fee, and gasPrice is left unset.
    tx.mode = FeeMode::eip1559;
    tx.chainId = 1;
    tx.nonce = 0;
    tx.maxPriorityFeePerGas = BigInt(1000000000);
    tx.maxFeePerGas = BigInt(19800000000ULL);
    tx.gasLimit = 37800;
    tx.to = address35();
    tx.value = BigInt("1000000000000000000");

    // 0x02 || rlp([chainId, nonce, tip, maxFee, gas, to, value, data, accessList]) (EIP-1559),
    // written out from the RLP rules.
    const auto payload = signingPayload(tx);
    QVERIFY(payload.ok());
    // After the type byte 02 the fields take 48 bytes, giving the prefix 0xc0 + 48 = 0xf0. Nonce 0
    // appears as 80, and the final 80 and c0 are the empty data and the empty access list.
    QCOMPARE(hex::encode(payload.value()),
             QStringLiteral("02f00180843b9aca0085049c2c06008293a8943535353535353535353535353535353535353535880de0b6b3a764000080c0"));

    const CorePrivateKey key = key46();
    const auto signedTx = signTransaction(tx, key);
    QVERIFY(signedTx.ok());
    const Bytes &raw = signedTx->raw;
    QCOMPARE(raw.front(), 0x02);
    QCOMPARE(signedTx->hash, keccak256(raw));
    // The signed list repeats the fields, then y parity (0/1), r and s; recover the sender.
    const Bytes body(payload->begin() + 2, payload->end()); // unsigned fields without the list prefix
    // The unsigned fields must appear unchanged inside the signed bytes; only the list prefix
    // before them differs.
    QVERIFY(std::search(raw.begin(), raw.end(), body.begin(), body.end()) != raw.end());
    // The signed list holds 48 + 1 + 33 + 33 = 115 bytes, more than 55, so its prefix takes two
    // bytes (f8 73) where the unsigned one took one. The signature therefore starts at 1 + 2 + 48
    // = 51.
    const std::size_t sigStart = 1 + 2 + body.size(); // type, list prefix (f8 xx), fields
    const unsigned char parity = raw[sigStart];
    // Parity is an RLP integer, so 0 is written as 80 and 1 as 01.
    QVERIFY(parity == 0x80 || parity == 0x01);
    // 0xa0 is 0x80 + 32, a full 32-byte item. RLP drops leading zero bytes, so r or s can be
    // shorter for other field values. The fixed offsets below hold for this transaction because
    // signing is deterministic; changing a field above may break them.
    QCOMPARE(raw[sigStart + 1], 0xa0);
    Signature65 sig{};
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(sigStart + 2), 32, sig.begin());
    QCOMPARE(raw[sigStart + 34], 0xa0);
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(sigStart + 35), 32, sig.begin() + 32);
    // Parity, r and s take 1 + 33 + 33 = 67 bytes, and nothing may follow them.
    QCOMPARE(sigStart + 67, raw.size());
    // recoverAddress takes v as 27 or 28, so the encoded parity is translated back.
    sig[64] = parity == 0x80 ? 27 : 28;
    QCOMPARE(recoverAddress(signingHash(tx).value(), sig).value(), addressOf(key));
}

// One transaction is altered step by step, so the order of the lines matters: each refusal relies
// on the fields set before it.
void TestSigning::transactionMisuse()
{
    EvmTransaction tx;
    tx.chainId = 1;
    tx.gasLimit = 21000;
    tx.to = address35();
    tx.mode = FeeMode::legacy;
    QVERIFY(!signTransaction(tx, key46()).ok()); // no gas price
    tx.mode = FeeMode::eip1559;
    // The maximum fee is set first, so the missing tip is the only thing left to refuse.
    tx.maxFeePerGas = BigInt(1);
    QVERIFY(!signTransaction(tx, key46()).ok()); // no tip
    tx.maxPriorityFeePerGas = BigInt(1);
    // The accepted baseline. It shows that the refusals after it come from the field changed last
    // and not from something unset earlier.
    QVERIFY(signTransaction(tx, key46()).ok());
    // 2^256 is one more than the largest number an Ethereum value can hold.
    tx.value = BigInt(1) << 256;
    QVERIFY(!signTransaction(tx, key46()).ok());
    tx.value = -1;
    QVERIFY(!signTransaction(tx, key46()).ok());
    // The valid value is restored so that the zero chain id is the only reason for the next
    // refusal.
    tx.value = 0;
    tx.chainId = 0;
    QVERIFY(!signTransaction(tx, key46()).ok());
    // A contract creation has an empty "to".
    tx.chainId = 1;
    // With no recipient the transaction is still accepted, so a missing "to" does not count as an
    // error.
    tx.to.reset();
    QVERIFY(signTransaction(tx, key46()).ok());
}

// A selector is the first four bytes of the Keccak-256 of the signature text. The text must be in
// canonical form, with no spaces or parameter names and with uint256 written in full, or the hash
// changes.
void TestSigning::erc20Selectors_data()
{
    // The ERC-20 function selectors (https://eips.ethereum.org/EIPS/eip-20, 4byte.directory).
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("selector");
    QTest::newRow("transfer") << "transfer(address,uint256)" << "a9059cbb";
    QTest::newRow("balanceOf") << "balanceOf(address)" << "70a08231";
    QTest::newRow("approve") << "approve(address,uint256)" << "095ea7b3";
    QTest::newRow("transferFrom") << "transferFrom(address,address,uint256)" << "23b872dd";
    QTest::newRow("decimals") << "decimals()" << "313ce567";
    QTest::newRow("symbol") << "symbol()" << "95d89b41";
    QTest::newRow("totalSupply") << "totalSupply()" << "18160ddd";
    QTest::newRow("allowance") << "allowance(address,address)" << "dd62ed3e";
}

void TestSigning::erc20Selectors()
{
    QFETCH(QString, signature);
    QFETCH(QString, selector);
    QCOMPARE(hex::encode(functionSelector(signature)), selector);
}

void TestSigning::erc20CallData()
{
    const Erc20Abi abi = Erc20Abi::create();
    // The table holds three functions, and the check below fixes transferFrom at index 2. The
    // selector of balanceOf is not among them, which a refusal further down relies on.
    QCOMPARE(abi.functions().size(), std::size_t(3));
    QCOMPARE(abi.functions()[2].signature(), QStringLiteral("transferFrom(address,address,uint256)"));

    const auto data = abi.transferData(QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"), BigInt(1000000));
    QVERIFY(data);
    // Call data is the 4-byte selector and two 32-byte words. The address is padded with 24 zero
    // digits to 64, and 1000000 = 0xf4240 has 5 digits and gets 59 zeros. The checksum capitals of
    // the input are lost in the bytes.
    const QString expected = QStringLiteral("a9059cbb") + QStringLiteral("0").repeated(24)
                             + QStringLiteral("5aaeb6053f3e94c9b9a09f33669435e7ef1beaed") + QStringLiteral("0").repeated(59)
                             + QStringLiteral("f4240");
    QCOMPARE(hex::encode(*data), expected);
    // This address has 39 digits, one short; the next line has a valid address but an amount that
    // does not fit 32 bytes.
    QVERIFY(!abi.transferData(QStringLiteral("0x5aaeb6053f3e94c9b9a09f33669435e7ef1beae"), BigInt(1)));
    QVERIFY(!abi.transferData(address35(), BigInt(1) << 256));

    // Decodes the whole call, not just the selector, so the encoded arguments must come back as
    // they went in.
    const auto decoded = abi.functionFromSelectorHex(QStringLiteral("0x") + expected);
    QVERIFY(decoded);
    QCOMPARE(decoded->function.name, QStringLiteral("transfer"));
    QCOMPARE(decoded->args.size(), std::size_t(2));
    // The bytes carry no letter case, so the capitals are worked out again from the address.
    QCOMPARE(decoded->args[0].toText(), QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"));
    QCOMPARE(decoded->args[1].toText(), QStringLiteral("1000000"));

    const QString word = QStringLiteral("0").repeated(24) + QStringLiteral("35").repeated(20);
    // 64 digits of f are 2^256 - 1, the largest amount, which must survive as an exact number
    // without overflow.
    const auto approve = abi.functionFromSelectorHex(QStringLiteral("0x095ea7b3") + word + QStringLiteral("f").repeated(64));
    QVERIFY(approve);
    QCOMPARE(approve->function.name, QStringLiteral("approve"));
    QCOMPARE(approve->args[1].number, (BigInt(1) << 256) - 1);
    // Three words are needed here, and an amount of zero is valid.
    QVERIFY(abi.functionFromSelectorHex(QStringLiteral("0x23b872dd") + word + word + QStringLiteral("0").repeated(64)));

    // Refused: another selector, bad hex, missing words, dirty address padding.
    QVERIFY(!abi.functionFromSelectorHex(QStringLiteral("0x70a08231") + word));
    // The length is right and only the last selector digit is not hex, so this is not refused for
    // its size.
    QVERIFY(!abi.functionFromSelectorHex(QStringLiteral("0xa9059cbz") + word + word));
    // transfer needs two words and gets one.
    QVERIFY(!abi.functionFromSelectorHex(QStringLiteral("0xa9059cbb") + word));
    // Two bytes are too few even for the selector.
    QVERIFY(!abi.functionFromSelectorHex(QStringLiteral("0xa905")));
    // The 01 replaces the first two digits of the address word, so the length stays right and only
    // the 12 padding bytes are no longer zero.
    QVERIFY(!abi.functionFromSelectorHex(QStringLiteral("0xa9059cbb01") + word.mid(2) + word));
}

void TestSigning::erc20Outputs()
{
    QCOMPARE(hex::encode(erc20::balanceOfCall(address35())),
             QStringLiteral("70a08231") + QStringLiteral("0").repeated(24) + QStringLiteral("35").repeated(20));
    QCOMPARE(hex::encode(erc20::decimalsCall()), QStringLiteral("313ce567"));
    QCOMPARE(hex::encode(erc20::symbolCall()), QStringLiteral("95d89b41"));

    // 0x12 is 18, padded to a full 32-byte word; the single byte in the next check is refused
    // although it holds the same number.
    QCOMPARE(erc20::decodeUint256(fromHex(QStringLiteral("0").repeated(62) + QStringLiteral("12"))),
             std::optional<BigInt>(18));
    QVERIFY(!erc20::decodeUint256(fromHex(QStringLiteral("12"))));
    QCOMPARE(erc20::decodeBool(fromHex(QStringLiteral("0").repeated(63) + QStringLiteral("1"))), std::optional<bool>(true));

    // symbol() of a token: offset 0x20, length 4, "USDT".
    const QString usdt = QStringLiteral("0").repeated(62) + QStringLiteral("20") + QStringLiteral("0").repeated(63)
                         + QStringLiteral("4") + QStringLiteral("55534454") + QStringLiteral("0").repeated(56);
    // The answer is three words: the offset, the length, and the text padded with zeros on the
    // right. The padding must not end up in the result.
    QCOMPARE(erc20::decodeString(fromHex(usdt)), std::optional<QString>(QStringLiteral("USDT")));
    // No answer (an address without code), a truncated answer or a length past the end.
    QVERIFY(!erc20::decodeString({}));
    // 128 digits keep the offset and length words but cut off the text.
    QVERIFY(!erc20::decodeString(fromHex(usdt.left(128))));
    QString tooLong = usdt;
    // Digits 64 to 127 are the length word. It now claims 255 bytes while only 32 follow, so the
    // decoder has to check the length against the data before reading.
    tooLong.replace(64, 64, QStringLiteral("0").repeated(62) + QStringLiteral("ff"));
    QVERIFY(!erc20::decodeString(fromHex(tooLong)));
}

void TestSigning::ed25519Rfc8032()
{
    // RFC 8032, section 7.1, TEST 1 (empty message).
    const auto seed = fromHex(QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"));
    const auto signer = DeviceLoginSigner::fromSeed(seed);
    QVERIFY2(signer.ok(), qPrintable(signer.error()));
    QCOMPARE(signer->publicKeyBase64(),
             QString::fromLatin1(QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a").toBase64()));
    // 32 bytes need 11 Base64 groups of 4 characters, which makes 44 with padding.
    QCOMPARE(signer->publicKeyBase64().size(), 44);
    // Ed25519 signatures are deterministic, so the exact bytes can be compared.
    QCOMPARE(hex::encode(signer->sign(ByteView()).value()),
             QStringLiteral("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));

    // One underscore separates the first two pieces and three separate the last two; the signed
    // bytes depend on this exact form.
    QCOMPARE(DeviceLoginSigner::loginMessage(QStringLiteral("N"), QStringLiteral("D"), QStringLiteral("P")),
             hex::decode(QStringLiteral("4e5f445f5f5f50")).value()); // "N_D___P"
}

void TestSigning::deviceLoginSeedSetting()
{
    const QString setting = QLatin1String(DeviceLoginSigner::kSeedSetting);
    // Not configured: signing is refused, never done with a built-in key.
    AppConfig::instance().set(setting, QString());
    const auto none = DeviceLoginSigner::fromConfig();
    QVERIFY(!none.ok());
    // The error has to name the setting, so that the reader knows which one to fill in.
    QVERIFY(none.error().contains(setting));

    // 64 bytes in Base64 (88 characters), the first 32 being the seed.
    const QByteArray value = QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"
                                                 "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    // 64 bytes make 22 groups of 4 characters, that is 88.
    QCOMPARE(value.toBase64().size(), 88);
    AppConfig::instance().set(setting, QString::fromLatin1(value.toBase64()));
    const auto signer = DeviceLoginSigner::fromConfig();
    QVERIFY2(signer.ok(), qPrintable(signer.error()));
    // The second half of the value is the public key that belongs to the seed, so the key derived
    // from the first half must equal it.
    QCOMPARE(signer->publicKeyBase64(), QString::fromLatin1(value.right(32).toBase64()));
    const Bytes message = DeviceLoginSigner::loginMessage(QStringLiteral("n0nce"), QStringLiteral("uuid"),
                                                               signer->publicKeyBase64());
    QCOMPARE(QByteArray::fromBase64(signer->signBase64(message).value().toLatin1()).size(), 64);

    // 40 bytes are valid Base64 and more than a seed needs, yet are refused, so having at least 32
    // bytes is not enough.
    AppConfig::instance().set(setting, QString::fromLatin1(value.left(40).toBase64()));
    QVERIFY(!DeviceLoginSigner::fromConfig().ok());
    AppConfig::instance().set(setting, QStringLiteral("not base64!"));
    QVERIFY(!DeviceLoginSigner::fromConfig().ok());
    // The configuration object is shared through instance(), so the test clears its setting when
    // it is done.
    AppConfig::instance().set(setting, QString());
}

QV_TEST_GUILESS_MAIN(TestSigning)

} // namespace tst_signing

#include "tst_signing.moc"
