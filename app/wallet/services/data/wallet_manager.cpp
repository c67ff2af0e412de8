/*
 * Creates, imports and derives wallet accounts, storing the secrets in the vault before the rows
 * that refer to them go into the database. Whole-task operations run through withAppPassword,
 * which asks for the password, runs the task under the loading dialog and turns its result into an
 * Outcome. The one-by-one sub-wallet steps share a cached password instead: checkWalletPWD fills
 * it, previewSubWallet and saveSingleWalletAddress use it, and lock() drops it. Coroutines keep a
 * QPointer to the manager and test it after a wait before they touch its members again.
 */
#include "app/wallet/services/data/wallet_manager.h"

#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/network/await_latch.h"
#include "platform/log.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/multi_chain_wallet.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"

#include <QDateTime>

namespace qv::wallet {

namespace {

qint64 walletManagerNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The end of the current frame: the next turn of the event loop.
QCoro::Task<void> nextFrame()
{
    AwaitLatch latch;
    latch.open();
    co_await latch;
}

// Fills the fields that new account rows share. Type 0 is the default for accounts derived from a
// phrase; importKeyTask and walletMultiChainSync set it to 1 afterwards, and they pass an empty
// wallet id. The row's `id` is not set here, so a row built by this cannot be used where the
// stored id is needed, as in backupStatusUpdate.
AccountAddressData derivedAccountRow(const QString &accountId, const QString &name, const QString &address,
                                     qint64 index, const QString &chainType, const QString &chainId,
                                     const QString &walletId, bool isBackup)
{
    AccountAddressData row;
    row.accountId = accountId;
    row.name = name;
    row.address = address;
    row.accountIndex = index;
    row.chainid = chainId;
    row.chainType = chainType;
    row.walletId = walletId;
    row.type = 0;
    row.isBackup = isBackup;
    row.createdAt = walletManagerNowMs();
    row.updatedAt = walletManagerNowMs();
    return row;
}

// The text view points into `bytes`; fromUtf8 copies it, so the string stays valid when the cached
// password is cleared during a later wait.
QString secretText(const SecureBytes &bytes)
{
    const std::string_view text = textOf(bytes);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// `chainData` may be null; new accounts are then created without an asset download.
WalletManager::WalletManager(DataService &data, ChainDataService *chainData, QObject *parent)
    : QObject(parent), m_data(&data), m_chainData(chainData)
{
}

WalletManager::~WalletManager() = default;

// Needs m_data to be alive and does not test it, so a coroutine must check m_data after a wait
// before it calls this.
AppDatabase &WalletManager::db() const
{
    return m_data->database();
}

// Null when the data service or its dialogs are not there; callers pass the pointer on without a
// test of their own.
LoadingDialog *WalletManager::loading() const
{
    return m_data && m_data->dialogs() ? m_data->dialogs()->loading : nullptr;
}

// A failed read and a missing row both come back as nothing, and only the first is logged. Callers
// therefore answer "mnemonic_not_exist" in both cases.
std::optional<WalletData> WalletManager::walletRow(const QString &walletId, const QString &chainType,
                                                   const QString &chainId)
{
    const auto row = db().accounts().oneWalletByChain(walletId, chainType, chainId);
    if (!row) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("oneWalletByChain fail"), row.error());
        return std::nullopt;
    }
    return row.value();
}

// Unlike walletRow, this logs a missing row as well, with an empty error text, because callers
// expect the network they name to exist.
std::optional<NetworkData> WalletManager::network(const QString &chainType, const QString &chainId)
{
    const auto row = db().networks().oneNetWorkByChain(chainType, chainId);
    if (!row || !row.value()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("oneNetWorkByChain fail"), row ? QString() : row.error());
        return std::nullopt;
    }
    return row.value();
}

// A failed read counts as 0, which callers cannot tell from a chain without accounts.
qint64 WalletManager::walletCount(const QString &chainType, const QString &chainId)
{
    const Result<qint64> count = db().accounts().findAccountCountByChain(chainType, chainId);
    return count ? count.value() : 0;
}

// The number is the count before the new account is stored: with symbol "ETH" the first account is
// "ETH-0", and with two accounts present the next is "ETH-2". It is a count and not an index, so
// it says nothing about the derivation path.
QString WalletManager::walletName(const NetworkData &network)
{
    return network.symbol + u'-' + QString::number(walletCount(network.chainType, network.chainid));
}

// Gives nothing when no password was obtained, and logs that. Without dialogs the vault is asked
// with a null prompt. The caller owns the returned text and tests both itself and m_data again,
// since the user may take any time to answer.
QCoro::Task<std::optional<QString>> WalletManager::askAppPassword()
{
    WalletPasswordPrompt *prompt = m_data->dialogs() ? m_data->dialogs()->prompt : nullptr;
    QCoro::Task<std::optional<QString>> asking = m_data->secureStorage().getAppDataDecryptKey(prompt);
    std::optional<QString> appPassword = co_await asking;
    if (!appPassword)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("getAppDataDecryptKey fail"));
    co_return appPassword;
}

