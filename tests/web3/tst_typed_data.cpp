// Typed-data digests against ethers.js 6 (TypedDataEncoder.hash, the library
// DApp pages verify signatures with): the digests it computes and the values
// it refuses, including the inputs that were once hashed here although
// ethers refused them or read them otherwise (a "false" text that ethers
// takes for true, bytes given as a number, a short fixed array, numbers
// beyond the exact range of a page's JSON).

#include "app/web3/provider/typed_data.h"
#include "testutil/test_main.h"
#include "web3/typed_data_requests.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace tst_typed_data {

using namespace qv::web3;

namespace {

// The folder is taken from the environment at run time. Without the variable the result is an
// empty string, which QDir reads as the working directory, so hostileInputs then looks for its
// files there and fails on opening one, with the path in the message.
QString dataDir()
{
    return QString::fromLocal8Bit(qgetenv("QV_WEB3_TEST_DATA"));
}

// One field "v" of `type` in struct T, domain {chainId: 1}.
Json oneField(const QString &type, const Json &value)
{
    // The declared chainId domain and the name T are fixed, so two requests built here differ only
    // in the type text and the value. That makes digests comparable between rows: "uint" with 1
    // and "uint256" with 1.0 must come out equal. The array() call around a single field keeps the
    // list of fields an array; the braces inside make the field an object.
    Json td = Json::object();
    td["types"]["EIP712Domain"] = Json::array({Json{{"name", "chainId"}, {"type", "uint256"}}});
    td["types"]["T"] = Json::array({Json{{"name", "v"}, {"type", qv::json::utf8(type)}}});
    td["primaryType"] = "T";
    td["domain"] = Json{{"chainId", 1}};
    td["message"] = Json{{"v", value}};
    return td;
}

// Turns a result into the form the tables hold: "0x" and 64 hex digits for a digest, an empty
// string for a refusal. Qt compares a null QString equal to an empty one, so one QCOMPARE against
// the table checks both outcomes. The length 32 is given explicitly because a digest may contain
// zero bytes, which would otherwise end the text early.
QString hexOf(const std::optional<Digest32> &d)
{
    return d ? QStringLiteral("0x") + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(d->data()), 32).toHex())
             : QString();
}

} // namespace

