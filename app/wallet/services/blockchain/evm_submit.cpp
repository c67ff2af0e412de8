// EvmService: signing, sending with fee bumps, the receipt wait and ERC-20 transfers.

#include "app/wallet/services/blockchain/evm_service.h"

#include "app/wallet/services/chain/evm_signer.h"
#include "app/wallet/services/network/await_latch.h"
#include "platform/log.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/keys/secure_bytes.h"

#include <QElapsedTimer>
#include <QTimer>

namespace qv::wallet {

namespace {

// Resumes after `delay` on the event loop.
QCoro::Task<void> pause(Millis delay)
{
    // Only this coroutine is suspended; the event loop keeps running, and the timer opens the
    // latch once the delay is over.
    AwaitLatch latch;
    QTimer::singleShot(delay, latch.opener());
    co_await latch;
}

// Early exits come here before the submission has called show(), so an overlay has to accept a
// dismiss without an earlier show. The pointer may be null and is never deleted here.
void dismiss(const SubmitHooks &hooks)
{
    if (hooks.loading)
        hooks.loading->dismiss();
}

// The node has this very transaction already (a second send of the same bytes).
bool isAlreadyKnown(const QString &error)
{
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("already known")) || lower.contains(QLatin1String("known transaction"))
           || lower.contains(QLatin1String("already imported")) || lower.contains(QLatin1String("alreadyknown"))
           || lower.contains(QLatin1String("already exists"));
}

// This answer is ambiguous: the nonce may have been used by this very transaction or by another
// one. The send loop tells the two apart by looking the hash up.
bool isNonceTooLow(const QString &error)
{
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("nonce too low")) || lower.contains(QLatin1String("nonce has already been used"));
}

// No JSON-RPC answer came back (time-out, connection failure, every node
// failed): the send may or may not have reached a node.
bool isLostAnswer(const QString &error)
{
    // JsonRpc::errorText writes this prefix for a reply that carries a JSON-RPC error, so its
    // presence means a node answered. Other texts, such as "RPC 200: the reply has neither result
    // nor error" or the provider's "All RPC requests failed", count as lost. If the prefix changed
    // on one side only, refusals would be taken for lost answers.
    return !error.startsWith(QLatin1String("RPCError:"));
}

// A receipt counts only when it names the hash asked for and a block.
bool receiptIsFor(const Json &receipt, const QString &hash)
{
    const Json *named = qv::json::find(receipt, {"transactionHash"});
    // A null block number means the transaction is not in a block yet, so such a receipt is passed
    // over and the polling goes on.
    const Json *block = qv::json::find(receipt, {"blockNumber"});
    return named && qv::json::toText(*named).compare(hash, Qt::CaseInsensitive) == 0 && block && !block->is_null();
}

// The most a signed transaction can cost: its fee cap (or gas price) × gas limit.
BigInt maxFeeCost(const EvmTransaction &tx)
{
    // A fee cap of 30 wei and a gas limit of 21000 give 630000 wei. The transferred value is not
    // part of the sum.
    const BigInt perGas = tx.maxFeePerGas ? *tx.maxFeePerGas : tx.gasPrice.value_or(BigInt(0));
    return perGas * tx.gasLimit;
}

// These refusals concern the price alone, so the same transfer may pass with higher fees. The send
// loop raises fees for no other refusal.
bool isFeeTooLow(const QString &error)
{
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("underpriced")) || lower.contains(QLatin1String("max fee per gas less than"))
           || lower.contains(QLatin1String("fee cap less than"));
}

void track(const SubmitHooks &hooks, const QString &event, const Json &params)
{
    if (hooks.trackEvent)
        hooks.trackEvent(event, params);
}

} // namespace

// Changes only the unsigned fields, so the caller has to sign again before sending. A gas price of
// 512 wei becomes 576, 648 and 729 over the three raises a submission can make.
void EvmService::bumpSignedFees(EvmTransaction &tx)
{
    const QString factor = QStringLiteral("1.125");
    if (tx.maxPriorityFeePerGas && tx.maxFeePerGas) {
        // A multiplication that yields no value leaves the fee as it was.
        const BigInt tip = bigIntStrMul(*tx.maxPriorityFeePerGas, factor).value_or(*tx.maxPriorityFeePerGas);
        const BigInt max = bigIntStrMul(*tx.maxFeePerGas, factor).value_or(*tx.maxFeePerGas);
        tx.maxPriorityFeePerGas = tip;
        // EIP-1559 does not allow a priority fee above the maximum fee. A tip of 16 and a maximum
        // of 8 would become 18 and 9, so the maximum is lifted to 18.
        tx.maxFeePerGas = max < tip ? tip : max;
    } else if (tx.gasPrice) {
        tx.gasPrice = bigIntStrMul(*tx.gasPrice, factor).value_or(*tx.gasPrice);
    }
}

