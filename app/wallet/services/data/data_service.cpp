/*
 * Opens the wallet's vault, database and managers and keeps track of the current account and
 * network. A switch to an account runs through changeCurrentAccountInternal(), which sets both
 * members, stores the account and then fires the change event. Deleting the current account, here
 * or in another window, leads to defaultSelectedAccount(), which looks for a successor. The
 * signing methods read the key from the vault for each call, through privateKeyHex() and
 * privateKey(), and hand back either a signature or an empty result with a notice.
 */
#include "app/wallet/services/data/data_service.h"

#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/data/api_impl.h"
#include "app/wallet/services/data/wallet_db_open.h"
#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/hive/activity_manager.h"
#include "app/wallet/services/hive/custom_rpc_manager.h"
#include "app/wallet/services/hive/track_event_manager.h"
#include "app/wallet/services/network/await_latch.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/network/wallet_stats_service.h"
#include "app/wallet/services/records/option_lits_manager.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "platform/log.h"

#include <QPointer>
#include <QTimer>

namespace qv::wallet {

namespace {

QString accountText(const std::optional<AccountAddressData> &account)
{
    return account ? qv::json::dumpText(account->toJson()) : QStringLiteral("null");
}

QString networkText(const std::optional<NetworkData> &network)
{
    return network ? rowcodec::debugText(*network, "NetworkData") : QStringLiteral("null");
}

// Folds a failed query and a missing row into the same empty result; only the failure is logged. A
// caller that has to tell them apart must look at the Result itself.
template <class T>
std::optional<T> valueOrNone(const Result<std::optional<T>> &r, const char *what)
{
    if (!r) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QString::fromLatin1(what), r.error());
        return std::nullopt;
    }
    return r.value();
}

} // namespace

// Builds the service step by step. Any failing step returns an error, and the half-built service
// is destroyed with its unique_ptr. Folders, configuration, secrets and auth are required; kit and
// dialogs may be null, which means no events and no password prompt.
QCoro::Task<Result<std::unique_ptr<DataService>>> DataService::init(bool allowRecovery, bool enableBoxes,
                                                                     DataServiceDeps deps)
{
    const auto failed = [](const QString &error) -> Result<std::unique_ptr<DataService>> {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("init data service error. e:") + error);
        return fail(QStringLiteral("init DataService failed: ") + error);
    };
    if (!deps.folders || !deps.folders->isInitialized() || !deps.config || !deps.secrets || !deps.auth)
        co_return failed(QStringLiteral("the wallet folders, configuration service, secret store and partner hooks "
                                        "must be ready first"));

    std::unique_ptr<DataService> service(new DataService());
    service->m_config = deps.config;
    service->m_kit = deps.kit;
    service->m_dialogs = deps.dialogs;

    // 1. The vault, its secret-store entries scoped to this folder's database.
    const QString dbUuid = deps.config->storage().readDbUuid();
    // Made before the database because opening the database takes a pointer to the vault. The
    // service keeps ownership; the opener only borrows it.
    service->m_secureStorage =
        std::make_unique<SecureStorageImpl>(deps.folders->appSupportDir(), *deps.secrets, dbUuid);

    // 2. The database of this installation (one per file in the process).
    const QString path = WalletDbOpener::databasePath(deps.folders->appSupportDir(), dbUuid);
    SecureStorageImpl *vault = service->m_secureStorage.get();
    QCoro::Task<Result<std::shared_ptr<AppDatabase>>> opening =
        WalletDbOpener::initDB(path, allowRecovery, vault, deps.openNotes);
    Result<std::shared_ptr<AppDatabase>> opened = co_await opening;
    if (!opened)
        co_return failed(opened.error());
    service->m_database = std::move(opened).value();
    QPointer<DataService> follower(service.get());
    // The database object can be shared by several services, and each hears the announcements of
    // all. Its own are skipped by comparing the origin, since the announcing service has already
    // updated its state.
    service->m_accountsListener = service->m_database->addAccountsListener([follower](const void *origin) {
        if (!follower || origin == follower.data())
            return;
        // After the announcing window's own step has ended.
        QTimer::singleShot(0, follower.data(), [follower] {
            if (follower)
                follower->followAccountsOfOtherWindow();
        });
    });

    // 3. The boxes, or managers without them.
    if (enableBoxes) {
        BoxEngine *boxes = deps.config->boxes();
        // Boxes that were asked for but are missing end the start with an error; there is no
        // silent change to the disabled managers.
        if (!boxes)
            co_return failed(QStringLiteral("the key-value boxes are not available"));
        auto track = TrackEventManager::init(*boxes);
        if (!track)
            co_return failed(track.error());
        service->m_trackEventManager = std::move(track).value();
        service->m_trackEventManager->initialize(deps.config->connectivityMonitor(),
                                                 WalletStatsService::uploader(*deps.config));
        auto rpc = CustomRPCManager::init(*boxes);
        if (!rpc)
            co_return failed(rpc.error());
        service->m_customRpcManager = std::move(rpc).value();
        auto activity = ActivityManager::init(*boxes);
        if (!activity)
            co_return failed(activity.error());
        service->m_activityManager = std::move(activity).value();
    } else {
        // The disabled managers keep the pointers set, so trackEvent() and others can call through
        // them without asking which mode is on.
        service->m_trackEventManager = TrackEventManager::disabled();
        service->m_customRpcManager = CustomRPCManager::disabled();
        service->m_activityManager = ActivityManager::disabled();
    }

    // 4. The history fetcher, then the restore of the current account.
    EventBus *bus = deps.kit ? &deps.kit->eventBus() : nullptr;
    service->m_api = std::make_unique<ApiImpl>(*deps.config, *deps.auth, *service->m_database, bus);
    // The restore comes first, so whoever waits in accountReady() finds its outcome in place.
    // Ready means that the restore has run, not that there is an account: the current account may
    // be empty.
    service->initAccount();
    service->markAccountReady();
    co_return service;
}

