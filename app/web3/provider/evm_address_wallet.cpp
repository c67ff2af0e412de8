#include "app/web3/provider/evm_address_wallet.h"

#include "app/wallet/services/chain/evm_signer.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/web3/provider/dapp_tx_result.h"
#include "app/web3/provider/provider_rpc_error.h"
#include "app/web3/provider/transaction_params.h"
#include "app/web3/provider/typed_data.h"
#include "app/web3/provider/typed_data_values.h"
#include "app/web3/provider/web3_sheets.h"
#include "platform/log.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDebug>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <QPointer>
#include <QUrl>

#include <cctype>

namespace qv::web3 {

namespace {

std::optional<QByteArray> decodeHex(const QString &text)
{
    QStringView t = text;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.size() % 2)
        return std::nullopt;
    for (const QChar c : t)
        if (c.unicode() >= 0x80 || !std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return std::nullopt;
    return QByteArray::fromHex(t.toLatin1());
}

QString hexOf(const std::array<unsigned char, 65> &signature)
{
    return QStringLiteral("0x")
           + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature.data()), int(signature.size())).toHex());
}

bool isWebOrigin(const QString &origin)
{
    const QUrl url(origin);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

QString EvmAddressWallet::chainId() const
{
    QString id = QStringLiteral("1");
    if (m_deps.data && m_deps.data->currentAccount() && !m_deps.data->currentAccount()->chainid.isEmpty())
        id = m_deps.data->currentAccount()->chainid;
    return chainIdHex(parseEip155ChainId(id).value_or(1));
}

std::optional<QString> EvmAddressWallet::address() const
{
    if (!m_deps.data || !m_deps.data->currentAccount())
        return std::nullopt;
    return m_deps.data->currentAccount()->address;
}

QString EvmAddressWallet::rpcUrl() const
{
    if (!m_deps.data || !m_deps.data->currentNetwork())
        return {};
    const QString url = m_deps.data->currentNetwork()->rpcUrl;
    return m_deps.config ? m_deps.config->resolveRpcUrl(url) : url;
}

QString EvmAddressWallet::connectedAddress(const PageRequester &requester) const
{
    const std::optional<QString> current = address();
    return current && isApproved(requester, *current) ? current->toLower() : QString();
}

bool EvmAddressWallet::isApproved(const PageRequester &requester, const QString &address) const
{
    return m_approvals.value(requester.origin).contains(address);
}

QCoro::Task<QStringList> EvmAddressWallet::requestAccounts(std::optional<PageRequester> requester)
{
    std::optional<QString> origin;
    if (requester) {
        // Only web pages (http and https) have an origin to approve: file://,
        // data: and other local pages share no host the user could judge.
        if (!isWebOrigin(requester->origin))
            throw ProviderFailure(QStringLiteral("page has no web origin"));
        origin = requester->origin;
    }
    if (!m_deps.data || !m_deps.data->currentAccount())
        throw ProviderRPCError::accountNotExist();
    if (!origin || m_approvals.value(*origin).contains(m_deps.data->currentAccount()->address))
        co_return QStringList{m_deps.data->currentAccount()->address.toLower()};
    // One sheet at a time: a second connect of the same page waits for the
    // first and, once that was approved, is answered without a question.
    const SheetTurns::Turn turn = co_await SheetTurns::take(m_turns.get());
    if (!m_deps.data || !m_deps.data->currentAccount())
        throw ProviderRPCError::accountNotExist();
    const wallet::AccountAddressData account = *m_deps.data->currentAccount();
    if (m_approvals.value(*origin).contains(account.address))
        co_return QStringList{account.address.toLower()};
    bool consent = false;
    if (m_deps.sheets)
        consent = co_await m_deps.sheets->connect(account, *requester);
    if (!consent) {
        qv::log::line(qv::log::web3(), u"", QStringLiteral("用户拒绝连接: ") + *origin);
        throw ProviderRPCError::userRejectedRequest();
    }
    if (m_deps.data) {
        Json event = Json::object();
        event["url"] = json::utf8(*origin);
        event["address"] = json::utf8(account.address);
        event["chainType"] = "evm";
        event["chainid"] = json::utf8(chainId());
        m_deps.data->trackEvent(QStringLiteral("dapp_connect"), event);
    }
    // One entry per account: a page that asks again (a reload, two tabs)
    // does not double its connection.
    if (!m_approvals[*origin].contains(account.address))
        m_approvals[*origin].append(account.address);
    qv::log::line(qv::log::web3(), u"", QStringLiteral("Address: ") + account.address);
    co_return QStringList{account.address.toLower()};
}

QString EvmAddressWallet::chainLabel(const wallet::BigInt &id) const
{
    const QString number = QString::fromStdString(id.str());
    if (m_deps.data) {
        const auto network = wallet::NetworkBook(*m_deps.data).network(QStringLiteral("evm"), number);
        if (network && !network->name.isEmpty())
            return QStringLiteral("%1 (%2)").arg(network->name, number);
    }
    return number;
}

wallet::AccountAddressData EvmAddressWallet::connectedAccount(const PageRequester &requester) const
{
    if (!m_deps.data || !m_deps.data->currentAccount())
        throw ProviderRPCError::accountNotExist();
    const wallet::AccountAddressData account = *m_deps.data->currentAccount();
    if (!isApproved(requester, account.address))
        throw ProviderRPCError::unauthorized();
    return account;
}

namespace {

// A contract creation: no "to", or a null or empty one.
bool createsContract(const Json &params)
{
    if (!params.is_object() || !params.contains("to") || params["to"].is_null())
        return true;
    return params["to"].is_string() && params["to"].get<std::string>().empty();
}

// The recipient of a page's transaction; none for a "to" that is not an address.
bool hasRecipient(const Json &params)
{
    if (!params.is_object() || !params.contains("to") || !params["to"].is_string())
        return false;
    return wallet::parseEthAddress(json::qstr(params["to"].get<std::string>())).has_value();
}

} // namespace

QCoro::Task<QString> EvmAddressWallet::signTransaction(Json params, PageRequester requester)
{
    if (params.is_null())
        throw ProviderRPCError::invalidParams();
    connectedAccount(requester);
    // The transaction is signed with the key of its "from": only the account
    // this origin is connected to may be named there.
    auto checkFrom = [&params](const wallet::AccountAddressData &account) {
        if (params.is_object() && params.contains("from") && !params["from"].is_null()) {
            const auto from = params["from"].is_string()
                                  ? wallet::parseEthAddress(json::qstr(params["from"].get<std::string>()))
                                  : std::nullopt;
            if (!from || wallet::toChecksumAddress(*from).compare(account.address, Qt::CaseInsensitive) != 0)
                throw ProviderRPCError::unauthorized();
        }
    };
    checkFrom(*m_deps.data->currentAccount());
    // The wallet sends to an address only: a contract creation (no "to") or
    // a recipient that is not an address is refused at once, on screen and
    // to the page, instead of a sheet whose Confirm cannot send it.
    if (createsContract(params)) {
        if (m_deps.sheets)
            m_deps.sheets->refused(QStringLiteral("contract_creation_unsupported"));
        throw ProviderRPCError(-32602, QStringLiteral("Creating contracts is not supported"));
    }
    // What the wallet reads of the transaction is never guessed (a value
    // "0.0123" is not sent as 0): refused before any sheet, as is a
    // transaction for another chain than the one the wallet signs for. Gas,
    // fees, nonce and type are not read: the sheet sends the tier picked.
    RefusalReason malformed;
    const auto read = TransactionParams::read(params, &malformed);
    if (!read) {
        if (m_deps.sheets)
            m_deps.sheets->refusedBecause(QStringLiteral("web3.txRefused"), {malformed.shown()});
        throw ProviderRPCError(-32602, QStringLiteral("Invalid parameters: ") + malformed.english());
    }
    const wallet::BigInt walletChain(parseEip155ChainId(chainId()).value_or(0));
    if (read->chainId && walletChain != *read->chainId) {
        if (m_deps.sheets)
            m_deps.sheets->refusedBecause(QStringLiteral("web3.txOtherChain"),
                                          {chainLabel(*read->chainId), chainLabel(walletChain)});
        throw ProviderRPCError(-32602, QStringLiteral("Invalid parameters: chainId is not the wallet's chain %1")
                                           .arg(chainId()));
    }
    if (!hasRecipient(params)) {
        if (m_deps.sheets)
            m_deps.sheets->refused(QStringLiteral("dest_address_error"));
        throw ProviderRPCError(-32602, QStringLiteral("Invalid destination address"));
    }
    if (!m_deps.sheets)
        throw ProviderRPCError::userRejectedRequest();
    const SheetTurns::Turn turn = co_await SheetTurns::take(m_turns.get());
    // The page may have lost its connection (another account) while it waited.
    const wallet::AccountAddressData account = connectedAccount(requester);
    checkFrom(account);
    if (!m_deps.sheets)
        throw ProviderRPCError::userRejectedRequest();
    auto holder = std::make_unique<DappTxResult>();
    QPointer<DappTxResult> result(holder.get());
    const std::optional<QString> closedWith = co_await m_deps.sheets->transaction(account, params, requester, holder.get());
    holder->sheetClosed(closedWith);
    if (!holder->isCompleted())
        co_await qCoro(holder.get(), &DappTxResult::completed);
    const std::optional<QString> hash = holder->result();
    if (!hash || hash->isEmpty())
        throw ProviderRPCError::userRejectedRequest();
    co_return *hash;
}

QCoro::Task<QString> EvmAddressWallet::signMessage(EthSignMessage request, PageRequester requester)
{
    co_return co_await signEthMessage(std::move(request), std::move(requester));
}

QCoro::Task<QString> EvmAddressWallet::signEthMessage(EthSignMessage request, PageRequester requester)
{
    const auto parsed = wallet::parseEthAddress(request.address);
    if (!parsed)
        throw ProviderFailure(QStringLiteral("Invalid address: ") + request.address);
    if (!address() || wallet::toChecksumAddress(*parsed) != *address())
        throw ProviderRPCError::unauthorized();
    connectedAccount(requester);
    if (!m_deps.sheets)
        throw ProviderRPCError::userRejectedRequest();
    // What is signed is worked out (off this thread: typed data of a
    // megabyte takes a while) while the request waits for its turn: a request
    // the wallet cannot sign is refused before its sheet opens, and the sheet
    // shows the request as it is signed.
    // When that lasts, the window says so with how far it got; its Cancel
    // stops the work and the page is answered at once, without waiting for
    // the sheets before it.
    auto stop = std::make_shared<std::function<void()>>();
    auto cancelled = std::make_shared<bool>(false);
    std::shared_ptr<SignPreparing> notice = m_deps.sheets->preparing(requester, [stop, cancelled] {
        *cancelled = true;
        if (*stop)
            (*stop)();
    });
    std::weak_ptr<SignPreparing> shown = notice;
    auto preparing = signInputAway(
        request,
        [shown](int percent) {
            if (const auto n = shown.lock())
                n->setProgress(percent);
            return true;
        },
        stop.get());
    // In the queue from now on, in the order the requests came.
    auto turnTaken = SheetTurns::take(m_turns.get());
    auto [input, error] = co_await std::move(preparing);
    notice.reset();
    if (*cancelled) {
        qv::log::line(qv::log::web3(), u"[Web3] ", QStringLiteral("sign request cancelled while being prepared"));
        throw ProviderRPCError::userRejectedRequest();
    }
    const SheetTurns::Turn turn = co_await std::move(turnTaken);
    if (!input) {
        const bool tooLarge = error.key == QLatin1String(kTypedDataTooLarge);
        if (error.isEmpty())
            error.key = QStringLiteral("web3.reason.nothingToSign");
        // A reason names at most a type or a field of the request; a page's
        // name of any length is cut for the screen.
        constexpr qsizetype kReasonChars = 160;
        auto cut = [](QString reason) {
            if (reason.size() > kReasonChars)
                reason = reason.left(kReasonChars) + QStringLiteral("…");
            return reason;
        };
        const QString reason = cut(error.english());
        qv::log::line(qv::log::web3(), u"[Web3] ", QStringLiteral("sign request refused: ") + reason);
        if (m_deps.sheets)
            m_deps.sheets->refusedBecause(
                tooLarge ? QStringLiteral("web3.signTooLarge") : QStringLiteral("web3.signRefused"), {cut(error.shown())});
        throw ProviderRPCError(-32602, QStringLiteral("Cannot sign the request: ") + reason);
    }
    // A signature for another chain is never offered under this one's name:
    // it would be good there, whatever the sheet said.
    const wallet::BigInt walletChain(parseEip155ChainId(chainId()).value_or(0));
    if (input->domainChainId && *input->domainChainId != walletChain) {
        const QString asked = chainLabel(*input->domainChainId);
        const QString current = chainLabel(walletChain);
        qv::log::line(qv::log::web3(), u"[Web3] ", QStringLiteral("sign request for chain %1 refused on %2").arg(asked, current));
        if (m_deps.sheets)
            m_deps.sheets->refusedBecause(QStringLiteral("web3.signOtherChain"), {asked, current});
        throw ProviderRPCError(-32602, QStringLiteral("Cannot sign the request: its domain is for chain %1, the wallet is on chain %2")
                                           .arg(QString::fromStdString(input->domainChainId->str()),
                                                QString::fromStdString(walletChain.str())));
    }
    if (input->signedText)
        request.raw = *input->signedText;
    if (!address() || wallet::toChecksumAddress(*parsed) != *address())
        throw ProviderRPCError::unauthorized();
    const wallet::AccountAddressData account = connectedAccount(requester);
    if (!m_deps.sheets)
        throw ProviderRPCError::userRejectedRequest();
    auto onConfirm = [this, ready = *input](ConfirmProgress progress) { return sign(ready, std::move(progress)); };
    const std::optional<QString> signature = co_await m_deps.sheets->sign(account, request, requester, onConfirm);
    if (!signature || signature->isEmpty())
        throw ProviderRPCError::userRejectedRequest();
    co_return *signature;
}

std::optional<EvmAddressWallet::SignInput> EvmAddressWallet::signInput(const EthSignMessage &request, RefusalReason *error,
                                                                        const DigestProgress &progress)
{
    const QString &method = request.originalMethod;
    if (method == QLatin1String("personal_sign")) {
        if (const auto bytes = decodeHex(request.data))
            return SignInput{*bytes, false};
        return SignInput{request.data.toUtf8(), false};
    }
    if (method == QLatin1String("eth_sign") && request.isEthSign.value_or(false)) {
        if (const auto bytes = decodeHex(request.data))
            return SignInput{*bytes, false};
        return std::nullopt;
    }
    if (method == QLatin1String("eth_signTypedData")) {
        QList<EthTypedDataField> fields;
        if (const auto *list = std::get_if<QList<EthTypedDataField>>(&request.raw)) {
            fields = *list;
        } else if (const auto *text = std::get_if<QString>(&request.raw)) {
            const auto parsed = json::parse(*text);
            if (!parsed || !parsed->is_array())
                return std::nullopt;
            for (const Json &item : *parsed) {
                if (!item.is_object())
                    return std::nullopt;
                fields << EthTypedDataField{json::toText(item.value("type", Json())), json::toText(item.value("name", Json())),
                                            json::toText(item.value("value", Json()))};
            }
        }
        const auto hash = legacyTypedDataHash(fields, error);
        if (!hash)
            return std::nullopt;
        return SignInput{QByteArray(reinterpret_cast<const char *>(hash->data()), 32), true};
    }
    if (method == QLatin1String("eth_signTypedData_v3") || method == QLatin1String("eth_signTypedData_v4")) {
        // The digest is computed here from the typed data the sheet shows,
        // never taken from the page.
        const QString *text = std::get_if<QString>(&request.raw);
        const auto parsed = json::parse(text ? *text : request.data);
        if (!parsed || !parsed->is_object()) {
            if (error)
                *error = RefusalReason{QStringLiteral("web3.reason.typedNotObject"), {}};
            return std::nullopt;
        }
        Json signedData;
        const auto digest = eip712Digest(*parsed, method.endsWith(QLatin1String("v4")), error, progress, &signedData);
        if (!digest)
            return std::nullopt;
        SignInput input{QByteArray(reinterpret_cast<const char *>(digest->data()), 32), true, json::dumpText(signedData)};
        // The chain the domain names (a number, or its text), whether its
        // type declares chainId or not: a domain that names a chain is held
        // against the wallet's, and one that names none readably is refused.
        const Json *domain = json::find(*parsed, {"domain"});
        if (const Json *chain = domain ? json::find(*domain, {"chainId"}) : nullptr; chain && !chain->is_null()) {
            try {
                input.domainChainId = typed_values::integerOf(*chain);
            } catch (const std::exception &) {
                if (error)
                    *error = RefusalReason{QStringLiteral("web3.reason.domainChainUnreadable"), {}};
                return std::nullopt;
            }
        }
        return input;
    }
    return std::nullopt;
}

QCoro::Task<std::pair<std::optional<EvmAddressWallet::SignInput>, RefusalReason>>
EvmAddressWallet::signInputAway(EthSignMessage request, ConfirmProgress progress, std::function<void()> *stop)
{
    using Outcome = std::pair<std::optional<SignInput>, RefusalReason>;
    // Typed data of a megabyte takes a while to hash: on a pool thread, its
    // progress to the sheet, stopped when the sheet is gone.
    QFuture<Outcome> future = QtConcurrent::run([request](QPromise<Outcome> &promise) {
        constexpr int kPercent = 100;
        promise.setProgressRange(0, kPercent);
        RefusalReason error;
        auto input = signInput(request, &error, [&promise](qint64 done, qint64 total) {
            promise.setProgressValue(int(done * kPercent / std::max<qint64>(total, 1)));
            return !promise.isCanceled();
        });
        promise.addResult(Outcome{std::move(input), error});
    });
    if (stop)
        *stop = [future]() mutable { future.cancel(); };
    QFutureWatcher<Outcome> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &watcher, [progress, future](int percent) mutable {
        if (progress && percent < 100 && !progress(percent))
            future.cancel();
    });
    // Awaited through the watcher: awaiting a stopped future itself would
    // read a result it never got. A stop is answered at once: the work ends
    // on its own at its next step, and nobody waits for it.
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    auto end = [ended] {
        if (!ended->future().isFinished())
            ended->finish();
    };
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &watcher, end);
    QObject::connect(&watcher, &QFutureWatcherBase::canceled, &watcher, end);
    watcher.setFuture(future);
    co_await ended->future();
    if (future.isCanceled() || future.resultCount() == 0)
        co_return Outcome{std::nullopt, RefusalReason{QString::fromLatin1(kTypedDataStopped), {}}};
    co_return future.result();
}

