#pragma once

#include "app/wallet/services/utils/wallet_toaster.h"

#include <QStringList>

namespace qv::test {

// A toaster that records what it was asked to show.
class RecordingToaster : public WalletToaster
{
public:
    bool canShow() const override { return shown; }
    bool showToast(const QString &message, std::chrono::milliseconds duration, QString *error) override
    {
        if (!failWith.isEmpty()) {
            *error = failWith;
            return false;
        }
        messages.append(message);
        lastDuration = duration;
        return true;
    }

    bool shown = true;       // false: no page to show a toast on
    QString failWith;        // non-empty: every show fails with this error
    QStringList messages;
    std::chrono::milliseconds lastDuration{0};
};

} // namespace qv::test