DataService::~DataService()
{
    // The shared database may outlive this service, so the listener has to be taken out. Both
    // checks are needed because a failed init() destroys a service that has no database or
    // listener yet.
    if (m_database && m_accountsListener)
        m_database->removeAccountsListener(m_accountsListener);
}

QCoro::Task<void> DataService::accountReady()
{
    if (m_accountReady)
        co_return;
    AwaitLatch latch;
    m_readyWaiters.push_back(latch.opener());
    co_await latch;
}

void DataService::markAccountReady()
{
    m_accountReady = true;
    // The list is emptied before the first waiter is opened, so code that runs on from a waiter
    // can't change the vector being walked.
    for (const auto &open : std::exchange(m_readyWaiters, {}))
        open();
}

// The event is fired without data, so the current account and network must be set, or cleared,
// before this call. Without a kit nothing is fired.
void DataService::fireAccountChange()
{
    if (m_kit)
        m_kit->eventBus().fire(CurrentAccountChangeEvent{});
}

// A failed count is logged and treated like a count of 0. The signal is sent only when the answer
// flips: going from 0 to 1 accounts emits true, going from 1 to 2 emits nothing.
void DataService::checkWalletCreated()
{
    const Result<qint64> count = m_database->accounts().countWalletAccount();
    if (!count)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("countWalletAccount fail"), count.error());
    const bool created = count && count.value() > 0;
    if (created != m_walletCreated) {
        m_walletCreated = created;
        emit walletCreatedChanged(created);
    }
}

// Announces last, so that other windows on the same database follow once this one has settled; the
// listener of this service ignores the call because it is the origin.
void DataService::initAccount()
{
    checkWalletCreated();
    restoreCurrentAccount();
    m_database->announceAccountsChanged(this);
}

// Three cases: a current account that still has its row is kept, one whose row is gone is
// replaced, and without a current account the restore is tried once accounts exist.
void DataService::followAccountsOfOtherWindow()
{
    checkWalletCreated();
    if (m_currentAccount) {
        // A copy is needed: defaultSelectedAccount() takes a reference and resets m_currentAccount
        // before it reads the chain from it.
        const AccountAddressData current = *m_currentAccount;
        const bool gone = !valueOrNone(m_database->accounts().oneAccountByAddress(current.chainType, current.chainid,
                                                                                  current.address),
                                       "oneAccountByAddress fail");
        if (gone) {
            // As if it had been deleted here: the remembered account goes too.
            if (Status removed = m_config->storage().deleteData(); !removed)
                qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ",
                               QStringLiteral("remove current account fail"), removed.error());
            defaultSelectedAccount(current);
        }
        return;
    }
    if (m_walletCreated)
        restoreCurrentAccount();
}