// Starts the download and drops the task: a QCoro task begins at once and goes on without its Task
// object. The caller learns nothing of the outcome, so a failed download does not undo the new
// account.
void WalletManager::startAssetDownload(const QString &address, const QString &chainType, const QString &chainId)
{
    if (m_chainData) {
        QCoro::Task<void> started = m_chainData->fetchAssetsForNewAccount(address, chainType, chainId);
        Q_UNUSED(started) // runs on by itself
    }
}

// Prepares the balance rows of new accounts: one for the chain coin and one for each main token of
// the chain, so two accounts and three main tokens give eight rows, inserted in one batch. The
// callers here ignore the answer, so an account stays created even if its balance rows could not
// be written.
bool WalletManager::createAddressBalance(const QList<AccountAddressData> &accounts, const QString &chainType,
                                         const QString &chainId)
{
    // Failed reads make the rows poorer but do not stop them: without the network the coin has an
    // empty symbol and no price, and without the token list only coin rows are made.
    const auto networkRow = db().networks().oneNetWorkByChain(chainType, chainId);
    const std::optional<NetworkData> net = networkRow ? networkRow.value() : std::nullopt;
    const auto tokens = db().tokens().findTokenByisMain(chainType, chainId);
    const QList<TokenData> mainTokens = tokens ? tokens.value() : QList<TokenData>();
    // Chain types with no known coin decimals are taken to have 18.
    const qint64 coinDecimal = coinDecimals(chainType).value_or(18);
    QList<AddressBalanceCompanion> rows;
    for (const AccountAddressData &a : accounts) {
        // The key joins chain type, chain id, account address and token, with "native" in the
        // token's place for the chain coin: type T, id 1 and address A give "T_1_A_native".
        // newTokenAccountBalance builds the same layout, so both name one token of one account
        // alike; change them together.
        const QString prefix = chainType + u'_' + chainId + u'_' + a.address + u'_';
        AddressBalanceCompanion coin;
        coin.set(&AddressBalanceData::uniqKey, prefix + QStringLiteral("native"))
            .set(&AddressBalanceData::accountId, a.accountId)
            .set(&AddressBalanceData::accountAddress, a.address)
            .set(&AddressBalanceData::tokenAddress, QStringLiteral("native"))
            .set(&AddressBalanceData::chainid, chainId)
            .set(&AddressBalanceData::chainType, chainType)
            .set(&AddressBalanceData::symbol, net ? net->symbol : QString())
            .set(&AddressBalanceData::usdPrice, net ? net->usdPrice : std::nullopt)
            .set(&AddressBalanceData::decimals, coinDecimal)
            .set(&AddressBalanceData::createdAt, walletManagerNowMs())
            .set(&AddressBalanceData::updatedAt, walletManagerNowMs());
        rows.append(coin);
        for (const TokenData &t : mainTokens) {
            AddressBalanceCompanion token;
            token.set(&AddressBalanceData::uniqKey, prefix + t.address)
                .set(&AddressBalanceData::accountId, a.accountId)
                .set(&AddressBalanceData::accountAddress, a.address)
                .set(&AddressBalanceData::tokenAddress, t.address)
                .set(&AddressBalanceData::chainid, chainId)
                .set(&AddressBalanceData::chainType, chainType)
                .set(&AddressBalanceData::symbol, t.symbol)
                .set(&AddressBalanceData::usdPrice, t.usdPrice)
                .set(&AddressBalanceData::decimals, t.decimals)
                .set(&AddressBalanceData::createdAt, walletManagerNowMs())
                .set(&AddressBalanceData::updatedAt, walletManagerNowMs());
            rows.append(token);
        }
    }
    return bool(db().batchInsert(rows));
}

// --- mnemonic wallets and imported keys ----------------------------------------------------

QCoro::Task<Outcome> WalletManager::createFirstWalletFromMnemonicForChain(QString chainType, QString chainId,
                                                                       bool isBackup, CoreMnemonic mnemonic,
                                                                       WalletType walletType,
                                                                       std::optional<QString> accountName)
{
    // The wallet id comes from the phrase itself, so the same phrase is recognised when it is
    // entered again. Both a wallet row and an account row of that id count as existing, but only
    // on this chain; the phrase may still be added to another one. The check comes before the
    // prompt, so no password is asked for a known phrase. A failed read does not count as
    // existing.
    const QString walletId = mnemonic.walletId();
    const auto existingWallet = db().accounts().oneWalletByChain(walletId, chainType, chainId);
    const auto existingAccounts = db().accounts().findWalletsByChain(walletId, chainType, chainId);
    if ((existingWallet && existingWallet.value()) || (existingAccounts && !existingAccounts.value().isEmpty())) {
        co_return Outcome{false, Notice::app(QStringLiteral("wallet.mnemonicExists"))};
    }
    // The lambda refers to this coroutine's arguments, which live on because this frame waits
    // below until the task has ended. The task itself takes copies.
    QCoro::Task<Outcome> creating = withAppPassword(
        [&](QString password) {
            return createFirstTask(chainType, chainId, isBackup, mnemonic, walletType, accountName, password);
        },
        "create_wallet_failed");
    Outcome created = co_await creating;
    co_return created;
}

