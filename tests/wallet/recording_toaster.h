#pragma once

#include "app/wallet/pages/base/wallet_toaster.h"

#include <QStringList>

namespace qv::test {

// A toaster that records what it was asked to show.
class RecordingToaster : public qv::wallet::WalletToaster
{
public:
    bool canShow() const override { return shown; }
    qv::wallet::Status showToast(const QString &message, std::chrono::milliseconds duration) override
    {
        if (!failWith.isEmpty())
            return qv::wallet::fail(failWith);
        messages.append(message);
        lastDuration = duration;
        return {};
    }

    bool shown = true;       // false: no page to show a toast on
    QString failWith;        // non-empty: every show fails with this error
    QStringList messages;
    std::chrono::milliseconds lastDuration{0};
};

} // namespace qv::test
