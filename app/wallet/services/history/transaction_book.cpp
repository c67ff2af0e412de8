/*
 * Reads one account's stored transfers in pages and hands saving and refreshing to helpers reached
 * through the data service. Each call passes the account's chain type, chain id or address along,
 * and nothing is cached between calls, so a page read after a save goes back to the database. The
 * book holds just a reference, so the data service must outlive it.
 */
#include "app/wallet/services/history/transaction_book.h"

#include "app/wallet/services/data/api_impl.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/history/contract_call_transfers.h"
#include "app/wallet/services/history/pending_transfers.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/wallet_result.h"
#include "platform/log.h"

namespace qv::wallet {

TransactionBook::TransactionBook(DataService &data) : m_data(data) {}

bool TransactionBook::savePending(const AccountAddressData &account, const TransactionInfo &record,
                                  std::optional<qint64> nonce)
{
    return savePendingTransfer(m_data.database(), nullptr, account, record, nonce);
}

bool TransactionBook::save(const AccountAddressData &account, const QList<TransactionInfo> &records)
{
    return ServerDataManager(m_data.database(), nullptr).saveTransactionDatas(account.chainType, account.chainid, records);
}

QList<Transaction> TransactionBook::page(Kind kind, const AccountAddressData &account, const QString &symbol,
                                         bool isNative, qint64 limit, qint64 offset) const
{
    AppDatabase &db = m_data.database();
    const QString &chainType = account.chainType;
    const QString &chainId = account.chainid;
    const QString &address = account.address;
    // Starts as a failure, so a `kind` that matches no case is logged and read as an empty page.
    Result<QList<Transaction>> rows = fail(QStringLiteral("no query"));
    switch (kind) {
    case Kind::all:
        rows = db.transactions().findTransactionByChainAddress(chainType, chainId, address, symbol, isNative, limit, offset);
        break;
    // Sent and received rows are picked by address and symbol alone; `isNative` matters just for
    // `all`, and `other` ignores the symbol too.
    case Kind::sent:
        rows = db.transactions().findTransactionByChainFrom(chainType, chainId, address, symbol, limit, offset);
        break;
    case Kind::received:
        rows = db.transactions().findTransactionByChainTo(chainType, chainId, address, symbol, limit, offset);
        break;
    case Kind::other:
        rows = db.transactions().findOtherTransaction(chainType, chainId, address, limit, offset);
        break;
    }
    // The caller gets an empty list both for a failed query and for a page past the end; the log
    // entry is what tells them apart.
    if (!rows) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ",
                       QStringLiteral("get page trans data fail. e:") + rows.error());
        return {};
    }
    return rows.value();
}

QCoro::Task<void> TransactionBook::fetchFromBackend(AccountAddressData account)
{
    co_await m_data.api().fetchTransactions(std::move(account));
}

QCoro::Task<bool> TransactionBook::backfillContractCalls(AccountAddressData account, EventBus *bus)
{
    // One backfill of this call's own (it lives in this frame).
    ContractCallTransfers transfers(m_data.database(), &m_data.customRpcManager(), bus);
    // Awaiting here keeps this frame, and `transfers` in it, alive until the backfill ends;
    // handing back the inner task instead would destroy `transfers` while that task still ran.
    co_return co_await transfers.backfill(std::move(account));
}

} // namespace qv::wallet