// Looks for the remembered account first and for the latest row in the database second. Only
// address, chain type and chain id are passed on, so that the account and its network are read
// afresh. If neither source has an account, the event is still fired to let listeners show that.
void DataService::restoreCurrentAccount()
{
    m_currentAccount.reset();
    const StorageImpl::StoredAccount stored = m_config->storage().getCurrentAccount();
    if (stored.status == StorageImpl::StoredAccount::Status::Found)
        m_currentAccount = AccountAddressData::fromJson(stored.value);
    if (!m_currentAccount)
        m_currentAccount = valueOrNone(m_database->accounts().oneAccountLatest(), "oneAccountLatest fail");
    if (m_currentAccount) {
        const AccountAddressData account = *m_currentAccount;
        changeCurrentAccountInternal(account.address, account.chainType, account.chainid);
    } else {
        fireAccountChange();
    }
}

// Without a given account, both rows are looked up by the three texts. With one, the given rows
// are used as they are and the texts are ignored, so the caller must pass the network as well. If
// either row is missing, this logs and returns: nothing is set, stored or fired.
void DataService::changeCurrentAccountInternal(const QString &address, const QString &chainType,
                                               const QString &chainId,
                                               const std::optional<AccountAddressData> &givenAccount,
                                               const std::optional<NetworkData> &givenNetwork)
{
    std::optional<AccountAddressData> account = givenAccount;
    std::optional<NetworkData> network = givenNetwork;
    if (!givenAccount) {
        account = valueOrNone(m_database->accounts().oneAccountByAddress(chainType, chainId, address), "oneAccountByAddress fail");
        network = valueOrNone(m_database->networks().oneNetWorkByChain(chainType, chainId), "oneNetWorkByChain fail");
    }
    if (!account || !network) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("failed to load account or network"));
        return;
    }
    m_currentAccount = account;
    m_currentNetwork = network;
    // A failed write is only logged. The switch still holds in memory and the event still goes
    // out, but the stored account is not known to match it.
    if (Status stored = m_config->storage().changeCurrentAccount(account->toJson()); !stored)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("store current account fail"), stored.error());
    fireAccountChange();
}

// Prefers the same address on the wanted chain and otherwise takes the first account found there.
// If A is asked for and the chain holds only B and C in that order, B is returned. Empty means
// that the chain has no account or the query failed.
std::optional<AccountAddressData> DataService::networkAccount(const QString &chainType, const QString &chainId,
                                                              const QString &address)
{
    if (auto own = valueOrNone(m_database->accounts().oneAccountByAddress(chainType, chainId, address), "oneAccountByAddress fail"))
        return own;
    const auto all = m_database->accounts().findAccountByChain(chainType, chainId);
    if (!all) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("findAccountByChain fail"), all.error());
        return std::nullopt;
    }
    if (all.value().isEmpty())
        return std::nullopt;
    return all.value().constFirst();
}

// May end on another address than the one asked for, as networkAccount() falls back to the chain's
// first account. Both rows are handed on, which saves a second lookup.
void DataService::changeCurrentAccount(const QString &address, const QString &chainType, const QString &chainId)
{
    const std::optional<AccountAddressData> account = networkAccount(chainType, chainId, address);
    const std::optional<NetworkData> network =
        valueOrNone(m_database->networks().oneNetWorkByChain(chainType, chainId), "oneNetWorkByChain fail");
    if (!account || !network) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("invalid account or network: account=") + accountText(account)
                  + QStringLiteral(", network=") + networkText(network));
        return;
    }
    changeCurrentAccountInternal(account->address, account->chainType, account->chainid, account, network);
    // Runs after the switch is complete, so a failure to clear the list doesn't undo it; the
    // signal passes the error on instead. The pointer is tested as well because it is dereferenced
    // next.
    if (m_config->boxesEnabled() && m_config->boxes()) {
        OptionLitsManager &options = OptionLitsManager::getInstance(*m_config->boxes());
        if (Status cleared = options.clear(); !cleared) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("clear option list fail"), cleared.error());
            emit optionListNotCleared(cleared.error());
        }
    }
}