// Derives the phrase's first account, stores phrase and key in the vault, then writes the wallet
// and account rows. Vault before database matters: an interruption between the two leaves a secret
// without a row, not an account whose key is missing. False and nothing both mean failure to
// withAppPassword; nothing is used when the network row could not be read.
QCoro::Task<std::optional<bool>> WalletManager::createFirstTask(QString chainType, QString chainId, bool isBackup,
                                                                CoreMnemonic mnemonic, WalletType walletType,
                                                                std::optional<QString> accountName,
                                                                QString appPassword)
{
    QPointer<WalletManager> guard(this);
    const QString walletId = mnemonic.walletId();
    MultiChainWallet wallet(mnemonic);
    Result<WalletAccount> derived = wallet.deriveAccount(chainType);
    if (!derived) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("deriveAccount fail"), derived.error());
        co_return false;
    }
    const WalletAccount account = std::move(derived).value();
    QCoro::Task<Status> savingMnemonic = m_data->secureStorage().saveWalletMnemonic(mnemonic, appPassword);
    const Status mnemonicSaved = co_await savingMnemonic;
    // The vault write may outlast the page that started it. Both pointers are tested because the
    // manager and the data service can go away separately.
    if (!guard || !m_data)
        co_return false;
    if (!mnemonicSaved) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("secureStore save mnemonic fail"));
        co_return false;
    }
    QCoro::Task<Status> savingKey = m_data->secureStorage().saveAccountPrivateKey(account.privateKey(), appPassword);
    const Status keySaved = co_await savingKey;
    if (!guard || !m_data)
        co_return false;
    if (!keySaved) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("secureStore save privateKey fail"));
        co_return false;
    }

    const Result<QString> addressResult = account.address();
    // An address that cannot be made becomes an empty string, which also skips the search for an
    // imported account below.
    const QString address = addressResult ? addressResult.value() : QString();
    const qint64 now = walletManagerNowMs();
    WalletData walletData;
    walletData.walletId = walletId;
    walletData.name = QString();
    walletData.accountIndex = 1;
    walletData.walletType = qint64(walletType);
    walletData.isBackup = isBackup;
    walletData.chainid = chainId;
    walletData.chainType = chainType;
    walletData.createdAt = now;
    walletData.updatedAt = walletManagerNowMs();
    const WalletCompanion walletRowValue = WalletCompanion::fromRow(walletData);

    if (!address.isEmpty()) {
        // Only an account of type 1 is adopted. It keeps its row and name, so `accountName` is not
        // used on this path, and no new account row, balance rows or download are made; only the
        // wallet row is added.
        const auto imported = db().accounts().oneAccountByAddress(chainType, chainId, address);
        if (imported && imported.value() && imported.value()->type == 1) {
            // The same key was imported earlier: it becomes this wallet's account.
            const Result<qint64> attached = db().accounts().updateAccountWalletIdByChain(walletId, 0, address, chainId, chainType);
            if (!attached)
                qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("updateAccountWalletIdByChain fail"), attached.error());
            (void)db().insertOne(walletRowValue);
            m_data->changeCurrentAccount(address, chainType, chainId);
            co_return true;
        }
    }
    const std::optional<NetworkData> net = network(chainType, chainId);
    if (!net)
        co_return std::nullopt;
    // A name given by the caller wins; otherwise the name is built from the accounts already on
    // the chain, so this must be read before the insert.
    const QString name = accountName ? *accountName : walletName(*net);
    const AccountAddressData row =
        derivedAccountRow(account.privateKeyHash(), name, address, 0, chainType, chainId, walletId, isBackup);
    // The wallet row and its first account go in through one call, and a failure of it ends the
    // task before the new account is announced or selected.
    if (!db().accounts().insertFirstWalletFromMnemonicForChain(walletRowValue, AccountAddressCompanion::fromRow(row))) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("insert data fail"));
        co_return false;
    }
    Json params = Json::object();
    params["chainType"] = chainType.toStdString();
    params["chainid"] = chainId.toStdString();
    params["walletType"] = enumText(walletType).toStdString();
    params["address"] = address.toStdString();
    m_data->trackEvent(QStringLiteral("create_wallet"), params);
    // These come after the insert because the account is named here only by address and chain, not
    // handed over as a row.
    m_data->initAccount();
    m_data->changeCurrentAccount(address, chainType, chainId);
    // From here on the account exists; neither the balance rows nor the download can change the
    // answer.
    createAddressBalance({row}, chainType, chainId);
    startAssetDownload(address, chainType, chainId);
    co_return true;
}

