/*
 * Fetches one account's transactions and hands them to ServerDataManager for storage. Standard
 * exceptions from either step are logged and go no further, so the awaiting caller cannot tell
 * failure from success.
 */
#include "app/wallet/services/data/api_impl.h"

#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "platform/log.h"

namespace qv::wallet {

QCoro::Task<void> ApiImpl::fetchTransactions(std::optional<AccountAddressData> account)
{
    if (!account || account->address.isEmpty() || account->chainid.isEmpty() || account->chainType.isEmpty())
        co_return;
    try {
        // Held in the coroutine frame, so the client outlives the suspended request.
        auto client = std::make_unique<WalletAccountService>(m_config, m_auth);
        QCoro::Task<std::optional<TransactionListResponse>> request =
            client->getTransactionList(account->address, account->chainid, account->chainType);
        const std::optional<TransactionListResponse> answer = co_await request;
        // No answer is handled as an empty list, and the save call still runs.
        const QList<TransactionInfo> records = answer ? answer->list : QList<TransactionInfo>();
        ServerDataManager(m_db, m_bus).saveTransactionDatas(account->chainType, account->chainid, records, true);
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("saveTransaction data fail. e:") + QString::fromUtf8(e.what()));
    }
}

} // namespace qv::wallet
