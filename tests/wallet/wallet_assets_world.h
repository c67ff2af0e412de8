/*
 * Brings up one wallet host against loopback servers and fills its database by direct inserts, so
 * asset views can be driven without outside services. start() must succeed first, because db(),
 * assets() and the row helpers all go through `host`; open() then registers the controllers and
 * wraps the test's widget in the app. Network, account, token and balance rows share the kEvm,
 * kChain and kMe constants, which is how the balance query finds them. The free functions at the
 * end build hex results in ABI form for string and integer calls.
 */
#pragma once

// A started wallet of one window for the asset views: fixture folders, a
// fake node and chain-data service on loopback, the local network, one
// account with balance rows, the controllers registered, and the window's
// wallet app (navigator, toasts, loading overlay) around `home`.

#include "app/ui/app_navigator.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/db/app_database.h"
#include "fake_secret_store.h"
#include "fakes/fake_chain_data.h"
#include "fakes/fake_evm_node.h"
#include "platform/app_config.h"
#include "recording_toaster.h"
#include "wallet_net_fixture.h"

#include <QDateTime>
#include <QTest>

namespace qv::test {

inline const QString kEvm = QStringLiteral("evm");
inline const QString kChain = QStringLiteral("31337");
inline const QString kMe = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");

// Declaration order matters: the host keeps raw pointers to `kv`, `vault` and `connectivity`, so
// they stand before it and are destroyed after it. `app` follows `host` for the same reason, and
// `dir` comes first so that the folders go last.
struct AssetsWorld
{
    QTemporaryDir dir;
    MemorySecrets kv;
    FakeSecretStore vault;
    std::unique_ptr<Connectivity> connectivity = Connectivity::manual();
    FakeEvmNode node;
    FakeChainData chainData;
    std::unique_ptr<WalletHost> host;
    std::unique_ptr<WalletHostApp> app;
    RecordingToaster toaster;
    AccountAddressData account;
    // Set it before start(), which reads it once while building the network row.
    QString rpcUrl; // the network's node; empty: the fake node