// Each test is a pair of slots: the one ending in _data fills a table, and Qt Test runs the slot
// of the same name once per row. The table tests send JSON text through qv::json::parse and
// eip712Digest and compare hexOf of the result with the row; the others build large requests in
// code and watch the progress callback. QVERIFY and QCOMPARE leave the slot when they fail, so the
// lines after them may rely on what they checked, such as a parsed value being there.
class TstTypedData : public QObject
{
    Q_OBJECT

private slots:
    // Digests of ethers.js 6.17; an empty digest: refused (ethers refuses the
    // value, or reads it otherwise than the page likely meant: a bool given
    // as the text "true" or as null).
    void versusEthers_data()
    {
        // The column names and types must match the QFETCH lines of versusEthers, which look them
        // up by name while the test runs, not when it is compiled.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value"); // JSON text
        QTest::addColumn<QString>("digest");
        // The value goes through fromUtf8 because some rows hold raw UTF-8 bytes; types and
        // digests are plain ASCII.
        auto row = [](const char *name, const char *type, const char *value, const char *digest) {
            QTest::newRow(name) << QString::fromLatin1(type) << QString::fromUtf8(value) << QString::fromLatin1(digest);
        };
        // This is 2^256 - 1, the largest value the type holds. It has to be text, since a page's
        // JSON number is exact only up to 2^53 - 1.
        row("uint256 max as text", "uint256", "\"115792089237316195423570985008687907853269984665640564039457584007913129639935\"",
            "0xe2cf434316a5531f6e980d273a9c407dc1d4d2854eab1b528aedc0f53365099b");
        row("uint256 hex text", "uint256", "\"0xff\"", "0xbd56b1cb8ce9e1424d6a1cdefbdb7273c2feddb4c070d56aac3defa819a8f7d3");
        row("uint256 binary text", "uint256", "\"0b101\"", "0xc62144cbf4d0f5eba1a05f078f97b30b24b8de3ebf255d63e15a5c314e6691f2");
        // 9007199254740991 is 2^53 - 1, the last integer accepted in number form; larger values
        // must come as text, as in the first row.
        row("uint256 largest exact number", "uint256", "9007199254740991",
            "0xb1fe95ce7ce12200ee0d3501d7e4162c76eba4eb4efb2d7e3a43dd5cb361286f");
        // The same digest as the next row: 1.0 is read as the integer 1, and "uint" is spelled out
        // as "uint256" before the type is hashed. If either step were missing, the two would
        // differ.
        row("uint256 1.0 as number", "uint256", "1.0", "0x5ccfd9afd7fdb782b67a566507088149ccc0414b9e2abd8b2b3da5acc3dfa861");
        row("uint is uint256", "uint", "1", "0x5ccfd9afd7fdb782b67a566507088149ccc0414b9e2abd8b2b3da5acc3dfa861");
        // The short name is replaced under an array suffix too, so the type text that is hashed
        // says uint256[].
        row("uint[] is uint256[]", "uint[]", "[1]", "0x58dc1eaaf2fc29a06c2ec78832d9696545a1a85a7774db92fbd1ea5b6dde49b1");
        row("int is int256", "int", "-1", "0x985b027d116cd045f091f1120b8765dd77a199655331c94ed716110db9e1daf2");
        // -128 is the lowest int8. The row with -129 further down is its counterpart just outside
        // the range.
        row("int8 min", "int8", "-128", "0x103aa30bc8d2d750ce67579baffeb8f6749f5583cda6e5c51185154bf2a25d0e");
        row("bytes hex", "bytes", "\"0x1234\"", "0xf880fb9aaee4ba67277d257ab58e3515f6212e61650571c9160aa4995ce88f5b");
        // "0x" alone is a valid value of zero bytes, unlike text without the prefix, which is
        // refused for bytes.
        row("bytes empty", "bytes", "\"0x\"", "0x0efb46eea862e6b20a43eb4153d6417b8bfdfd74553cc21ddbbc1f988cc7d72d");
        row("bytes32 whole", "bytes32", "\"0xabababababababababababababababababababababababababababababababab\"",
            "0x5784c6972cac7918174f5d798d7c8a15a21ddc38fc84ab04811acb9b5a64f0a2");
        row("bool true", "bool", "true", "0x3eb30590fbb703699a7a89048a5899d41759129f367a6541f700af1152eada56");
        // The numbers 1 and 0 stand for true and false, so this digest equals the one for true.
        // Text and null do not get this reading and are refused below.
        row("bool 1", "bool", "1", "0x3eb30590fbb703699a7a89048a5899d41759129f367a6541f700af1152eada56");
        row("bool 0", "bool", "0", "0x887dd0a4fd27c3b9f5baef8c30d74fc49512186e6aa31f2e569e1200885d4f56");
        row("address lower case", "address", "\"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826\"",
            "0xfcb16b91b85f8f5df0408c077af10243b7299bd6ea3ec142f4efb8dd1cbebd12");
        // An address may leave out the prefix and gives the same digest as the row above. For
        // bytes the prefix is required, see "bytes without 0x".
        row("address without 0x", "address", "\"cd2a3d9f938e13cd947ec05abc7fe734df8dd826\"",
            "0xfcb16b91b85f8f5df0408c077af10243b7299bd6ea3ec142f4efb8dd1cbebd12");
        // The escapes are the UTF-8 bytes of U+00E9 and U+2603. A string is hashed over its UTF-8
        // bytes, so a conversion through Latin-1 on the way would change the digest.
        row("string unicode", "string", "\"h\xc3\xa9llo \xe2\x98\x83\"",
            "0x0d70ddf9e607eacf4fb7b897b226d7c86d7c43cb9401f68c87f35aa11664913c");
        row("uint8[2] of two", "uint8[2]", "[1,2]", "0x08f453f7075c08e03e66b16f202683c103ea9df9dfb710c3b7dd04c2189c8750");
        row("uint8[] dynamic", "uint8[]", "[1,2,3]", "0x4f5b76d08aa178407a8e211d253b601ae8211918d9e1c1029b64d4247455e702");
        // Refused by ethers.
        row("uint8 out of range", "uint8", "256", "");
        row("int8 below min", "int8", "\"-129\"", "");
        row("uint negative", "uint256", "\"-1\"", "");
        row("uint empty text", "uint256", "\"\"", "");
        row("uint double minus", "uint256", "\"--7\"", "");
        row("uint 1e300 number", "uint256", "1e300", "");
        // The number is 2^64 + 9, past the range of uint64 and past what a JSON number in a page
        // holds exactly.
        row("uint above the exact range", "uint64", "18446744073709551625", "");
        // -2^63 fits easily in int256. It is refused for its form: as a JSON number it lies below
        // -(2^53 - 1), where neighbouring integers can no longer be told apart.
        row("int64 min as number", "int256", "-9223372036854775808", "");
        row("uint 2.5", "uint256", "2.5", "");
        row("uint bool", "uint256", "true", "");
        row("bytes without 0x", "bytes", "\"1234\"", "");
        row("bytes odd length", "bytes", "\"0x123\"", "");
        // Fixed byte types go from bytes1 to bytes32, so the width is refused whatever the value
        // is.
        row("bytes33", "bytes33", "\"0x000000000000000000000000000000000000000000000000000000000000000000\"", "");
        // Integer widths are multiples of 8; the value 1 would fit, so the refusal comes from the
        // type name alone.
        row("int7", "int7", "1", "");
        row("bool text true", "bool", "\"true\"", "");
        row("bool null", "bool", "null", "");
        row("address as number", "address", "5", "");
        // An array length is written in decimal digits. Hex is refused even though two values are
        // given, while a leading zero is accepted, as in "uint8[02]" in the whole requests.
        row("uint8[0x2]", "uint8[0x2]", "[1,2]", "");
        // The literal is split in two because a hex escape in C++ takes every hex digit that
        // follows: "\x857" in one piece would be a single escape instead of the byte 85 and the
        // digit 7. The bytes c2 85 are U+0085 in UTF-8, which Qt counts as a space and JavaScript
        // does not.
        row("uint U+0085 before", "uint256", "\"\xc2\x85" "7\"", "");
        row("uint blanks only", "uint256", "\" \"", ""); // 0 to ethers
    }

