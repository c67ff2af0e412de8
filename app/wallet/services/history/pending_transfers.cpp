#include "app/wallet/services/history/pending_transfers.h"

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/history/contract_call_transfers.h"
#include "platform/log.h"
#include "app/wallet/storage/db/app_database.h"

namespace qv::wallet {

TransactionInfo pendingTransferRecord(const QString &hash, const QString &from, const QString &to,
                                      const QString &valueText, const QString &tokenContract, qint64 nowMs)
{
    TransactionInfo record;
    record.hash = hash;
    record.from = from;
    record.to = to.trimmed();
    record.value = valueText;
    record.type = tokenContract.isEmpty() ? QStringLiteral("native") : QStringLiteral("erc20");
    record.blockNumber = QStringLiteral("0");
    record.blockTimestamp = QString::number(nowMs);
    record.tokenAddress = tokenContract;
    record.status = QStringLiteral("pending");
    return record;
}

bool savePendingTransfer(AppDatabase &db, EventBus *bus, const AccountAddressData &account,
                         const TransactionInfo &record)
{
    if (ServerDataManager(db, bus).saveTransactionDatas(account.chainType, account.chainid, {record}))
        return true;
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("saveTransaction data fail. e:") + db.connection().lastError());
    return false;
}

QCoro::Task<int> confirmPendingTransfers(AppDatabase &db, EventBus *bus, AccountAddressData account,
                                         NetworkData network, const CustomRPCManager *custom, RpcUrlResolver resolve)
{
    const Result<QList<Transaction>> pending =
        db.transactions().findPendingTransaction(account.chainType, account.chainid, account.address);
    if (!pending) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get page trans data fail. e:") + pending.error());
        co_return 0;
    }
    if (pending.value().isEmpty())
        co_return 0;
    EthClient client = EthClient::fromProvider(MultiRPCProvider::fromNetwork(network, custom, std::move(resolve)));
    int settled = 0;
    for (const Transaction &row : pending.value()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("transactions ") + row.hash);
        const std::optional<BlockData> block = co_await client.getBlockInfoByHash(row.hash);
        if (!block || block->timestamp <= 0)
            continue;
        const bool success = block->status.value_or(false);
        TransactionInfo record;
        record.hash = row.hash;
        record.from = row.fromAddress;
        record.to = row.toAddress;
        record.value = row.amount;
        record.type = row.txType;
        record.blockNumber = QString::number(block->number);
        record.blockTimestamp = QString::number(block->timestamp * 1000);
        record.tokenAddress = row.contractAddress.value_or(QString());
        record.gasUsed = toDecimalText(block->gasUsed);
        record.gasPrice = toDecimalText(block->effectiveGasPrice);
        record.status = success ? QStringLiteral("success") : QStringLiteral("failed");
        QList<TransactionInfo> records{record};
        if (row.txType == u"other") {
            ContractCallTransfers transfers(db, custom, bus);
            if (const Result<QHash<QString, int>> decimals = transfers.tokenDecimals(account))
                records += erc20TransfersFromLogs(account.address, record.blockNumber, record.blockTimestamp,
                                                  block->logs, success, decimals.value(), row.hash);
        }
        if (!ServerDataManager(db, bus).saveTransactionDatas(account.chainType, account.chainid, records)) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("save trans data fail. e:") + db.connection().lastError());
            continue;
        }
        ++settled;
    }
    co_return settled;
}

} // namespace qv::wallet