// The detailed error goes to the log only, while the user gets one general notice. It does not end
// the submission by itself; the caller has to return the result.
SubmitResult EvmService::failed(const SubmitHooks &hooks, const QString &error) const
{
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("send transaction failed. error: ") + error);
    dismiss(hooks);
    return SubmitResult{std::nullopt, Notice::wallet(QStringLiteral("send_transaction_failed"))};
}

// Keeps "the node does not have it" apart from "nobody could say". The send loop may send again
// after the first, but must not report a failure after the second.
QCoro::Task<EvmService::Known> EvmService::lookUpTransaction(JsonRpc &rpc, QString hash)
{
    const QString method = QStringLiteral("eth_getTransactionByHash");
    Json params = Json::array({hash.toStdString()});
    Result<Json> found = co_await rpc.call(method, std::move(params));
    if (!found) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("transaction look-up failed: ") + found.error());
        co_return Known::unknown;
    }
    // A node that does not know the hash answers with a null result, which JsonRpc hands on as a
    // success and not as an error.
    if (!found->is_object())
        co_return Known::no;
    const Json *named = qv::json::find(found.value(), {"hash"});
    if (named && qv::json::toText(*named).compare(hash, Qt::CaseInsensitive) == 0)
        co_return Known::yes;
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("the node answered another transaction for %1; not believed").arg(hash));
    co_return Known::no;
}

// Asks at least once, even with a wait of zero. A failed poll is logged and tried again, so a node
// that is briefly unreachable does not end the wait; running out of time gives an empty optional,
// not a failure.
QCoro::Task<Result<std::optional<Json>>> EvmService::pollReceipt(JsonRpc &rpc, QString hash)
{
    const QString method = QStringLiteral("eth_getTransactionReceipt");
    // Copied before the first suspension, so a later setReceiptTimings does not alter a wait that
    // is already running.
    const Millis interval = m_pollInterval;
    const Millis limit = m_receiptTimeout;
    QElapsedTimer clock;
    clock.start();
    while (true) {
        Json params = Json::array({hash.toStdString()});
        Result<Json> receipt = co_await rpc.call(method, std::move(params));
        if (receipt && receipt->is_object()) {
            if (receiptIsFor(receipt.value(), hash))
                co_return std::optional<Json>(receipt.value());
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("a receipt that is not the one of %1 ignored").arg(hash));
        }
        if (!receipt)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("receipt poll failed: ") + receipt.error());
        // Stops when the next poll would start after the limit. With 4000 and 60000 ms, 55000 ms
        // elapsed still allows a pause, while 57000 ms ends the wait because 61000 is above the
        // limit.
        if (Millis(clock.elapsed()) + interval > limit)
            co_return std::optional<Json>();
        co_await pause(interval);
    }
}