// Adds a single key without a phrase. The account id is the hash of the private key, so the check
// also finds the key when it came from a phrase on this chain. The same key on another chain does
// not stop the import, and neither does a failed read.
QCoro::Task<Outcome> WalletManager::importPrivateKeyCreateWallet(QString name, QString chainType, QString chainId,
                                                              CorePrivateKey privateKey)
{
    const WalletAccount account = WalletAccount::fromPrivateKey(privateKey, chainType);
    const auto existing = db().accounts().oneAccountByAccountID(chainType, chainId, account.privateKeyHash());
    if (existing && existing.value()) {
        co_return Outcome{false, Notice::wallet(QStringLiteral("wallet_exists"))};
    }
    QCoro::Task<Outcome> importing = withAppPassword(
        [&](QString password) { return importKeyTask(name, chainType, chainId, privateKey, password); },
        "create_wallet_failed");
    Outcome imported = co_await importing;
    co_return imported;
}

// The counterpart of createFirstTask for one key: there is no phrase to save and no wallet row to
// write. The key goes to the vault before the account row, and the results mean the same to
// withAppPassword.
QCoro::Task<std::optional<bool>> WalletManager::importKeyTask(QString name, QString chainType, QString chainId,
                                                              CorePrivateKey privateKey, QString appPassword)
{
    QPointer<WalletManager> guard(this);
    const WalletAccount account = WalletAccount::fromPrivateKey(privateKey, chainType);
    QCoro::Task<Status> saving = m_data->secureStorage().saveAccountPrivateKey(privateKey, appPassword);
    const Status saved = co_await saving;
    if (!guard || !m_data)
        co_return false;
    if (!saved) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("secureStore save privateKey fail"));
        co_return false;
    }
    // The row itself is not used; the test only refuses a chain that has no readable network
    // entry. The account's name comes from the caller.
    if (!network(chainType, chainId))
        co_return std::nullopt;
    const Result<QString> addressResult = account.address();
    const QString address = addressResult ? addressResult.value() : QString();
    // The wallet id is empty because no phrase stands behind the key. The account is marked as
    // backed up from the start, so backupStatusUpdate has nothing to do for it.
    AccountAddressData row =
        derivedAccountRow(account.privateKeyHash(), name, address, 0, chainType, chainId, QString(), true);
    row.type = 1;
    if (!db().insertOne(AccountAddressCompanion::fromRow(row))) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("insert data fail"));
        co_return false;
    }
    Json params = Json::object();
    params["chainType"] = chainType.toStdString();
    params["chainid"] = chainId.toStdString();
    params["address"] = address.toStdString();
    m_data->trackEvent(QStringLiteral("import_pkey"), params);
    m_data->initAccount();
    m_data->changeCurrentAccount(address, chainType, chainId);
    startAssetDownload(address, chainType, chainId);
    createAddressBalance({row}, chainType, chainId);
    co_return true;
}

// --- sub-wallets -------------------------------------------------------------------------------------

QCoro::Task<Outcome> WalletManager::checkWalletPWD(QString chainType, QString chainId, QString walletId)
{
    // Tested before the prompt, so that the user is not asked for a password for a wallet that is
    // not there.
    if (!walletRow(walletId, chainType, chainId)) {
        co_return Outcome{false, Notice::wallet(QStringLiteral("mnemonic_not_exist"))};
    }
    // One prompt serves a whole run of previews and saves; the cached password stays until lock().
    if (!m_cachedAppPassword.empty())
        co_return Outcome{true, {}};
    QPointer<WalletManager> guard(this);
    QCoro::Task<std::optional<QString>> asking = askAppPassword();
    std::optional<QString> appPassword = co_await asking;
    // A refused prompt gives an empty Outcome, so the page gets no error notice for the user's own
    // choice.
    if (!guard || !appPassword)
        co_return Outcome{};
    // Copied into secure memory first, because the next line destroys the text it is read from.
    m_cachedAppPassword = secureUtf8(*appPassword);
    wipe(*appPassword);
    co_return Outcome{true, {}};
}

// Ends the period that checkWalletPWD opened: later previews and saves fail until the password has
// been asked again. It may be called while a preview waits, which is why previewSubWallet looks at
// the cache twice.
void WalletManager::lock()
{
    m_cachedAppPassword.clear();
    m_cachedAppPassword.shrink_to_fit(); // the allocator wipes what it frees
}

// A failed read gives an empty list, the same as a wallet with no accounts. The path is one
// constant for all entries; the account index is what tells them apart.
QList<WalletDataInfo> WalletManager::subWalletList(const QString &chainType, const QString &chainId,
                                                   const QString &walletId)
{
    QList<WalletDataInfo> out;
    const auto rows = db().accounts().findWalletsByChain(walletId, chainType, chainId);
    if (!rows)
        return out;
    for (const AccountAddressData &a : rows.value())
        out.append({QString::fromLatin1(kSubWalletPath), a.accountIndex, a.name, a.address});
    return out;
}