    void versusEthers()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, digest);
        const auto parsed = qv::json::parse(value);
        // Without this check a row whose JSON text fails to parse would be dereferenced below as
        // an empty optional.
        QVERIFY(parsed);
        RefusalReason error;
        const auto computed = eip712Digest(oneField(type, *parsed), true, &error);
        QCOMPARE(hexOf(computed), digest);
        // A refusal must also say why. The line is reached only when the comparison above has
        // held, so an empty digest here means the value was in fact refused.
        if (digest.isEmpty())
            QVERIFY(!error.isEmpty());
    }

    // Whole requests, digests of ethers.js 6.17 (typed_data_reference.cjs:
    // TypedDataEncoder.hash over the domain's declared fields, the types the
    // primary type reaches, and the message); an empty digest: refused, as
    // ethers refuses the request or builds another domain type than the one
    // declared. They were signed here: an absent or null struct hashed as
    // zero, circular and duplicate types accepted, the types inside an empty
    // array never checked, any domain name hashed, U+0085 trimmed from a
    // number's text, and a leading U+FEFF dropped from texts and names. And
    // refused after the user confirmed: requests with types the primary type
    // does not use (the textbook Mail with its Group) or without an
    // EIP712Domain type (orders, permits).
    void requestsVersusEthers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("digest");
        auto row = [](const char *name, const char *request, const char *digest) {
            QTest::newRow(name) << QByteArray(request) << QString::fromLatin1(digest);
        };
        row("absent struct value",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"s","type":"S"}],"S":[{"name":"x","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{}})",
            "");
        row("null struct value",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"s","type":"S"}],"S":[{"name":"x","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"s":null}})",
            "");
        row("null struct in an array",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"s","type":"S[]"}],"S":[{"name":"x","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"s":[null]}})",
            "");
        // T holds A, A holds B, and B holds A[] again. The message ends the chain with an empty
        // array, so walking the values would finish; the circle has to be found in the types.
        row("circular types",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"a","type":"A"}],"A":[{"name":"b","type":"B"}],"B":[{"name":"a","type":"A[]"}]},"primaryType":"T","domain":{"chainId":1},"message":{"a":{"b":{"a":[]}}}})",
            "");
        row("type of itself",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"t","type":"T[]"}]},"primaryType":"T","domain":{"chainId":1},"message":{"t":[]}})",
            "");
        row("duplicate field name",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"},{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":1}})",
            "");
        // The primary type does not reach U, so U is left out of the type text. The digest is the
        // same as in the later rows that add a null domain key, an undeclared salt or a malformed
        // unused type: none of these extras is part of what is hashed.
        row("unused type",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"}],"U":[{"name":"x","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":1}})",
            "0x8cf187619f958c3098d8ab216e5ca080414cf646476cc368b92ac190ace55444");
        // T refers to S but S does not refer to T, so only S is encoded. The root is the type the
        // request names, not the one that nothing else refers to.
        row("primary type not the root",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"s","type":"S"}],"S":[{"name":"x","type":"uint8"}]},"primaryType":"S","domain":{"chainId":1},"message":{"x":1}})",
            "0x11a2629f90696d44b740918f18cd394e4f4c2850b103f6b664959b8d77f195a1");
        // With no elements there is no value whose encoding would stumble over Foo, so the refusal
        // has to come from checking the declared type. The next two rows do the same for a wrong
        // integer width and for bytes0 under two array suffixes.
        row("unknown type in an empty array",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"Foo[]"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":[]}})",
            "");
        row("bad width in an empty array",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint7[]"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":[]}})",
            "");
        row("bad bytes width in an empty array",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"bytes0[2][]"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":[]}})",
            "");
        row("unknown domain key",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"},{"name":"foo","type":"string"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1,"foo":"x"},"message":{"v":1}})",
            "");
        // In contrast to the row above, foo is not declared in EIP712Domain and its value is null,
        // so it is ignored and the plain digest results.
        row("null unknown domain key",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1,"foo":null},"message":{"v":1}})",
            "0x8cf187619f958c3098d8ab216e5ca080414cf646476cc368b92ac190ace55444");
        row("U+0085 before an integer",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint256"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":"\u00857"}})",
            "");
        row("U+0085 after an integer",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint256"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":"-7\u0085"}})",
            "");
        // JavaScript treats U+FEFF as white space, so it is trimmed on both sides and -7 is
        // hashed. In a string value or a field name, as in the next two rows, the same character
        // is content and must be kept.
        row("U+FEFF around an integer",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"int256"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":"\ufeff-7\ufeff"}})",
            "0xda4e713bf21c432745678f12058892663949685aca69d6d9c59676d316d2a26e");
        row("U+FEFF leading a text",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"string"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":"\ufeffhi"}})",
            "0xc0582150f55fefbf5a7578144c54dfcd5ca345c8bfee2d375d3585559ea6648e");
        row("U+FEFF leading a field name",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"\ufeffvalue","type":"string"}]},"primaryType":"T","domain":{"chainId":1},"message":{"\ufeffvalue":"a","value":"b"}})",
            "0x3b63781bac9f80c33be4a5ebaff4f0ab5ecdf63f54bc2d6f79780cd09aa4b960");
        // After the primary type the others follow sorted by name: Mail, Attachment, Person, Tag,
        // although the request lists Person before Attachment. Tag is reached through both Person
        // and Attachment and still appears once.
        row("nested structs in name order",
            R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],"Mail":[{"name":"from","type":"Person"},{"name":"to","type":"Person[]"},{"name":"contents","type":"string"},{"name":"att","type":"Attachment"}],"Person":[{"name":"name","type":"string"},{"name":"wallet","type":"address"},{"name":"tag","type":"Tag"}],"Attachment":[{"name":"tag","type":"Tag"},{"name":"data","type":"bytes"}],"Tag":[{"name":"t","type":"uint8"}]},"primaryType":"Mail","domain":{"name":"Ether Mail","version":"1","chainId":1,"verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC"},"message":{"from":{"name":"Cow","wallet":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","tag":{"t":1}},"to":[{"name":"Bob","wallet":"0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","tag":{"t":2}}],"contents":"Hello, Bob!","att":{"tag":{"t":3},"data":"0x00"}}})",
            "0x62edc208ac24b239c091c7efe10379a85560060e757c4c17cb5ea5a0ca144d97");
        // Array suffixes are read from the right, the last being the outermost. S[][1] is
        // therefore a list of exactly one element, which is itself a list of S of any length:
        // [[{"x":7}]].
        row("nested arrays and a zero-led length",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"m","type":"uint8[2][]"},{"name":"f","type":"uint8[02]"},{"name":"e","type":"S[][1]"}],"S":[{"name":"x","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"m":[[1,2],[3,4]],"f":[5,6],"e":[[{"x":7}]]}})",
            "0x086e458a3d60b5827e5702095672717b1d15110c993153790ad801c8145d348a");
        // U+FFFF comes before U+10000 by code point and by UTF-8 bytes, but JavaScript sorts by
        // UTF-16 units, where d800 is less than ffff. The type written as a surrogate pair must
        // therefore come first; a plain byte sort gives another digest.
        row("type names in UTF-16 order",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"a","type":"\uffff"},{"name":"b","type":"\ud800\udc00"}],"\uffff":[{"name":"x","type":"uint8"}],"\ud800\udc00":[{"name":"y","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"a":{"x":1},"b":{"y":2}}})",
            "0xeba74ad8cb5cbf91bfb3cc0cd2ae388cf6dcdf00e62dcc615fa1decbdc56d92f");
        // A struct declared under the name int takes precedence over the short form, so "a" is a
        // struct value here. No struct is named uint, so "uint[]" still means uint256[].
        row("int and uint named as types",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"a","type":"int"},{"name":"b","type":"uint[]"}],"int":[{"name":"x","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"a":{"x":1},"b":[2]}})",
            "0x0037f0bf479d91946794afc3ac929977b5589d633016ea1a521bee2c23b217ef");
        // Without a declared domain type one is built from the keys present, and "owner" is not
        // among the keys a domain may have. In this case an extra key cannot be ignored as it is
        // when the type is declared.
        row("no EIP712Domain, unknown domain key",
            R"({"types":{"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1,"owner":"me"},"message":{"v":1}})",
            "");
        // The domain type built here gives chainId the type uint256, so its value is range checked
        // as if the request had declared it.
        row("no EIP712Domain, chainId below zero",
            R"({"types":{"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":-1},"message":{"v":1}})",
            "");
        row("no EIP712Domain, verifyingContract not an address",
            R"({"types":{"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"verifyingContract":"Ether Mail"},"message":{"v":1}})",
            "");
        // The standard order puts name before chainId. The type declared here has them the other
        // way round, so its text would not match the domain type that ethers builds from the same
        // keys.
        row("domain fields out of order",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"},{"name":"name","type":"string"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"name":"N","chainId":1},"message":{"v":1}})",
            "");
        row("domain key the declared type leaves out",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1,"salt":"0xabababababababababababababababababababababababababababababababab"},"message":{"v":1}})",
            "0x8cf187619f958c3098d8ab216e5ca080414cf646476cc368b92ac190ace55444");
        row("unused type that is malformed",
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"}],"U":[{"name":"x","type":"Nowhere"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":1}})",
            "0x8cf187619f958c3098d8ab216e5ca080414cf646476cc368b92ac190ace55444");
        // These requests live in a shared header and pass through the same lambda, so they are
        // held to the same checks as the rows above.
        for (const DAppTypedRequest &r : kDAppTypedRequests)
            row(r.name, r.request, r.digest);
    }

    void requestsVersusEthers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, digest);
        const auto parsed = qv::json::parse(request);
        QVERIFY(parsed);
        RefusalReason error;
        QCOMPARE(hexOf(eip712Digest(*parsed, true, &error)), digest);
        // The reason is checked in both directions: set when the request is refused and left empty
        // when a digest is returned.
        QCOMPARE(error.isEmpty(), !digest.isEmpty());
    }

    // The request as signed, which the sheet shows: the domain's and the
    // message's fields that the types declare, in their order, the types the
    // primary type reaches and the domain's type (built from the domain when
    // the request has none). Fields the types leave out (a note in a permit,
    // a salt the domain type does not list) are not there, and the digest of
    // the signed form is the request's.
    void signedFormIsWhatIsHashed_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("signedForm");
        // Expected to vanish: the salt, the note, the "hidden" key inside an element of s, and the
        // type Unused. The message's fields also change places, since s comes before v in the
        // request but T declares v first.
        QTest::newRow("fields the types leave out")
            << QByteArray(R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"},{"name":"s","type":"S[]"}],"S":[{"name":"x","type":"string"}],"Unused":[{"name":"y","type":"uint8"}]},)"
                          R"("primaryType":"T","domain":{"salt":"0xabababababababababababababababababababababababababababababababab","chainId":1},)"
                          R"("message":{"note":"<b>Log in</b>","s":[{"x":"a","hidden":true}],"v":1}})")
            << QByteArray(R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"},{"name":"s","type":"S[]"}],"S":[{"name":"x","type":"string"}]},)"
                          R"("primaryType":"T","domain":{"chainId":1},"message":{"v":1,"s":[{"x":"a"}]}})");
        // The domain type is built from the keys with a value: version is null and gets no field,
        // and name comes before verifyingContract although the request has them reversed. The type
        // "uint" is shown as uint256, as it is hashed, while the value stays the text "7" that the
        // page gave.
        QTest::newRow("no EIP712Domain type")
            << QByteArray(R"({"types":{"T":[{"name":"v","type":"uint"}]},"primaryType":"T","domain":{"verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC","version":null,"name":"N"},"message":{"v":"7"}})")
            << QByteArray(R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"verifyingContract","type":"address"}],"T":[{"name":"v","type":"uint256"}]},)"
                          R"("primaryType":"T","domain":{"name":"N","verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC"},"message":{"v":"7"}})");
    }

    void signedFormIsWhatIsHashed()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, signedForm);
        const auto parsed = qv::json::parse(request);
        const auto expected = qv::json::parse(signedForm);
        QVERIFY(parsed && expected);
        Json shown;
        RefusalReason error;
        // The empty braces pass no progress callback; the last argument receives the signed form.
        const auto digest = eip712Digest(*parsed, true, &error, {}, &shown);
        QVERIFY2(digest, qPrintable(error.english()));
        // Both sides are written out by the same function, so spacing and escapes in the literals
        // above do not matter.
        QCOMPARE(qv::json::dumpText(shown), qv::json::dumpText(*expected));
        // The shown form is hashed again as a request of its own. The check above has made sure
        // there is a digest, so two refusals cannot pass here as equal.
        QCOMPARE(hexOf(eip712Digest(shown, true)), hexOf(digest));
    }

    // A long chain of types (each holding the next) costs the square of its
    // length to encode: the progress moves while the types are encoded, the
    // work stops when told to, and a chain beyond what the wallet encodes is
    // refused as too large.
    void chainedTypes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("tooLarge");
        // Each type's text names every type after it, so 1500 links add up to about 1.1 million
        // names. With 6000 links, four times as many, it is about 18 million, sixteen times the
        // work.
        QTest::newRow("long chain") << 1500 << false;
        QTest::newRow("chain too large to encode") << 6000 << true;
    }
    void chainedTypes()
    {
        QFETCH(int, length);
        QFETCH(bool, tooLarge);
        Json td = Json::object();
        // Each link is an array of the next type, which lets the message end at once with an empty
        // list. A plain struct field would need a value nested as deep as the chain, because an
        // absent struct is refused. The cost thus lies in the types alone.
        for (int i = 0; i < length; ++i)
            td["types"]["T" + std::to_string(i)] = Json::array({Json{{"name", "next"}, {"type", "T" + std::to_string(i + 1) + "[]"}}});
        td["types"]["T" + std::to_string(length)] = Json::array({Json{{"name", "v"}, {"type", "uint8"}}});
        td["primaryType"] = "T0";
        td["domain"] = Json{{"chainId", 1}};
        td["message"] = Json{{"next", Json::array()}};
        QList<qint64> reports;
        qint64 total = 0;
        RefusalReason error;
        // Returning true lets the work go on; false stops it, which the second call below uses.
        const auto digest = eip712Digest(td, true, &error, [&](qint64 done, qint64 all) {
            reports << done;
            total = all;
            return true;
        });
        QCOMPARE(!digest, tooLarge);
        QCOMPARE(error.isEmpty(), !tooLarge);
        if (tooLarge) {
            // The key identifies the reason itself, so the comparison does not depend on the
            // wording of its message.
            QCOMPARE(error.key, QString::fromLatin1(kTypedDataTooLarge));
            // On its way to the refusal the progress went most of the way
            // (it once stood at a tenth when the refusal came).
            QVERIFY2(reports.last() * 2 > total, qPrintable(QStringLiteral("%1 of %2").arg(reports.last()).arg(total)));
        }
        // Counts only the reports strictly between nothing done and all done, so a start and an
        // end report alone would not pass as progress.
        const auto moving = std::count_if(reports.begin(), reports.end(), [total](qint64 done) { return done > 0 && done < total; });
        QVERIFY2(moving > 2, qPrintable(QString::number(moving)));
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        int calls = 0;
        // The first report returns true (1 < 2) and the second false (2 < 2). For the chain that
        // is too large, the reason must now be the stop: the work ends before its size is refused,
        // and the key left from the first run has to be replaced.
        QVERIFY(!eip712Digest(td, true, &error, [&](qint64, qint64) { return ++calls < 2; }));
        QCOMPARE(error.key, QString::fromLatin1(kTypedDataStopped));
    }

    // A request of many struct types tells how far it got while its types
    // are named and read, before any is hashed, and stops there when told
    // to: with its last type malformed it is refused once read to its end.
    // Signed, its progress goes all the way (it once stopped at two thirds,
    // counting steps it never takes).
    void manyTypesReportWhileRead_data()
    {
        QTest::addColumn<bool>("malformed");
        QTest::newRow("last type malformed") << true;
        QTest::newRow("signed") << false;
    }
    void manyTypesReportWhileRead()
    {
        QFETCH(bool, malformed);
        Json td = Json::object();
        td["types"]["EIP712Domain"] = Json::array({Json{{"name", "chainId"}, {"type", "uint256"}}});
        Json top = Json::array();
        const int count = 20000;
        for (int i = 0; i < count; ++i) {
            const std::string type = "Part" + std::to_string(i);
            // Only Part19999, the last field of Order, gets the undeclared type "Nothing", so the
            // fault is met after the other parts have been read.
            const std::string leaf = malformed && i + 1 == count ? "Nothing" : "uint8";
            td["types"][type] = Json::array({Json{{"name", "v"}, {"type", leaf}}});
            top.push_back(Json{{"name", "p" + std::to_string(i)}, {"type", type}});
            td["message"]["p" + std::to_string(i)] = Json{{"v", 1}};
        }
        td["types"]["Order"] = top;
        td["primaryType"] = "Order";
        td["domain"] = Json{{"chainId", 1}};
        QList<qint64> reports;
        qint64 total = 0;
        RefusalReason error;
        QCOMPARE(eip712Digest(td, true, &error, [&](qint64 done, qint64 all) {
            reports << done;
            total = all;
            return true;
        }).has_value(), !malformed);
        // The start of the message shows that the undeclared type caused the refusal, not the size
        // of the request.
        if (malformed)
            QVERIFY2(error.english().startsWith(QLatin1String("unknown type")), qPrintable(error.english()));
        QVERIFY2(reports.size() > 2, qPrintable(QString::number(reports.size())));
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        QVERIFY(reports.last() > reports.first());
        if (!malformed) {
            // The last report before the end, then the end.
            QCOMPARE(reports.last(), total);
            // The report before the last must be above nine tenths of the total, so the progress
            // does not jump to its end from far below. For a total of 60000 it has to exceed
            // 54000; multiplying both sides avoids rounding by integer division.
            const qint64 before = reports.at(reports.size() - 2);
            QVERIFY2(before * 10 > total * 9, qPrintable(QStringLiteral("%1 of %2").arg(before).arg(total)));
        }
        int calls = 0;
        QVERIFY(!eip712Digest(td, true, &error, [&](qint64, qint64) { return ++calls < 2; }));
        QCOMPARE(error.key, QString::fromLatin1(kTypedDataStopped));
        // After a callback has returned false it must not be called again, so the count stays at
        // 2.
        QCOMPARE(calls, 2);
    }

    // The hashing tells how far it got and stops when told to.
    void progressAndStop()
    {
        Json td = oneField(QStringLiteral("uint8[]"), Json::array());
        // The remainder keeps the values between 0 and 199, inside the range of uint8, so the
        // request is accepted and is hashed to its end.
        for (int i = 0; i < 10000; ++i)
            td["message"]["v"].push_back(i % 200);
        qint64 last = -1;
        qint64 total = 0;
        int reports = 0;
        // The callback does the checking itself: a report that goes backwards or past the total
        // returns false, which stops the hashing and fails the QVERIFY around it. Starting from -1
        // lets a first report of 0 through. The null error pointer also covers a caller who does
        // not ask for the reason.
        QVERIFY(eip712Digest(td, true, nullptr, [&](qint64 done, qint64 all) {
            if (done < last || done > all)
                return false;
            last = done;
            total = all;
            ++reports;
            return true;
        }));
        QVERIFY(reports > 2);
        QCOMPARE(last, total);
        // The total must be greater than the number of array elements, so that progress is
        // measured over the elements and not only over the few types.
        QVERIFY(total > 10000);
        int calls = 0;
        RefusalReason error;
        QVERIFY(!eip712Digest(td, true, &error, [&](qint64, qint64) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
        QVERIFY(!error.isEmpty());
    }

    // The inputs that showed the faults, as files (digests of ethers.js 6.17;
    // a bool given as text, which ethers takes for true, is refused).
    void hostileInputs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("digest");
        const QList<std::pair<const char *, const char *>> rows = {
            {"address_bad_checksum.json", ""},
            {"bool_false_text.json", ""},
            {"bool_zero_text.json", ""},
            {"bytes4_short.json", ""},
            {"bytes_array.json", ""},
            {"bytes_number.json", ""},
            {"fixed_array_len.json", ""},
            {"int_neg_hex.json", "0xbe39832fd3aa259f3774f3d19b15354823defa36a6a8c58a7e975c56c60a978c"},
            {"int_plus.json", "0x9ba43de39cc8d983f7109b94ddf72456d149ff15af77f1c8426e03504f6f41de"},
            {"string_number.json", ""},
            {"uint_decimal_point.json", ""},
            {"uint_exponent_text.json", ""},
            {"uint_float_1e21.json", ""},
            {"uint_padded_width.json", ""},
            {"uint_spaces.json", "0xbb3f3ad34ec2c12773408574bef96c7b5c415fbd485dafd2b584b190a3783e50"},
            {"typed_data_uint_1e300.json", ""},
            {"typed_data_fuzzer_found_uint64_float.json", ""},
            {"typed_data_permit_hidden_fields.json", "0x4c33c59180937e13e17e646b8890bd442e3bbe408396942ac6d375350ba0feaf"},
        };
        // The file name also serves as the row's name, so a failure names the input it came from.
        for (const auto &[file, digest] : rows)
            QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(digest);
    }

    void hostileInputs()
    {
        QFETCH(QString, file);
        QFETCH(QString, digest);
        QDir dir(dataDir());
        QString path = dir.filePath(file);
        // A file is looked for in the data folder first and then in its subfolder. If it is in
        // neither, path holds the second place and the message of the failed open shows it.
        if (!QFile::exists(path))
            path = dir.filePath(QStringLiteral("typed_data_vs_ethers/") + file);
        QFile f(path);
        // Opening and parsing are checked apart from the digest. Most rows expect an empty digest,
        // and a file that could not be read must not count as a refusal.
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        const auto parsed = qv::json::parse(f.readAll());
        QVERIFY(parsed);
        QCOMPARE(hexOf(eip712Digest(*parsed, true)), digest);
    }

    // Each struct type is hashed once however many values it has: values of
    // a type with hundreds of dependencies hash in time linear in their
    // number (each value once encoded its type's 300 dependencies anew).
    void manyValuesOfAWideType()
    {
        Json td = Json::object();
        td["types"]["EIP712Domain"] = Json::array({Json{{"name", "chainId"}, {"type", "uint256"}}});
        Json wide = Json::array();
        Json item = Json::object();
        // Wide gets 300 fields, each an array of a different struct type, and the item gives each
        // of them an empty list. The values stay small while the type text names 300 dependencies.
        for (int i = 0; i < 300; ++i) {
            const std::string name = "Dependency" + std::to_string(i);
            td["types"][name] = Json::array({Json{{"name", "x"}, {"type", "uint8"}}});
            wide.push_back(Json{{"name", "d" + std::to_string(i)}, {"type", name + "[]"}});
            item["d" + std::to_string(i)] = Json::array();
        }
        td["types"]["Wide"] = wide;
        td["types"]["Top"] = Json::array({Json{{"name", "items"}, {"type", "Wide[]"}}});
        td["primaryType"] = "Top";
        td["domain"] = Json{{"chainId", 1}};
        td["message"]["items"] = Json::array();
        // With 1000 items, encoding the type anew for each value would write 300,000 dependencies
        // in place of 300.
        for (int i = 0; i < 1000; ++i)
            td["message"]["items"].push_back(item);
        QVERIFY(eip712Digest(td, true));
    }
};

QV_TEST_MAIN(TstTypedData)

} // namespace tst_typed_data

#include "tst_typed_data.moc"
