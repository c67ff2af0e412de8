#include "app/wallet/services/records/dapp_model_x.h"

namespace qv::wallet {

DappModelX DappModelX::fromBrowser(const QString &url, const QString &title)
{
    DappModelX m;
    m.name = title; // a null title is written as the empty text
    m.url = url;
    m.description = QString();
    return m;
}

} // namespace qv::wallet