// Describes the next sub-wallet to be made, not one that is stored: the index after the highest
// used and the default name it would get. It has no address, since that needs the phrase;
// previewSubWallet derives it.
std::optional<WalletDataInfo> WalletManager::getLastSubWallet(const QString &chainType, const QString &chainId,
                                                              const QString &walletId)
{
    const std::optional<NetworkData> net = network(chainType, chainId);
    if (!net)
        return std::nullopt;
    const auto highest = db().accounts().oneAccountMaxWalletIndex(chainType, chainId, walletId);
    // With a highest index of 4 the next is 5. With no account found, or a failed read, it is 1,
    // because index 0 belongs to the account made by createFirstTask.
    const qint64 next = highest && highest.value() ? highest.value()->accountIndex + 1 : 1;
    return WalletDataInfo{QString::fromLatin1(kSubWalletPath), next, walletName(*net), std::nullopt};
}

// Derives the account at `index` and stores nothing: the account goes back to the caller, who
// hands it to saveSingleWalletAddress to keep it. checkWalletPWD must have succeeded before, since
// this does not prompt.
QCoro::Task<SubWalletPreview> WalletManager::previewSubWallet(QString chainType, QString chainId, qint64 index,
                                                              QString walletId)
{
    if (!walletRow(walletId, chainType, chainId)) {
        co_return SubWalletPreview{std::nullopt, Notice::wallet(QStringLiteral("mnemonic_not_exist"))};
    }
    if (m_cachedAppPassword.empty()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("getAppDataDecryptKey fail"));
        co_return SubWalletPreview{};
    }
    QPointer<WalletManager> guard(this);
    LoadingScope indicator(loading(), LoadingDialog::Style::indicator);
    // The derivation below runs without a break on this thread, so the event loop needs one turn
    // first for the indicator to be painted.
    QCoro::Task<void> frame = nextFrame();
    co_await frame;
    // lock() may have run during that wait, so the password is tested again before it is read.
    if (!guard || !m_data || m_cachedAppPassword.empty())
        co_return SubWalletPreview{};
    const QString appPassword = secretText(m_cachedAppPassword);
    QCoro::Task<Result<CoreMnemonic>> reading = m_data->secureStorage().readWalletMnemonic(walletId, appPassword);
    Result<CoreMnemonic> mnemonic = co_await reading;
    if (!guard || !m_data)
        co_return SubWalletPreview{};
    if (!mnemonic) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("readWalletMnemonic is null"));
        co_return SubWalletPreview{};
    }
    MultiChainWallet wallet(std::move(mnemonic).value());
    // A negative index is refused before the cast, which would turn -1 into 4294967295. The count
    // of 1 asks for just the account at `index`.
    Result<std::vector<WalletAccount>> accounts =
        index < 0 ? Result<std::vector<WalletAccount>>(fail(QStringLiteral("negative index")))
                  : wallet.deriveAccounts(chainType, 1, quint32(index));
    if (!accounts || accounts.value().size() != 1) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("deriveAccounts fail. accounts.length = ")
                  + QString::number(accounts ? accounts.value().size() : 0));
        co_return SubWalletPreview{};
    }
    const std::optional<NetworkData> net = network(chainType, chainId);
    if (!net)
        co_return SubWalletPreview{};
    co_return SubWalletPreview{SubWalletPreviewInfo{walletName(*net), accounts.value().front()}, {}};
}

// Keeps an account that previewSubWallet derived. The wallet row is read again because the new
// account takes over its wallet id and backup mark, and the cached password must still be there.
QCoro::Task<Outcome> WalletManager::saveSingleWalletAddress(WalletAccount account, QString chainType, QString chainId,
                                                         QString name, QString walletId)
{
    const std::optional<WalletData> wallet = walletRow(walletId, chainType, chainId);
    if (!wallet) {
        co_return Outcome{false, Notice::wallet(QStringLiteral("mnemonic_not_exist"))};
    }
    if (m_cachedAppPassword.empty()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("getAppDataDecryptKey fail"));
        co_return Outcome{};
    }
    QPointer<WalletManager> guard(this);
    const QString accountId = account.privateKeyHash();
    const QString appPassword = secretText(m_cachedAppPassword);
    // Has to be asked before the save, since afterwards the entry is there in either case. The key
    // may already belong to another account, such as an import or the same key on another network;
    // the answer decides whether a rollback may delete it.
    QCoro::Task<bool> checking = m_data->secureStorage().containsEntry(accountId);
    const bool existed = co_await checking;
    if (!guard || !m_data)
        co_return Outcome{};
    QCoro::Task<Status> saving = m_data->secureStorage().saveAccountPrivateKey(account.privateKey(), appPassword);
    const Status saved = co_await saving;
    if (!guard || !m_data)
        co_return Outcome{};
    if (!saved) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("secureStore save privateKey fail"));
        co_return Outcome{false, Notice::app(QStringLiteral("wallet.saveFailed"))};
    }
    const Result<QString> addressResult = account.address();
    const AccountAddressData row =
        derivedAccountRow(accountId, name, addressResult ? addressResult.value() : QString(), account.index(),
                          chainType, chainId, wallet->walletId, wallet->isBackup);
    // A failed insert is reported as "wallet exists". The key is removed only if this call put it
    // in the vault, so another account that uses it does not lose it.
    if (!db().insertOne(AccountAddressCompanion::fromRow(row))) {
        if (!existed) {
            QStringList created{accountId};
            QCoro::Task<void> rollback = removeCreatedKeys(created);
            co_await rollback;
        }
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("insert data fail"));
        // The rollback waits too, so the manager may be gone by now; the notice is then left out.
        co_return Outcome{false, guard ? Notice::app(QStringLiteral("wallet.walletExists")) : Notice()};
    }
    createAddressBalance({row}, chainType, chainId);
    co_return Outcome{true, {}};
}

