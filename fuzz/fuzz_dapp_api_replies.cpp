// One input as the reply (status from its first byte, then the body) to
// every call of the DApp client: the open platform's catalogue, categories,
// detail, authorizations, revocation and grant, the IM server's payment and
// a DApp's own subscription endpoints, read as the client reads them, from a
// loopback server; and the same bytes as the raw answer the payment's own
// HTTP reader takes off its connection (still open, and closed).

#include "fuzz_app.h"
#include "fuzz_http.h"
#include "fuzz_target.h"

#include "app/web3/dapp/dapp_api.h"
#include "app/web3/dapp/dapp_http_once.h"
#include "platform/app_config.h"

QV_FUZZ_TARGET(dapp_api_replies)
{
    qv::fuzz::ensureApp("fuzz_dapp_api_replies");
    static qv::fuzz::ReplyServer server;
    static DappApi *api = [] {
        AppConfig::instance().set(QStringLiteral("dapp.base"), server.base());
        AppConfig::instance().set(QStringLiteral("web.base"), server.base());
        auto *made = new DappApi;
        made->bindTokenProvider([] { return std::optional<QString>(QStringLiteral("token")); });
        made->bindImCredentialProvider([] { return std::optional<QString>(QStringLiteral("im-token")); },
                                       [] { return std::optional<QString>(QStringLiteral("u1")); });
        made->requestTimeoutMs = made->originTimeoutMs = made->paymentTimeoutMs = 5000;
        return made;
    }();
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)DappHttp::readAnswer(raw, false);
    (void)DappHttp::readAnswer(raw, true);
    server.take(data, size);
    const QString home = server.base() + QStringLiteral("/app");
    qv::fuzz::finish(api->listDapps(0, QStringLiteral("swap"), 1));
    qv::fuzz::finish(api->listCategories());
    qv::fuzz::finish(api->getDetail(QStringLiteral("d1")));
    qv::fuzz::finish(api->listMyAuthorizations());
    qv::fuzz::finish(api->revokeAuthorization(QStringLiteral("a1")));
    qv::fuzz::finish(api->grantAuthorization(QStringLiteral("cli_1"), QStringLiteral("challenge"),
                                                 home, {QStringLiteral("profile")}, QStringLiteral("state")));
    qv::fuzz::finish(api->requestDappPayment(QStringLiteral("1.5"), QStringLiteral("cli_1"), QStringLiteral("USD"),
                                                 QStringLiteral("o1"), QStringLiteral("123456"), QStringLiteral("s")));
    qv::fuzz::finish(api->fetchExternalSubscription(home));
    qv::fuzz::finish(api->cancelExternalSubscription(home, QStringLiteral("open-1")));
    return 0;
}
