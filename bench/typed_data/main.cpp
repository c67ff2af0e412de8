// Typed data as the wallet prepares a page's request for signing (parse,
// check, the EIP-712 digest and the request as it is signed, for the sheet),
// side by side with the direct digest (parse, then the digest alone), for
// requests of about 100 KB, 400 KB and 1 MB in four shapes, and 6 MB of many
// types; against one Keccak-256 over the request's text as the yardstick:
// time per KB and the ratio to the yardstick stay flat from one size to the
// next when the work is linear. Last, a chain of types too costly to encode,
// which is refused.
//   many types:  a primary type with one field of each of N struct types
//                (requests of many struct types once took minutes: every
//                lookup of a type or a field scanned all keys)
//   flat types:  the same with types of one uint8 field (6 MB: 99,000 types)
//   type tree:   N struct types as a binary tree, a value at each node
//   wide struct: one struct type of N fields
//   many values: an array of N values of one struct type
//   type chain:  N struct types, each holding the next (refused beyond a
//                bound linear in the size of the types)
// Prints the machine's load average before and after (it is shared).

#include "app/core/json/json.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/web3/provider/evm_address_wallet.h"
#include "app/web3/provider/typed_data.h"
#include "testutil/program_usage.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().trimmed().toStdString();
}

Json field(const std::string &name, const std::string &type)
{
    return Json{{"name", name}, {"type", type}};
}

Json request()
{
    Json td = Json::object();
    td["types"]["EIP712Domain"] = Json::array({field("name", "string"), field("chainId", "uint256")});
    td["domain"] = Json{{"name", "Bench"}, {"chainId", 1}};
    return td;
}

const char *kAddress = "0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826";

Json leafValue(int i)
{
    return Json{{"amount", std::to_string(i) + "000000000000000000"}, {"note", "item " + std::to_string(i)},
                {"owner", kAddress}};
}

Json leafFields()
{
    return Json::array({field("amount", "uint256"), field("note", "string"), field("owner", "address")});
}

std::string manyTypes(int n)
{
    Json td = request();
    Json top = Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string type = "Part" + std::to_string(i);
        td["types"][type] = leafFields();
        top.push_back(field("p" + std::to_string(i), type));
        td["message"]["p" + std::to_string(i)] = leafValue(i);
    }
    td["types"]["Order"] = top;
    td["primaryType"] = "Order";
    return qv::json::dump(td);
}

std::string typeTree(int n)
{
    Json td = request();
    for (int i = 0; i < n; ++i) {
        Json fields = leafFields();
        for (int child : {2 * i + 1, 2 * i + 2})
            if (child < n)
                fields.push_back(field("c" + std::to_string(child), "Node" + std::to_string(child)));
        td["types"]["Node" + std::to_string(i)] = fields;
    }
    const std::function<Json(int)> value = [&](int i) {
        Json v = leafValue(i);
        for (int child : {2 * i + 1, 2 * i + 2})
            if (child < n)
                v["c" + std::to_string(child)] = value(child);
        return v;
    };
    td["primaryType"] = "Node0";
    td["message"] = value(0);
    return qv::json::dump(td);
}

std::string wideStruct(int n)
{
    Json td = request();
    Json fields = Json::array();
    for (int i = 0; i < n; ++i) {
        fields.push_back(field("f" + std::to_string(i), i % 2 ? "uint256" : "string"));
        td["message"]["f" + std::to_string(i)] = i % 2 ? Json(i) : Json("text " + std::to_string(i));
    }
    td["types"]["Wide"] = fields;
    td["primaryType"] = "Wide";
    return qv::json::dump(td);
}

std::string manyValues(int n)
{
    Json td = request();
    td["types"]["Item"] = leafFields();
    td["types"]["Batch"] = Json::array({field("items", "Item[]")});
    td["primaryType"] = "Batch";
    td["message"]["items"] = Json::array();
    for (int i = 0; i < n; ++i)
        td["message"]["items"].push_back(leafValue(i));
    return qv::json::dump(td);
}