// Takes keys back out of the vault after a failed insert or save. The caller must list only ids
// that were absent before its own save. A key that cannot be deleted is logged and the rest are
// still tried; the loop stops early only when the manager or the data service has gone.
QCoro::Task<void> WalletManager::removeCreatedKeys(QStringList accountIds)
{
    QPointer<WalletManager> guard(this);
    for (const QString &id : accountIds) {
        if (!guard || !m_data)
            co_return;
        QCoro::Task<Status> removing = m_data->secureStorage().deleteAccountPrivateKey(id);
        const Status removed = co_await removing;
        if (!removed)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Rollback delete privateKey fail: ") + removed.error());
    }
}

// Makes `count` sub-wallets in one go. It asks for the password each time and does not look at the
// one cached by checkWalletPWD, so it works without that call and leaves nothing behind for lock()
// to clear.
QCoro::Task<Outcome> WalletManager::createSubWalletFromMnemonic(QString chainType, QString chainId, int count,
                                                             QString walletId)
{
    const std::optional<WalletData> wallet = walletRow(walletId, chainType, chainId);
    if (!wallet) {
        co_return Outcome{false, Notice::wallet(QStringLiteral("mnemonic_not_exist"))};
    }
    const WalletData walletValue = *wallet;
    QCoro::Task<Outcome> creating = withAppPassword(
        [&](QString password) { return subWalletTask(chainType, chainId, count, walletValue, password); },
        "create_sub_wallet_failed");
    Outcome created = co_await creating;
    co_return created;
}

// The frame around tasks that need the app password. A refused prompt, or a data service gone
// meanwhile, gives an empty Outcome without a notice; a task that fails gives the notice
// `failKey`; success gives true. `failKey` is kept across the waits as a bare pointer, so pass a
// string literal.
QCoro::Task<Outcome> WalletManager::withAppPassword(std::function<QCoro::Task<std::optional<bool>>(QString)> task,
                                                 const char *failKey)
{
    QPointer<WalletManager> guard(this);
    QCoro::Task<std::optional<QString>> asking = askAppPassword();
    std::optional<QString> appPassword = co_await asking;
    if (!guard || !m_data || !appPassword)
        co_return Outcome{};
    const QString password = *appPassword;
    wipe(*appPassword);
    QCoro::Task<std::optional<bool>> running = runUnderLoading(loading(), [&] { return task(password); });
    const std::optional<bool> result = co_await running;
    if (!guard)
        co_return Outcome{};
    // An optional compared with true is equal only when it holds true, so false and nothing both
    // end here.
    if (result != true) {
        co_return Outcome{false, Notice::wallet(QString::fromLatin1(failKey))};
    }
    co_return Outcome{true, {}};
}

