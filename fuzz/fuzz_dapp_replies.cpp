// One body as a DApp platform reply and as a DApp page's bridge message: the
// catalogue, category, authorization, subscription and banner readers, and the
// first-party bridge (auth, payment, close, environment) over a host that
// agrees to everything, with the answers it writes back to the page.

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/web3/dapp/dapp_records.h"
#include "app/web3/dapp/discover_ad_service.h"
#include "app/web3/window/dapp_js_bridge.h"
#include "tests/web3/fake_dapp_bridge_host.h"

#include <QCoreApplication>
#include <QWidget>

namespace fuzz_dapp_replies {

void readRecords(const Json &value)
{
    if (!value.is_object())
        return;
    (void)DappInfo::fromJson(value);
    (void)DappCategory::fromJson(value);
    (void)DappAuthorization::fromJson(value);
    (void)DappExternalSubscription::fromJson(value);
    (void)DiscoverAdvertisement::fromJson(value);
}

QV_FUZZ_TARGET(dapp_replies)
{
    qv::fuzz::ensureApp("fuzz_dapp_replies");
    const QByteArray body = qv::fuzz::bytes(data, size);
    (void)DiscoverAdService::parseReply(body);
    if (const std::optional<Json> json = qv::json::parse(body)) {
        readRecords(*json);
        for (const char *key : {"data", "list", "items", "records"}) {
            const Json *inner = json->is_object() ? qv::json::find(*json, {key}) : nullptr;
            if (inner && inner->is_array()) {
                for (const Json &item : *inner)
                    readRecords(item);
            } else if (inner) {
                readRecords(*inner);
            }
        }
    }

    DappInfo dapp;
    dapp.id = QStringLiteral("d1");
    dapp.clientId = QStringLiteral("cli_1");
    dapp.name = QStringLiteral("Swap");
    dapp.homeUrl = QStringLiteral("https://swap.example/app");
    FakeDappBridgeHost host;
    QStringList answers;
    int closes = 0;
    {
        DappJsBridge bridge(dapp, &host, [&answers](const QString &script) { answers << script; }, [&closes] { ++closes; });
        bridge.handleMessage(qv::fuzz::text(data, size));
        bridge.handleArguments(qv::fuzz::text(data, size));
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        bridge.markInactive();
    }
    QCoreApplication::processEvents();
    return 0;
}

} // namespace fuzz_dapp_replies