// The result tells only whether the row was deleted; trouble with the remembered account
// afterwards is logged and still gives true. Other windows are told last, when the row is gone and
// this window has chosen its next account.
bool DataService::deleteAccount(const AccountAddressData &account)
{
    if (Status deleted = m_database->accounts().deleteAccount(account); !deleted) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("delete account failed: ") + accountText(account));
        return false;
    }
    if (isCurrentAccount(account)) {
        // Has to come before defaultSelectedAccount(), which reads the remembered account first
        // and would otherwise pick the deleted one again.
        if (Status removed = m_config->storage().deleteData(); !removed)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("remove current account fail"), removed.error());
        checkWalletCreated();
        defaultSelectedAccount(account);
    }
    m_database->announceAccountsChanged(this);
    return true;
}

// Picks a successor: the remembered account if there is one, else the latest row looked up with
// the deleted account's chain. If none is found, both members stay empty and the event reports it.
// The argument must not refer to m_currentAccount, which is reset before the chain is read.
void DataService::defaultSelectedAccount(const AccountAddressData &deleted)
{
    m_currentAccount.reset();
    m_currentNetwork.reset();
    const StorageImpl::StoredAccount stored = m_config->storage().getCurrentAccount();
    if (stored.status == StorageImpl::StoredAccount::Status::Found)
        m_currentAccount = AccountAddressData::fromJson(stored.value);
    if (!m_currentAccount)
        m_currentAccount = valueOrNone(m_database->accounts().oneAccountChainIdLatest(deleted.chainid, deleted.chainType),
                                       "oneAccountChainIdLatest fail");
    if (m_currentAccount) {
        const AccountAddressData next = *m_currentAccount;
        changeCurrentAccountInternal(next.address, next.chainType, next.chainid);
    } else {
        fireAccountChange();
    }
}

// Compares row ids and not contents, so an account that was just renamed still counts as the
// current one. False when either side is empty.
bool DataService::isCurrentAccount(const std::optional<AccountAddressData> &account) const
{
    return account && m_currentAccount && account->id == m_currentAccount->id;
}

// Empty when no row was changed or the row can't be read back. If the current account was renamed,
// it is set again, so that the copy in memory, the stored one and the listeners all get the new
// name.
std::optional<AccountAddressData> DataService::updateAccountName(const AccountAddressData &account,
                                                                 const QString &name)
{
    const Result<qint64> changed = m_database->accounts().updateAccountNameByID(name, account.id);
    if (!changed || changed.value() <= 0)
        return std::nullopt;
    const std::optional<AccountAddressData> reread = valueOrNone(
        m_database->accounts().oneAccountByAddress(account.chainType, account.chainid, account.address), "oneAccountByAddress fail");
    if (reread && isCurrentAccount(reread))
        changeCurrentAccountInternal(reread->address, reread->chainType, reread->chainid);
    return reread;
}

void DataService::updateAccountAssetHiden(bool hidden, qint64 id)
{
    const Result<qint64> changed = m_database->accounts().updateAccountAssetHiddenByID(hidden, id);
    // Accounts other than the current one need no more than the database update. For the current
    // one the row is loaded again, which also fires the change event.
    if (!changed || changed.value() <= 0 || !m_currentAccount || m_currentAccount->id != id)
        return;
    const AccountAddressData current = *m_currentAccount;
    changeCurrentAccountInternal(current.address, current.chainType, current.chainid);
}

void DataService::trackEvent(const QString &event, const Json &params)
{
    m_trackEventManager->put(event, params);
}

namespace {

// The key of a service that may have gone meanwhile: none then.
QCoro::Task<KeyHex> privateKeyHexOf(QPointer<DataService> data, QString address, QString chainType, QString chainId,
                                    std::function<WalletPasswordPrompt *()> prompt)
{
    if (!data)
        co_return KeyHex{};
    // The prompt function is called for each key request and not once when the hooks are set, so
    // the prompt may change in between. Without a function the vault gets null.
    co_return co_await data->privateKeyHex(std::move(address), std::move(chainType), std::move(chainId),
                                           prompt ? prompt() : nullptr);
}

} // namespace

// The hooks may be called after this service has gone, so they hold a QPointer: the key hook then
// answers an empty key, and the event hook does nothing.
void DataService::setSubmitHooks(SubmitHooks &hooks, std::function<WalletPasswordPrompt *()> prompt)
{
    QPointer<DataService> self(this);
    // This lambda is no coroutine itself. It passes copies of its captures to privateKeyHexOf(),
    // whose frame owns them, so the hook may be replaced while a key is still being read.
    hooks.privateKeyHex = [self, prompt = std::move(prompt)](QString address, QString chainType, QString chainId) {
        return privateKeyHexOf(self, std::move(address), std::move(chainType), std::move(chainId), prompt);
    };
    hooks.trackEvent = [self](const QString &event, const Json &params) {
        if (self)
            self->trackEvent(event, params);
    };
}