// Derives and names all accounts before anything is written, then saves their keys, then inserts
// the rows in one batch. A failed save or insert removes the keys this run added, so the user can
// simply try again.
QCoro::Task<std::optional<bool>> WalletManager::subWalletTask(QString chainType, QString chainId, int count,
                                                              WalletData wallet, QString appPassword)
{
    QPointer<WalletManager> guard(this);
    QCoro::Task<Result<CoreMnemonic>> reading = m_data->secureStorage().readWalletMnemonic(wallet.walletId, appPassword);
    Result<CoreMnemonic> mnemonic = co_await reading;
    if (!guard || !m_data)
        co_return false;
    if (!mnemonic) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("readWalletMnemonic is null"));
        co_return false;
    }
    const auto highest = db().accounts().oneAccountMaxWalletIndex(chainType, chainId, wallet.walletId);
    // Continues after the highest stored index: with 2 as the highest and a count of 3, the
    // accounts 3, 4 and 5 are derived. Without any stored account it begins at 1.
    const qint64 start = highest && highest.value() ? highest.value()->accountIndex + 1 : 1;
    MultiChainWallet multi(std::move(mnemonic).value());
    // Zero and negative counts are refused before the cast to unsigned, which would make a huge
    // count out of -1.
    Result<std::vector<WalletAccount>> derived =
        count <= 0 ? Result<std::vector<WalletAccount>>(fail(QStringLiteral("no count")))
                   : multi.deriveAccounts(chainType, quint32(count), quint32(start));
    const std::size_t derivedCount = derived ? derived.value().size() : 0;
    // Fewer accounts than asked for is a failure as well; no part of the set is kept.
    if (!derived || derivedCount != std::size_t(count)) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("deriveAccounts fail. accounts.length = ") + QString::number(derivedCount));
        co_return false;
    }
    const std::vector<WalletAccount> accounts = std::move(derived).value();
    const auto networkRow = db().networks().oneNetWorkByChain(chainType, chainId);
    // Only the name depends on the network here, so a missing network falls back to "ETH" and does
    // not stop the task as it does in createFirstTask.
    const QString symbol = networkRow && networkRow.value() ? networkRow.value()->symbol : QStringLiteral("ETH");
    // Read once and counted up by hand, because the new rows are not stored yet and walletName
    // would give them all the same number. With 4 accounts on the chain, three new ones end in 4,
    // 5 and 6.
    qint64 n = walletCount(chainType, chainId);
    QList<AccountAddressData> rows;
    for (const WalletAccount &a : accounts) {
        const Result<QString> address = a.address();
        rows.append(derivedAccountRow(a.privateKeyHash(), symbol + u'-' + QString::number(n++),
                                      address ? address.value() : QString(), a.index(), chainType, chainId,
                                      wallet.walletId, wallet.isBackup));
    }

    // Keys first; what this task adds to the vault it removes again on failure.
    QStringList created;
    for (const WalletAccount &a : accounts) {
        const QString id = a.privateKeyHash();
        // Must come before the save of the same key: only a key that was absent may be put on the
        // rollback list.
        QCoro::Task<bool> checking = m_data->secureStorage().containsEntry(id);
        const bool existed = co_await checking;
        if (!guard || !m_data)
            co_return false;
        QCoro::Task<Status> saving = m_data->secureStorage().saveAccountPrivateKey(a.privateKey(), appPassword);
        const Status saved = co_await saving;
        if (!guard || !m_data)
            co_return false;
        if (!saved) {
            // `created` holds the keys of earlier rounds only; the one that failed just now was
            // not added to it.
            QCoro::Task<void> rollback = removeCreatedKeys(created);
            co_await rollback;
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("secureStore save privateKey fail, rolled back"));
            co_return false;
        }
        if (!existed)
            created.append(id);
    }
    QList<AccountAddressCompanion> companions;
    for (const AccountAddressData &row : rows)
        companions.append(AccountAddressCompanion::fromRow(row));
    // Until this succeeds no account refers to the new keys, so on failure they can be taken out
    // again.
    if (!db().batchInsert(companions)) {
        QCoro::Task<void> rollback = removeCreatedKeys(created);
        co_await rollback;
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("insert data fail"));
        co_return false;
    }
    createAddressBalance(rows, chainType, chainId);
    co_return true;
}

// --- other networks, backup mark and tokens ------------------------------------------------------------

QCoro::Task<bool> WalletManager::walletMultiChainSync(AccountAddressData account, QList<NetworkData> networks)
{
    LoadingScope overlay(loading(), LoadingDialog::Style::text);
    QList<AccountAddressData> rows;
    for (const NetworkData &net : networks) {
        // The copy keeps the account id, which is the key's hash, so it uses the vault entry
        // already there and needs no password. It is not tied to the phrase, even if the source
        // account is: its wallet id is empty, and like an imported key it has type 1 and counts as
        // backed up.
        AccountAddressData row = derivedAccountRow(account.accountId, account.name, account.address,
                                                   account.accountIndex, net.chainType, net.chainid, QString(), true);
        row.type = 1;
        rows.append(row);
    }
    QList<AccountAddressCompanion> companions;
    for (const AccountAddressData &row : rows)
        companions.append(AccountAddressCompanion::fromRow(row));
    if (!db().batchInsert(companions)) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("insert datas fail"));
        co_return false;
    }
    // Done only after the batch has gone in, so no download is started for an account that was not
    // stored. Each row goes by its own chain, as one call covers several networks.
    for (const AccountAddressData &row : rows) {
        startAssetDownload(row.address, row.chainType, row.chainid);
        createAddressBalance({row}, row.chainType, row.chainid);
    }
    co_return true;
}

QCoro::Task<std::optional<QStringList>> WalletManager::readMnemonicWords(QString walletId)
{
    if (!m_data)
        co_return std::nullopt;
    QPointer<WalletManager> guard(this);
    // Asks anew each time and ignores the cached password, so showing the words takes a password
    // prompt of its own even while sub-wallets are being made.
    const std::optional<QString> appPassword = co_await askAppPassword();
    if (!guard || !appPassword || !m_data)
        co_return std::nullopt;
    QCoro::Task<Result<CoreMnemonic>> reading = m_data->secureStorage().readWalletMnemonic(walletId, *appPassword);
    Result<CoreMnemonic> mnemonic = co_await reading;
    // No member is used after this last wait, so the manager need not be tested again. A phrase
    // that cannot be read looks the same to the caller as a refused prompt.
    if (!mnemonic)
        co_return std::nullopt;
    // The view belongs to `mnemonic`, which has to stay alive until the text is copied. The split
    // relies on single spaces between words; a double space would give an empty entry.
    const std::string_view text = mnemonic.value().words();
    co_return QString::fromUtf8(text.data(), qsizetype(text.size())).split(u' ');
}

