#pragma once

// One DApp of the open platform's catalogue, as the catalogue, DApp cards in
// chats and DApp window arguments describe it.

#include "app/core/json/json.h"

#include <QString>
#include <QStringList>

#include <optional>

struct DappInfo
{
    QString id;
    QString clientId;
    QString type = QStringLiteral("DAPP");
    QString name;
    std::optional<QString> iconUrl; // "http://" upgraded to "https://"
    std::optional<QString> coverUrl; // likewise
    std::optional<QString> homeUrl; // as given
    std::optional<QString> description;
    qint64 categoryId = 0;
    qint64 sortOrder = 0;
    bool isFeatured = false;
    QStringList scopes;
    QString renderType = QStringLiteral("H5");
    std::optional<QString> moduleRoute;
    QStringList capabilities; // trimmed, upper case

    bool operator==(const DappInfo &) const = default;

    // Never fails; missing keys give the defaults above.
    static DappInfo fromJson(const Json &object);
    // The 15 keys in their fixed order: integers for category_id and
    // sort_order, 1 or 0 for is_featured, arrays for scopes and capabilities,
    // null for absent optional texts. fromJson reads it back unchanged.
    Json toJson() const;

    bool isWebUrl() const;
    bool isNativeModule() const;
    bool hasWeb3() const;
    // This record, but with `listed`'s capabilities when it has none itself.
    DappInfo preferListedCapabilities(const DappInfo &listed) const;
    DappInfo copyWith(const QStringList &newCapabilities) const;
};

// The container a DApp window shows its DApp in.
enum class DappContainerKind { web2Bridge, web2Isolated, web3Wallet };

// Untrusted pages are isolated; a trusted WEB3 DApp with a home URL gets the
// wallet host; every other trusted DApp the bridged web container.
DappContainerKind resolveDappContainerKind(const DappInfo &dapp, bool trusted);
