#pragma once

// The single answer of a page's transaction request: the hash, also when the
// sheet was closed while its submission ran, or nothing. Whichever of the
// submission and the sheet's closing comes last decides.

#include <QObject>
#include <QString>

#include <optional>

namespace qv::web3 {

class DappTxResult : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCompleted() const { return m_completed; }
    const std::optional<QString> &result() const { return m_result; }

    void markInFlight() { m_inFlight = true; }
    void succeed(const QString &hash);
    void fail();
    // The sheet closed with `value` (a hash, or nothing).
    void sheetClosed(const std::optional<QString> &value);

signals:
    // `hash` is empty when the request ended without one.
    void completed(const QString &hash);

private:
    void finishIfIdle();
    void complete(std::optional<QString> value);

    bool m_completed = false;
    bool m_sheetClosed = false;
    bool m_inFlight = false;
    std::optional<QString> m_result;
};

} // namespace qv::web3