// Marks the account as backed up; one that already carries the mark succeeds without a write.
bool WalletManager::backupStatusUpdate(const AccountAddressData &account)
{
    if (account.isBackup)
        return true;
    // An account without a wallet id stands alone and is marked by its own row. For one from a
    // phrase the update goes by wallet and chain, since writing down the phrase covers the other
    // accounts derived from it there. The same wallet on another network is not touched.
    const Result<qint64> changed = account.walletId.isEmpty()
                                       ? db().accounts().updateAccountBackupStatusByID(account.id)
                                       : db().accounts().updateAccountBackupStatusByChain(account.walletId, account.chainType,
                                                                               account.chainid);
    // An update that ran but changed no row counts as a failure too, so success means that a mark
    // was really stored.
    if (!changed || changed.value() <= 0) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("update backup status fail"));
        return false;
    }
    // `account` is the caller's copy and the data service holds its own current account; selecting
    // it again makes the service take up the changed row. Ids are compared because one address can
    // have rows on several networks.
    if (m_data->currentAccount() && m_data->currentAccount()->id == account.id)
        m_data->changeCurrentAccount(account.address, account.chainType, account.chainid);
    return true;
}

QCoro::Task<bool> WalletManager::newAddToken(AccountAddressData account, QString chainType, QString chainId,
                                             qint64 decimals, QString symbol, QString tokenAddress)
{
    QPointer<WalletManager> guard(this);
    LoadingScope indicator(loading(), LoadingDialog::Style::indicator);
    QCoro::Task<void> frame = nextFrame();
    co_await frame;
    if (!guard || !m_data)
        co_return false;
    // A failed read and an unknown token are kept apart: the first stops here, and only the second
    // leads to a new token row.
    const auto known = db().tokens().oneTokenByChainAddress(chainType, chainId, tokenAddress);
    if (!known) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to add newAddToken"), known.error());
        co_return false;
    }
    // For a token the chain already has, the stored symbol and decimals are used and the ones
    // passed in are ignored.
    if (known.value())
        co_return newTokenAccountBalance(account, *known.value());
    // Stored as a listed main token of the chain, not just of this account, so
    // createAddressBalance also prepares a row of it for accounts made later on the same chain.
    // Name and logo stay empty, as the caller supplies neither.
    TokenCompanion row;
    row.set(&TokenData::address, tokenAddress)
        .set(&TokenData::chainid, chainId)
        .set(&TokenData::chainType, chainType)
        .set(&TokenData::name, QString())
        .set(&TokenData::symbol, symbol)
        .set(&TokenData::decimals, decimals)
        .set(&TokenData::coinLogo, QString())
        .set(&TokenData::showStatus, qint64(1))
        .set(&TokenData::source, qint64(1))
        .set(&TokenData::isMain, true)
        .set(&TokenData::createdAt, walletManagerNowMs())
        .set(&TokenData::updatedAt, walletManagerNowMs());
    if (!db().insertOne(row))
        co_return false;
    // Read back so that the balance row is built from what the database holds, by the same path as
    // for a known token.
    const auto stored = db().tokens().oneTokenByChainAddress(chainType, chainId, tokenAddress);
    if (!stored || !stored.value())
        co_return false;
    co_return newTokenAccountBalance(account, *stored.value());
}

// Puts the token on the account's home by giving it a balance row, with the key laid out as in
// createAddressBalance. The chain comes from the token and not from the account, so the two must
// belong to the same chain. No amount is set here, only the symbol, price and decimals.
bool WalletManager::newTokenAccountBalance(const AccountAddressData &account, const TokenData &token)
{
    AddressBalanceCompanion row;
    row.set(&AddressBalanceData::uniqKey,
            token.chainType + u'_' + token.chainid + u'_' + account.address + u'_' + token.address)
        .set(&AddressBalanceData::accountId, account.accountId)
        .set(&AddressBalanceData::accountAddress, account.address)
        .set(&AddressBalanceData::tokenAddress, token.address)
        .set(&AddressBalanceData::chainid, token.chainid)
        .set(&AddressBalanceData::chainType, token.chainType)
        .set(&AddressBalanceData::symbol, token.symbol)
        .set(&AddressBalanceData::usdPrice, token.usdPrice)
        .set(&AddressBalanceData::decimals, token.decimals)
        .set(&AddressBalanceData::createdAt, walletManagerNowMs())
        .set(&AddressBalanceData::updatedAt, walletManagerNowMs());
    return bool(db().insertOne(row));
}

} // namespace qv::wallet
