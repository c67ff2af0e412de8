/*
 * Declares the option records as plain structs whose field tables tie each member to a box index
 * and, except in OptionModelHive, a JSON key. OptionModel, OptionStockModel and OptionDappModel
 * have optional members and can represent partial data, while the types from OptionInfo on have
 * plain members and treat a record with a gap as unreadable. Three orders live side by side and
 * need not match: the members, the JSON keys and the box indexes. Reordering members is not
 * harmless, because braced lists in the conversions fill them by position.
 */
#pragma once

#include "app/wallet/services/hive/box_fields.h"
#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

#include <QList>

namespace qv::wallet {

// Records of the former option area (stock-option DApps). OptionInfo has a box
// of its own ("option_list"); the others are kept readable and keep their JSON
// forms. Each field table lists the JSON keys in their order and the box field
// index of each field.

struct OptionModel
{
    // toRecord() passes this id along with the fields, which tells the record's type apart from
    // the others.
    static constexpr quint8 kTypeId = boxtype::OptionModel;
    // Optional, so a count that was not given stays distinct from a count of 0.
    std::optional<qint64> issuedCount;
    std::optional<qint64> participantCount;
    std::optional<qint64> remainingCount;
    std::optional<qint64> totalCount;
    std::optional<QString> activityDesc;
    std::optional<QString> appID;
    std::optional<bool> hot;
    std::optional<QString> icon;
    std::optional<QString> intro;
    std::optional<QString> name;
    std::optional<QString> url;

    // The lines follow the JSON keys and the last argument is the box index, so the numbers jump:
    // activityDesc is first with 4, issuedCount sixth with 0. Indexes 0 to 10 are each used once,
    // which makes 11 the next free one.
    static constexpr auto fields = std::tuple{
        field("activityDesc", &OptionModel::activityDesc, 4),
        field("appID", &OptionModel::appID, 5),
        field("hot", &OptionModel::hot, 6),
        field("icon", &OptionModel::icon, 7),
        field("intro", &OptionModel::intro, 8),
        field("issuedCount", &OptionModel::issuedCount, 0),
        field("name", &OptionModel::name, 9),
        field("participantCount", &OptionModel::participantCount, 1),
        field("remainingCount", &OptionModel::remainingCount, 2),
        field("totalCount", &OptionModel::totalCount, 3),
        field("url", &OptionModel::url, 10),
    };
    QV_BOX_AND_JSON_FORMS(OptionModel)
    bool operator==(const OptionModel &) const = default;
};

// Box-only wrapper of a list of OptionModel (no JSON form).
struct OptionModelHive
{
    static constexpr quint8 kTypeId = boxtype::OptionModelHive;
    std::optional<QList<OptionModel>> items;

    // boxField takes no JSON key, only the index. The list is one field, whatever its length.
    static constexpr auto fields = std::tuple{boxField(0, &OptionModelHive::items)};
    // The box-only macro fits the table above, which has no key to build a JSON form from.
    QV_BOX_FORM(OptionModelHive)
    bool operator==(const OptionModelHive &) const = default;
};

// One stock of a DApp with its counts; OptionDappModel holds a list of these, so this layout is
// also nested in that record.
struct OptionStockModel
{
    static constexpr quint8 kTypeId = boxtype::OptionStockModel;
    std::optional<QString> code;
    std::optional<qint64> issuedCount;
    std::optional<QString> name;
    std::optional<qint64> remainingCount;
    std::optional<qint64> totalCount;

    // Keys and box indexes run together here, 0 to 4.
    static constexpr auto fields = std::tuple{
        field("code", &OptionStockModel::code, 0),
        field("issuedCount", &OptionStockModel::issuedCount, 1),
        field("name", &OptionStockModel::name, 2),
        field("remainingCount", &OptionStockModel::remainingCount, 3),
        field("totalCount", &OptionStockModel::totalCount, 4),
    };
    QV_BOX_AND_JSON_FORMS(OptionStockModel)
    bool operator==(const OptionStockModel &) const = default;
};

// Has the fields of OptionModel plus the list of stocks, but a box layout of its own, so a record
// of one type cannot be read as the other.
struct OptionDappModel
{
    static constexpr quint8 kTypeId = boxtype::OptionDappModel;
    std::optional<QString> activityDesc;
    std::optional<QString> appID;
    std::optional<bool> hot;
    std::optional<QString> icon;
    std::optional<QString> intro;
    std::optional<qint64> issuedCount;
    std::optional<QString> name;
    std::optional<qint64> participantCount;
    std::optional<qint64> remainingCount;
    // An absent list and a list without stocks are different values, also for operator==.
    std::optional<QList<OptionStockModel>> stocks;
    std::optional<qint64> totalCount;
    std::optional<QString> url;