// Runs in a fixed order: check everything that needs no key, get the key, read the nonce, sign,
// send, report the broadcast, then wait for the receipt. Arguments are taken by value because the
// coroutine uses them after its caller may have moved on. Each exit takes the overlay down.
QCoro::Task<SubmitResult> EvmService::submitAndWatchTransaction(QString from, GasOption gas, QString to,
                                                                std::optional<Bytes> data, BigInt value,
                                                                bool waitForReceipt, SubmitHooks hooks)
{
    // 1. The tier must carry the fees of its mode.
    const bool eip1559 = gas.mode == FeeMode::eip1559;
    // The fee optionals are dereferenced further down without another test, so an incomplete tier
    // has to stop here. The result carries neither outcome nor notice.
    if ((eip1559 && (!gas.maxPriorityFeePerGas || !gas.maxFeePerGas)) || (!eip1559 && !gas.gasPrice)) {
        dismiss(hooks);
        co_return SubmitResult{};
    }

    // 2. The transaction without its nonce.
    EvmTransaction tx;
    tx.mode = gas.mode;
    const std::optional<BigInt> chainId = bigintChainID();
    const std::optional<Address20> fromAddress = parseEthAddress(from);
    const std::optional<Address20> toAddress = parseEthAddress(to);
    // Checked before the key is requested, so a malformed address or chain id never leads to a
    // password prompt.
    if (!chainId || !fromAddress || !toAddress) {
        co_return failed(hooks, !chainId ? QStringLiteral("Invalid chain id: ") + m_chainId
                                : QStringLiteral("Invalid argument(s): invalid EVM address"));
    }
    tx.chainId = *chainId;
    tx.to = *toAddress;
    tx.value = value;
    tx.data = data.value_or(Bytes());
    tx.gasLimit = gas.maxGasLimit();
    if (eip1559) {
        tx.maxPriorityFeePerGas = gas.maxPriorityFeePerGas;
        tx.maxFeePerGas = gas.maxFeePerGas;
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Setting EIP1559 fees: maxPriorityFeePerGas=%1, maxFeePerGas=%2")
                      .arg(toDecimalText(*tx.maxPriorityFeePerGas), toDecimalText(*tx.maxFeePerGas)));
    } else {
        tx.gasPrice = gas.gasPrice;
    }
    // A cost equal to the limit passes. With a cap of 30 wei, 100000 gas and a limit of 2500000
    // wei, the cost of 3000000 wei stops the submission before the key is asked for.
    if (hooks.maxFeeWei && maxFeeCost(tx) > *hooks.maxFeeWei) {
        co_return failed(hooks, QStringLiteral("the fee of up to %1 wei is above the limit of %2 wei")
                                    .arg(toDecimalText(maxFeeCost(tx)), toDecimalText(*hooks.maxFeeWei)));
    }

    // 3. The key (may ask for the wallet password).
    KeyHex keyHex;
    // Without the hook keyHex stays empty, and the submission ends below as if the signing had
    // been cancelled.
    if (hooks.privateKeyHex) {
        const QString chainType = QStringLiteral("evm");
        keyHex = co_await hooks.privateKeyHex(from, chainType, m_chainId);
    }
    if (!keyHex) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get private key failed"));
        dismiss(hooks);
        // A key that is stored but does not open says so; otherwise the
        // signing was cancelled.
        co_return SubmitResult{std::nullopt, keyHex.notice ? keyHex.notice : Notice::app(QStringLiteral("wallet.tx.cancelled"))};
    }
    std::string keyText = keyHex.hex->toStdString();
    // Must come after the conversion above, or the key would be parsed from zeros. Both text forms
    // are overwritten before the first network request; the parsed key is kept, since every fee
    // raise signs again.
    keyHex.hex->fill(QLatin1Char('0'));
    Result<CorePrivateKey> key = CorePrivateKey::fromHex(keyText);
    secureWipe(keyText.data(), keyText.size());
    if (!key) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get private key failed"));
        dismiss(hooks);
        co_return SubmitResult{std::nullopt, Notice::app(QStringLiteral("wallet.tx.cancelled"))};
    }

    // 4. Nonce at "pending": a transfer still waiting in the pool is not replaced.
    if (hooks.loading)
        hooks.loading->show();
    // Lives in this coroutine's frame until the end, as JsonRpc::call requires. Nonce, send,
    // look-up and receipt requests share its id counter.
    JsonRpc rpc(m_provider);
    const QString nonceMethod = QStringLiteral("eth_getTransactionCount");
    // The count includes transactions waiting in the pool: with nonces 0 to 4 mined and 5 waiting
    // the answer is 6, which is the next free nonce.
    Json nonceParams = Json::array({toChecksumAddress(*fromAddress).toStdString(), "pending"});
    Result<Json> nonceReply = co_await rpc.call(nonceMethod, std::move(nonceParams));
    const std::optional<BigInt> nonce = nonceReply ? JsonRpc::quantity(nonceReply.value()) : std::nullopt;
    if (!nonce) {
        co_return failed(hooks, nonceReply ? QStringLiteral("eth_getTransactionCount: not a quantity") : nonceReply.error());
    }
    // Set once and kept through all fee raises. The raised versions therefore compete for the same
    // nonce, and at most one of them can be mined.
    tx.nonce = *nonce;
    Result<SignedTransaction> signedTx = signTransaction(tx, key.value());
    if (!signedTx) {
        co_return failed(hooks, signedTx.error());
    }

    // 5. Send, at most 4 times, bumping the fees while the node calls them too
    //    low. The signed transaction's own hash is the only one that counts: an
    //    answer naming another hash is not believed, and an answer that was
    //    lost is settled by looking that hash up, never by signing anew.
    const QString sendMethod = QStringLiteral("eth_sendRawTransaction");
    QString hash;
    bool answerLost = false; // sent, but no node confirmed that it has it
    // Each round either settles the hash, returns a failure, sends the same bytes again or signs
    // with raised fees. Both kinds of repetition use up the same four attempts.
    for (int attempt = 0; attempt < kMaxSendAttempts; ++attempt) {
        // Taken anew each round, because raised fees change the signed bytes and with them the
        // hash.
        const QString signedHash = signedTx->hashHex().toLower();
        Json sendParams = Json::array({signedTx->rawHex().toStdString()});
        Result<Json> sent = co_await rpc.call(sendMethod, std::move(sendParams));
        if (sent) {
            const QString answered = qv::json::toText(sent.value());
            if (answered.compare(signedHash, Qt::CaseInsensitive) == 0) {
                hash = signedHash;
                break;
            }
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("the node answered the hash %1 for the transaction %2; not believed")
                          .arg(answered, signedHash));
            // The transaction may have been accepted although the answer names another hash, so
            // the node is asked about the signed one before giving up.
            if (co_await lookUpTransaction(rpc, signedHash) == Known::yes) {
                hash = signedHash;
                break;
            }
            co_return failed(hooks, QStringLiteral("the node answered another hash (%1) and does not know the transaction %2")
                                        .arg(answered, signedHash));
        }
        const QString error = sent.error();
        if (isAlreadyKnown(error)) {
            // A node (after a failover, or on a second try) has this very
            // transaction already: it was accepted, not refused.
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("evm tx already known to the node: ") + signedHash);
            hash = signedHash;
            break;
        }
        const bool lost = isLostAnswer(error);
        if (lost || isNonceTooLow(error)) {
            const Known known = co_await lookUpTransaction(rpc, signedHash);
            if (known == Known::yes) {
                qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("evm tx found on the node after \"%1\": %2").arg(error, signedHash));
                hash = signedHash;
                break;
            }
            // Applies to the first three attempts. A lost answer on the fourth goes on to the
            // pending case below, even if the look-up found nothing.
            if (lost && known == Known::no && attempt < kMaxSendAttempts - 1) {
                // The same signed bytes again: at most the same transaction.
                qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("evm tx answer lost and unknown to the node, sent again: ") + signedHash);
                continue;
            }
            // Also covers a nonce that is too low when the look-up itself failed: it is then open
            // whether this transaction or another one used the nonce.
            if (lost || known == Known::unknown) {
                // Nobody refused it: it may be on its way. Reported as
                // pending, never as failed, which would invite a second payment.
                qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("evm tx answer lost, reported as pending: %1 (%2)").arg(signedHash, error));
                hash = signedHash;
                answerLost = true;
                break;
            }
            // Nonce too low and the hash unknown: another transaction took the nonce.
            co_return failed(hooks, error);
        }
        // A refusal for any reason other than the price would come back unchanged, so it ends the
        // submission at once. After the last attempt a raise would never be sent.
        if (attempt == kMaxSendAttempts - 1 || !isFeeTooLow(error)) {
            co_return failed(hooks, error);
        }
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("evm fee too low, bump and retry: ") + error);
        bumpSignedFees(tx);
        // Tested before signing, so no transaction above the limit is ever signed. At 21000 gas
        // and a limit of 12000000 wei, a price of 512 costs 10752000 and passes, but its raise to
        // 576 costs 12096000 and stops here.
        if (hooks.maxFeeWei && maxFeeCost(tx) > *hooks.maxFeeWei) {
            co_return failed(hooks, QStringLiteral("the raised fee of up to %1 wei would be above the limit of %2 wei (%3)")
                                        .arg(toDecimalText(maxFeeCost(tx)), toDecimalText(*hooks.maxFeeWei), error));
        }
        signedTx = signTransaction(tx, key.value());
        if (!signedTx) {
            co_return failed(hooks, signedTx.error());
        }
    }
    // Each break above sets the hash and the last round cannot continue, so this guards against
    // later changes to the loop.
    if (hash.isEmpty()) {
        co_return failed(hooks, QStringLiteral("Send transaction failed. no hash"));
    }
    std::optional<qint64> signedNonce;
    // A nonce too large for qint64 is left out instead of being recorded as a wrong number.
    if (tx.nonce <= std::numeric_limits<qint64>::max())
        signedNonce = tx.nonce.convert_to<qint64>();
    // Also called when the answer was lost and no node confirmed the transaction. A failure status
    // found later does not take this call back.
    if (hooks.broadcast)
        hooks.broadcast(hash, signedNonce);

    // 6. What came back: the receipt of the signed hash only.
    SubmitOutcome outcome;
    Notice notice;
    std::optional<Json> receipt;
    if (waitForReceipt) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("evm tx submitted: ") + hash);
        Result<std::optional<Json>> waited = co_await pollReceipt(rpc, hash);
        receipt = waited ? waited.value() : std::nullopt;
    }
    // Without a wait, answerLost is the only thing that separates an accepted transaction from one
    // that may never have arrived. With a wait, the receipt decides instead.
    if (!waitForReceipt) {
        outcome = SubmitOutcome{hash, answerLost ? SubmitState::pending : SubmitState::sent, std::nullopt};
    } else if (!receipt) {
        // Broadcast but not yet mined: it may still be, so it is reported as
        // pending (never as failed, which would invite a second payment).
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("evm tx still pending after the receipt wait: ") + hash);
        notice = Notice::wallet(QStringLiteral("transaction_pending_notice"));
        outcome = SubmitOutcome{hash, SubmitState::pending, std::nullopt};
    } else {
        const Json *status = qv::json::find(*receipt, {"status"});
        const std::optional<BigInt> statusValue = status ? JsonRpc::quantity(*status) : std::nullopt;
        // A missing or unreadable status leaves the optional empty, which is unequal to 1 and so
        // counts as failed. "0x1" passes; "0x0" means the transaction was mined but reverted, so
        // its nonce is used up.
        if (statusValue != BigInt(1)) {
            co_return failed(hooks, QStringLiteral("Send transaction failed. hash:%1 status:%2")
                                        .arg(hash, status ? qv::json::toText(*status) : QStringLiteral("null")));
        }
        outcome = SubmitOutcome{hash, SubmitState::confirmed, std::nullopt};
    }
    // Set here once for all three states, which is why the outcomes above are built without it.
    outcome.nonce = signedNonce;

    // 7. Analytics, and done.
    Json event = Json::object();
    event["chain"] = m_chainId.toStdString();
    event["from"] = from.toStdString();
    event["to"] = to.toStdString();
    event["hash"] = outcome.hash.toStdString();
    // Reached only with an outcome, so failed and cancelled submissions are not tracked by this
    // event.
    track(hooks, QStringLiteral("evm_submit_tr"), event);
    dismiss(hooks);
    co_return SubmitResult{outcome, notice};
}

// The transaction goes to the token contract with zero wei; recipient and amount travel only in
// the call data. A token transfer therefore produces two events, and the later one names the
// contract as "to".
QCoro::Task<SubmitResult> EvmService::erc20Transfer(QString from, GasOption gas, QString recipient,
                                                    QString tokenContract, BigInt amount, SubmitHooks hooks,
                                                    bool waitForReceipt)
{
    std::optional<Bytes> data = m_erc20Abi.transferData(recipient, amount);
    if (!data)
        co_return SubmitResult{};
    Json event = Json::object();
    event["chain"] = m_chainId.toStdString();
    event["token"] = tokenContract.toStdString();
    event["from"] = from.toStdString();
    event["to"] = recipient.toStdString();
    event["value"] = toDecimalText(amount).toStdString();
    // Sent before the submission starts, so it also counts transfers that are cancelled or fail
    // afterwards. The event has to be filled before the arguments are moved away below.
    track(hooks, QStringLiteral("erc20_transfer"), event);
    const BigInt zero = 0;
    co_return co_await submitAndWatchTransaction(std::move(from), std::move(gas), std::move(tokenContract),
                                                 std::move(data), zero, waitForReceipt, std::move(hooks));
}

} // namespace qv::wallet