QCoro::Task<std::optional<QString>> EvmAddressWallet::sign(SignInput input, ConfirmProgress progress)
{
    // The bytes are ready: the sheet steps aside for the password at once.
    if (progress && !progress(100))
        co_return std::nullopt;
    if (!m_deps.data || !m_deps.data->currentAccount())
        co_return std::nullopt;
    const wallet::AccountAddressData account = *m_deps.data->currentAccount();
    wallet::Bytes bytes(input.bytes.begin(), input.bytes.end());
    wallet::Signed signature;
    if (input.digest)
        signature = co_await m_deps.data->signWithPrivKey(account.address, account.chainType, account.chainid, bytes);
    else
        signature = co_await m_deps.data->signPersonalMessageWithPrivKey(account.address, account.chainType,
                                                                         account.chainid, bytes);
    if (!signature) {
        if (signature.notice && m_deps.sheets)
            m_deps.sheets->tell(signature.notice);
        co_return std::nullopt;
    }
    co_return hexOf(*signature.signature);
}

QCoro::Task<QString> EvmAddressWallet::ecRecover(EthEcRecover request)
{
    co_return recoverPersonalSigner(request);
}

QString EvmAddressWallet::recoverPersonalSigner(const EthEcRecover &request)
{
    // The signer of a personal message (hex bytes, else its text), recovered
    // from the signature: a page learns nothing of the wallet this way.
    const QByteArray message = decodeHex(request.message).value_or(request.message.toUtf8());
    const auto signature = decodeHex(request.signature);
    if (!signature || signature->size() != 65)
        return {};
    const wallet::Hash32 digest = wallet::personalMessageHash(wallet::bytesOf(message));
    const auto signer = wallet::recoverAddress(digest, wallet::bytesOf(*signature));
    return signer ? signer.value().toLower() : QString();
}

QCoro::Task<bool> EvmAddressWallet::addEthereumChain(EthAddEthereumChain request, PageRequester requester)
{
    // A proposal no sheet could add is refused before one opens.
    if (!parseEip155ChainId(request.chainId) || request.rpcUrls.isEmpty())
        throw ProviderRPCError::invalidParams();
    if (!m_deps.sheets)
        co_return false;
    const SheetTurns::Turn turn = co_await SheetTurns::take(m_turns.get());
    if (!m_deps.sheets)
        co_return false;
    // The sheet ends without a network only when the person closed it (a
    // network that could not be added keeps it open with the reason, or
    // fails the request with it).
    if (!co_await m_deps.sheets->addChain(std::move(request), std::move(requester)))
        throw ProviderRPCError::userRejectedRequest();
    co_return true;
}

QCoro::Task<bool> EvmAddressWallet::switchEthereumChain(QString chainId)
{
    const auto id = parseEip155ChainId(chainId);
    if (!id)
        throw ProviderRPCError::invalidParams();
    if (!m_deps.chainData)
        co_return false;
    const auto switched = co_await m_deps.chainData->switchEVMNetwork(QString::number(*id));
    co_return switched.ok() && switched.value();
}

} // namespace qv::web3