// Many small types: a primary type with one field of each of N types of
// one uint8.
std::string flatTypes(int n)
{
    Json td = request();
    Json top = Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string type = "F" + std::to_string(i);
        td["types"][type] = Json::array({field("v", "uint8")});
        top.push_back(field("f" + std::to_string(i), type));
        td["message"]["f" + std::to_string(i)] = Json{{"v", i % 256}};
    }
    td["types"]["Flat"] = top;
    td["primaryType"] = "Flat";
    return qv::json::dump(td);
}

std::string typeChain(int n)
{
    Json td = request();
    for (int i = 0; i < n; ++i)
        td["types"]["T" + std::to_string(i)] = Json::array({field("next", "T" + std::to_string(i + 1) + "[]")});
    td["types"]["T" + std::to_string(n)] = Json::array({field("v", "uint8")});
    td["primaryType"] = "T0";
    td["message"]["next"] = Json::array();
    return qv::json::dump(td);
}

double seconds(const std::function<void()> &step, int runs)
{
    step(); // warm-up
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i)
        step();
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

// The count of units that makes a request of about `bytes`.
int unitsFor(const std::function<std::string(int)> &make, std::size_t bytes)
{
    const std::size_t per = make(1000).size() / 1000;
    return int(bytes / per);
}

// What the wallet does with a page's eth_signTypedData_v4 before its sheet.
bool prepare(const QString &text)
{
    qv::web3::EthSignMessage request;
    request.raw = text;
    request.originalMethod = QStringLiteral("eth_signTypedData_v4");
    return qv::web3::EvmAddressWallet::signInput(request).has_value();
}

bool digest(const std::string &text)
{
    const auto parsed = qv::json::parse(text);
    return parsed && qv::web3::eip712Digest(*parsed, true).has_value();
}

} // namespace

const char *const kUsage =
    "usage: bench_typed_data\n"
    "Typed-data digests of requests of 100 KB to 1 MB in four shapes, against Keccak-256 over the\n"
    "same text.\n";

int main(int argc, char **argv)
{
    qv::program::benchArguments(argc, argv, kUsage, 0);
    std::printf("load average before: %s\n", loadAverage().c_str());
    struct Shape
    {
        const char *name;
        std::function<std::string(int)> make;
        std::vector<std::size_t> kb;
        bool refused;
    };
    const Shape shapes[] = {{"many types", manyTypes, {100, 400, 1000}, false},
                            {"flat types", flatTypes, {6000}, false},
                            {"type tree", typeTree, {100, 400, 1000}, false},
                            {"wide struct", wideStruct, {100, 400, 1000}, false},
                            {"many values", manyValues, {100, 400, 1000}, false},
                            {"type chain", typeChain, {4000}, true}};
    std::printf("%-12s %7s %8s %11s %11s %10s %9s\n", "shape", "KB", "units", "prepare ms", "digest ms",
                "us per KB", "/ keccak");
    for (const Shape &shape : shapes) {
        for (const std::size_t kb : shape.kb) {
            const int units = unitsFor(shape.make, kb * 1000);
            const std::string text = shape.make(units);
            const QString qtext = QString::fromStdString(text);
            const int runs = kb >= 4000 ? 1 : kb >= 1000 ? 3 : 6;
            bool prepared = true;
            bool digested = true;
            const double prepareTime = seconds([&] { prepared = prepare(qtext) && prepared; }, runs);
            const double digestTime = seconds([&] { digested = digest(text) && digested; }, runs);
            const double yardstick = seconds(
                [&] {
                    (void)qv::wallet::keccak256(qv::wallet::bytesOf(text));
                },
                runs * 20);
            const bool asExpected = prepared != shape.refused && digested != shape.refused;
            std::printf("%-12s %7.0f %8d %11.1f %11.1f %10.2f %9.0f%s\n", shape.name, text.size() / 1000.0, units,
                        prepareTime * 1000, digestTime * 1000, prepareTime * 1e6 / (text.size() / 1000.0),
                        prepareTime / yardstick,
                        !asExpected ? (shape.refused ? "  (signed!)" : "  (refused!)") : shape.refused ? "  refused" : "");
        }
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