    // The indexes follow the key order from 0 to 11. The stocks sit in the middle at 9, so
    // totalCount and url come after them at 10 and 11.
    static constexpr auto fields = std::tuple{
        field("activityDesc", &OptionDappModel::activityDesc, 0),
        field("appID", &OptionDappModel::appID, 1),
        field("hot", &OptionDappModel::hot, 2),
        field("icon", &OptionDappModel::icon, 3),
        field("intro", &OptionDappModel::intro, 4),
        field("issuedCount", &OptionDappModel::issuedCount, 5),
        field("name", &OptionDappModel::name, 6),
        field("participantCount", &OptionDappModel::participantCount, 7),
        field("remainingCount", &OptionDappModel::remainingCount, 8),
        field("stocks", &OptionDappModel::stocks, 9),
        field("totalCount", &OptionDappModel::totalCount, 10),
        field("url", &OptionDappModel::url, 11),
    };
    QV_BOX_AND_JSON_FORMS(OptionDappModel)
    bool operator==(const OptionDappModel &) const = default;
};

// All fields required; integers are read as integers (decimals truncated).
struct OptionInfo
{
    static constexpr quint8 kTypeId = boxtype::OptionInfo;
    // The zero is only the start value of a struct built in code. A box record lacking the field
    // is refused by fromRecord() and does not end up with this zero.
    qint64 claimed = 0;
    qint64 minClaimCount = 0;
    qint64 pendingClaim = 0;
    QString stockCode;
    QString stockId;
    QString stockName;
    qint64 totalCount = 0;

    // Keys, members and box indexes share one order here, which the braced lists in the
    // conversions follow too.
    static constexpr auto fields = std::tuple{
        field("claimed", &OptionInfo::claimed, 0),
        field("minClaimCount", &OptionInfo::minClaimCount, 1),
        field("pendingClaim", &OptionInfo::pendingClaim, 2),
        field("stockCode", &OptionInfo::stockCode, 3),
        field("stockId", &OptionInfo::stockId, 4),
        field("stockName", &OptionInfo::stockName, 5),
        field("totalCount", &OptionInfo::totalCount, 6),
    };
    QV_BOX_AND_JSON_FORMS(OptionInfo)
    bool operator==(const OptionInfo &) const = default;
};

// All fields required.
struct PopularOptionModel
{
    static constexpr quint8 kTypeId = boxtype::PopularOptionModel;
    QString activityDesc;
    QString appID;
    // false is the start value only; fromRecord() tells a stored false from a missing field and
    // refuses the latter.
    bool hot = false;
    QString icon;
    QString intro;
    QString name;
    QString url;

    // These are the OptionModel keys without the four counts, at other indexes: hot is 2 here and
    // 6 there, url is 6 here and 10 there.
    static constexpr auto fields = std::tuple{
        field("activityDesc", &PopularOptionModel::activityDesc, 0),
        field("appID", &PopularOptionModel::appID, 1),
        field("hot", &PopularOptionModel::hot, 2),
        field("icon", &PopularOptionModel::icon, 3),
        field("intro", &PopularOptionModel::intro, 4),
        field("name", &PopularOptionModel::name, 5),
        field("url", &PopularOptionModel::url, 6),
    };
    QV_BOX_AND_JSON_FORMS(PopularOptionModel)
    bool operator==(const PopularOptionModel &) const = default;
};

// All fields required; integers are read as integers.
struct ClaimsInfo
{
    static constexpr quint8 kTypeId = boxtype::ClaimsInfo;
    qint64 count = 0;
    QString dataID;
    QString esop;
    QString status;
    QString stockName;
    qint64 timestamp = 0;

    // The two integers stand at the ends, index 0 and 5, so a text field added between them would
    // move timestamp for records already stored.
    static constexpr auto fields = std::tuple{
        field("count", &ClaimsInfo::count, 0),
        field("dataID", &ClaimsInfo::dataID, 1),
        field("esop", &ClaimsInfo::esop, 2),
        field("status", &ClaimsInfo::status, 3),
        field("stockName", &ClaimsInfo::stockName, 4),
        field("timestamp", &ClaimsInfo::timestamp, 5),
    };
    QV_BOX_AND_JSON_FORMS(ClaimsInfo)
    bool operator==(const ClaimsInfo &) const = default;
};

// All fields required; integers are read as integers. "dataID" is the first box
// field but the last JSON key.
struct EarnsInfo
{
    static constexpr quint8 kTypeId = boxtype::EarnsInfo;
    // Declared first to match the box order, which the braced list in fromRecord() relies on.
    QString dataID;
    qint64 count = 0;
    QString dappName;
    QString stockName;
    qint64 timestamp = 0;

    // Read downwards the indexes are 1, 2, 3, 4, 0. Renumbering them by line would make count take
    // the place of dataID in stored records.
    static constexpr auto fields = std::tuple{
        field("count", &EarnsInfo::count, 1),
        field("dappName", &EarnsInfo::dappName, 2),
        field("stockName", &EarnsInfo::stockName, 3),
        field("timestamp", &EarnsInfo::timestamp, 4),
        field("dataID", &EarnsInfo::dataID, 0),
    };
    QV_BOX_AND_JSON_FORMS(EarnsInfo)
    bool operator==(const EarnsInfo &) const = default;
};

} // namespace qv::wallet
