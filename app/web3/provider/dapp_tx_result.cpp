/*
 * Settles one request from two events: the first non-empty hash, from submission or sheet,
 * completes it at once, while an empty result waits until the sheet is closed and nothing is in
 * flight.
 */
#include "app/web3/provider/dapp_tx_result.h"

namespace qv::web3 {

void DappTxResult::succeed(const QString &hash)
{
    if (m_completed)
        return;
    if (hash.isEmpty()) {
        fail();
        return;
    }
    m_inFlight = false;
    complete(hash);
}

void DappTxResult::fail()
{
    m_inFlight = false;
    finishIfIdle();
}

void DappTxResult::sheetClosed(const std::optional<QString> &value)
{
    if (!m_completed && value && !value->isEmpty()) {
        complete(*value);
        return;
    }
    m_sheetClosed = true;
    finishIfIdle();
}

void DappTxResult::finishIfIdle()
{
    if (!m_completed && m_sheetClosed && !m_inFlight)
        complete(std::nullopt);
}

void DappTxResult::complete(std::optional<QString> value)
{
    // Set before the signal, so a slot calling back in cannot complete it twice.
    m_completed = true;
    m_result = std::move(value);
    emit completed(m_result.value_or(QString()));
}

} // namespace qv::web3