    // Starts the wallet; `network` false leaves the account without a network row.
    bool start(bool network = true)
    {
        // Both servers listen before anything else, since their addresses go into the setting and
        // the network row below.
        if (!node.listenAll() || !chainData.listen())
            return false;
        // AppConfig is one instance for the whole process, so this value outlives the struct; the
        // next world overwrites it with its own origin in start().
        AppConfig::instance().set(QLatin1String(HalventoStrandnetRequest::kOriginSetting), chainData.origin());
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        WalletHost::Deps deps;
        deps.folders = WalletFolders(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
        deps.kvSecrets = &kv;
        deps.vaultSecrets = &vault;
        deps.connectivity = connectivity.get();
        host = std::make_unique<WalletHost>(std::move(deps));
        // Blocks in an event loop until the bootstrap coroutine ends. The inserts below need the
        // database this opens.
        if (!await(host->bootstrap().ensureInitialized(false)))
            return false;
        // No capabilities service here: the dashboard reads an empty answer.
        host->container()->auth().capabilitiesFetcher = []() -> QCoro::Task<std::optional<Json>> {
            co_return Json::object();
        };
        if (network) {
            NetworkData row;
            row.rpcUrl = rpcUrl.isEmpty() ? node.url(QStringLiteral("/a")) : rpcUrl;
            row.chainid = kChain;
            row.chainType = kEvm;
            row.name = QStringLiteral("Local Anvil");
            row.symbol = QStringLiteral("ETH");
            row.decimals = 18;
            row.showStatus = 1;
            row.sort = 1;
            row.source = 0;
            if (!db().insertOne(NetworkCompanion::fromRow(row)))
                return false;
        }
        account.accountId = QStringLiteral("acct-1");
        account.name = QStringLiteral("ETH-0");
        account.address = kMe;
        account.chainid = kChain;
        account.chainType = kEvm;
        account.type = 1;
        account.isBackup = false;
        account.createdAt = account.updatedAt = QDateTime::currentMSecsSinceEpoch();
        if (!db().insertOne(AccountAddressCompanion::fromRow(account)))
            return false;
        // Reads the row back so that `account` holds what the database stored rather than what was
        // filled in above. The dereference relies on the insert just made with the same type,
        // chain and address.
        account = *db().accounts().oneAccountByAddress(kEvm, kChain, kMe).value();
        // The partner sign-in's token, for the chain-data service.
        const QString token = chainData.accessToken;
        // The lambda owns a copy of the token, so changing chainData.accessToken after start() has
        // no effect on what the wallet sends. The second callback has no token to offer and
        // answers std::nullopt.
        host->container()->auth().bind([token] { return std::optional<QString>(token); },
                                       []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        return true;
    }

    // Registers the controllers (the account is current) and builds the app around `home`.
    void open(std::function<QWidget *(WalletHost *)> makeHome)
    {
        // The account row from start() has to exist by now, and it is loaded before the
        // controllers are registered.
        host->data()->initAccount();
        host->registerControllers();
        // makeHome runs only at this point, so the widget it builds meets a host with its account
        // and controllers in place.
        app = std::make_unique<WalletHostApp>(host.get(), makeHome(host.get()), WalletHostApp::Options{});
        app->resize(1100, 760);
        // Set after the app is built, so the recorder is the toaster in place when open() returns.
        host->toast().setToaster(&toaster);
    }

    AppDatabase &db() { return host->data()->database(); }
    MyAssetsController *assets() { return host->assetsController(); }

    // Inserts a token row on the local chain with a fixed price of 1.0; addBalance() takes the
    // price per row instead.
    void addToken(const QString &address, const QString &symbol, const QString &name, qint64 source,
                  qint64 decimals = 18, qint64 sort = 0, qint64 showStatus = 1)
    {
        TokenData token;
        token.address = address;
        token.chainid = kChain;
        token.chainType = kEvm;
        token.name = name;
        token.symbol = symbol;
        token.decimals = decimals;
        token.showStatus = showStatus;
        token.sort = sort;
        token.source = source;
        token.usdPrice = 1.0;
        // A failing QVERIFY marks the test as failed but returns from this helper only, so the
        // calling test function runs on.
        QVERIFY(db().insertOne(TokenCompanion::fromRow(token)));
    }

    // Needs start() to have run, because the row takes its accountId from `account`. Pass
    // std::nullopt as `price` for a balance without one.
    void addBalance(const QString &token, const QString &symbol, const QString &balance, std::optional<double> price)
    {
        AddressBalanceCompanion row;
        // The key joins type, chain, owner and token with underscores: token "0xabc" gives
        // "evm_31337_0xf39F…2266_0xabc". Two calls with the same token therefore produce the same
        // key.
        row.set(&AddressBalanceData::uniqKey, kEvm + u'_' + kChain + u'_' + kMe + u'_' + token)
            .set(&AddressBalanceData::accountId, account.accountId)
            .set(&AddressBalanceData::accountAddress, kMe)
            .set(&AddressBalanceData::tokenAddress, token)
            .set(&AddressBalanceData::chainid, kChain)
            .set(&AddressBalanceData::chainType, kEvm)
            .set(&AddressBalanceData::symbol, symbol)
            .set(&AddressBalanceData::balance, balance)
            .set(&AddressBalanceData::usdPrice, price)
            .set(&AddressBalanceData::decimals, qint64(18))
            .set(&AddressBalanceData::createdAt, qint64(1))
            .set(&AddressBalanceData::updatedAt, qint64(1));
        QVERIFY(db().insertOne(row));
    }

    // Token addresses of the account's balance rows in query order, lower-cased so that tests can
    // compare them whatever the checksum casing.
    QStringList homeTokens()
    {
        QStringList out;
        const QList<AddressBalanceData> rows = db().balances().findBalanceByChainAddress(kEvm, kChain, kMe).value();
        for (const AddressBalanceData &row : rows)
            out.append(row.tokenAddress.toLower());
        return out;
    }
};

// The ABI result of a string function.
inline QString abiString(const QString &text)
{
    // The length word further down counts UTF-8 bytes, not characters, so the text is encoded
    // first.
    const QByteArray bytes = text.toUtf8();
    QString data = QString::fromLatin1(bytes.toHex());
    // Pads the hex to whole 32-byte words. "ETH" is 6 digits and gets (64 - 6) % 64 = 58 zeros;
    // the outer modulo keeps an empty text or an exactly full word from gaining an extra word.
    data += QString((64 - data.size() % 64) % 64, u'0');
    // Three parts: the offset of the string data (32, written as 20 in hex), the byte length, then
    // the padded bytes. For "ETH" the length word ends in 3 and the result is three words long.
    return QStringLiteral("0x") + QString::number(32, 16).rightJustified(64, u'0')
           + QString::number(bytes.size(), 16).rightJustified(64, u'0') + data;
}

// One 32-byte word, right-aligned: 18 becomes 62 zeros followed by "12". Pass zero or more, as a
// negative value would not be sign-extended to the full word.
inline QString abiWord(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(64, u'0');
}

} // namespace qv::test