QCoro::Task<KeyHex> DataService::privateKeyHex(QString address, QString chainType, QString chainId,
                                               WalletPasswordPrompt *prompt)
{
    QCoro::Task<VaultText> reading = m_secureStorage->getPrivateKeyHex(m_database.get(), std::move(address),
                                                                      std::move(chainType), std::move(chainId), prompt);
    VaultText read = co_await reading;
    // No guard is needed after the wait, because only local values are used from here on. Moving
    // the text out leaves the unreadable flag intact, and that flag decides whether the user gets
    // a notice; otherwise the notice stays empty.
    KeyHex key{std::move(read.text), Notice{}};
    if (read.unreadable)
        key.notice = Notice::app(QStringLiteral("wallet.privateKeyUnreadable"));
    co_return key;
}

// An empty key comes with the vault's notice if reading failed, but with an empty notice if the
// text was read and couldn't be parsed; that case is only logged.
QCoro::Task<std::pair<std::optional<CorePrivateKey>, Notice>> DataService::privateKey(QString address,
                                                                                      QString chainType,
                                                                                      QString chainId)
{
    WalletPasswordPrompt *prompt = m_dialogs ? m_dialogs->prompt : nullptr;
    QCoro::Task<KeyHex> reading = privateKeyHex(address, chainType, chainId, prompt);
    KeyHex keyHex = co_await reading;
    if (!keyHex)
        co_return std::pair{std::optional<CorePrivateKey>(), keyHex.notice};
    // The order matters: the hex text is converted to bytes, then the original is wiped, and
    // parsing uses the bytes. This way the text isn't left in the coroutine frame while the key is
    // in use.
    const SecureBytes text = secureUtf8(*keyHex.hex);
    wipe(*keyHex.hex);
    Result<CorePrivateKey> key = CorePrivateKey::fromHex(textOf(text));
    if (!key) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("parse private key failed: ") + key.error());
        co_return std::pair{std::optional<CorePrivateKey>(), Notice{}};
    }
    co_return std::pair{std::optional<CorePrivateKey>(std::move(key).value()), Notice{}};
}

QCoro::Task<Signed> DataService::signWithPrivKey(QString address, QString chainType, QString chainId, Bytes digest)
{
    // Tested before the vault is read, so a wrong length never leads to a password prompt. The
    // digest is signed as given: 31 bytes are refused and logged with that size, not padded.
    if (digest.size() != 32) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("signWithPrivKey error: ") + QStringLiteral("the digest must be 32 bytes, not %1")
                                                                   .arg(digest.size()));
        co_return Signed{};
    }
    QPointer<DataService> guard(this);
    auto reading = privateKey(address, chainType, chainId);
    const auto [key, notice] = co_await reading;
    // If the service went away during the read, nothing is signed even when a key arrived. The
    // notice is passed on so that the caller can say why there is no signature.
    if (!guard || !key)
        co_return Signed{std::nullopt, notice};
    const Result<Signature65> signature = signDigest(*key, ByteView(digest));
    if (!signature) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("signWithPrivKey error: ") + signature.error());
        co_return Signed{};
    }
    co_return Signed{signature.value(), Notice{}};
}

// Works like signWithPrivKey() but accepts a message of any length, since signPersonalMessage()
// receives the message itself and not a finished digest. A signing error is logged and gives an
// empty result without a notice.
QCoro::Task<Signed> DataService::signPersonalMessageWithPrivKey(QString address, QString chainType, QString chainId,
                                                                Bytes message)
{
    QPointer<DataService> guard(this);
    auto reading = privateKey(address, chainType, chainId);
    const auto [key, notice] = co_await reading;
    if (!guard || !key)
        co_return Signed{std::nullopt, notice};
    const Result<Signature65> signature = signPersonalMessage(*key, ByteView(message));
    if (!signature) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("signPersonalMessageWithPrivKey error: ") + signature.error());
        co_return Signed{};
    }
    co_return Signed{signature.value(), Notice{}};
}

} // namespace qv::wallet
