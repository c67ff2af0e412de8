#pragma once

#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

#include <QList>

namespace qv::wallet {

// Records of the former option area (stock-option DApps). OptionInfo has a box
// of its own ("option_list"); the others are kept readable and keep their JSON
// forms. Box field indexes are given beside each field; the JSON key order is
// that of toJson().

struct OptionModel
{
    static constexpr quint8 kTypeId = boxtype::OptionModel;
    std::optional<qint64> issuedCount;      // 0
    std::optional<qint64> participantCount; // 1
    std::optional<qint64> remainingCount;   // 2
    std::optional<qint64> totalCount;       // 3
    std::optional<QString> activityDesc;    // 4
    std::optional<QString> appID;           // 5
    std::optional<bool> hot;                // 6
    std::optional<QString> icon;            // 7
    std::optional<QString> intro;           // 8
    std::optional<QString> name;            // 9
    std::optional<QString> url;             // 10

    BoxRecord toRecord() const;
    static std::optional<OptionModel> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static OptionModel fromJson(const Json &o);
    bool operator==(const OptionModel &) const = default;
};

// Box-only wrapper of a list of OptionModel (no JSON form).
struct OptionModelHive
{
    static constexpr quint8 kTypeId = boxtype::OptionModelHive;
    std::optional<QList<OptionModel>> items; // 0

    BoxRecord toRecord() const;
    static std::optional<OptionModelHive> fromRecord(const BoxRecord &r);
    bool operator==(const OptionModelHive &) const = default;
};

struct OptionStockModel
{
    static constexpr quint8 kTypeId = boxtype::OptionStockModel;
    std::optional<QString> code;          // 0
    std::optional<qint64> issuedCount;    // 1
    std::optional<QString> name;          // 2
    std::optional<qint64> remainingCount; // 3
    std::optional<qint64> totalCount;     // 4

    BoxRecord toRecord() const;
    static std::optional<OptionStockModel> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static OptionStockModel fromJson(const Json &o);
    bool operator==(const OptionStockModel &) const = default;
};

struct OptionDappModel
{
    static constexpr quint8 kTypeId = boxtype::OptionDappModel;
    std::optional<QString> activityDesc;             // 0
    std::optional<QString> appID;                    // 1
    std::optional<bool> hot;                         // 2
    std::optional<QString> icon;                     // 3
    std::optional<QString> intro;                    // 4
    std::optional<qint64> issuedCount;               // 5
    std::optional<QString> name;                     // 6
    std::optional<qint64> participantCount;          // 7
    std::optional<qint64> remainingCount;            // 8
    std::optional<QList<OptionStockModel>> stocks;   // 9
    std::optional<qint64> totalCount;                // 10
    std::optional<QString> url;                      // 11

    BoxRecord toRecord() const;
    static std::optional<OptionDappModel> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static OptionDappModel fromJson(const Json &o);
    bool operator==(const OptionDappModel &) const = default;
};

// All fields required; integers are read as integers (decimals truncated).
struct OptionInfo
{
    static constexpr quint8 kTypeId = boxtype::OptionInfo;
    qint64 claimed = 0;       // 0
    qint64 minClaimCount = 0; // 1
    qint64 pendingClaim = 0;  // 2
    QString stockCode;        // 3
    QString stockId;          // 4
    QString stockName;        // 5
    qint64 totalCount = 0;    // 6

    BoxRecord toRecord() const;
    static std::optional<OptionInfo> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static OptionInfo fromJson(const Json &o);
    bool operator==(const OptionInfo &) const = default;
};

// All fields required.
struct PopularOptionModel
{
    static constexpr quint8 kTypeId = boxtype::PopularOptionModel;
    QString activityDesc; // 0
    QString appID;        // 1
    bool hot = false;     // 2
    QString icon;         // 3
    QString intro;        // 4
    QString name;         // 5
    QString url;          // 6

    BoxRecord toRecord() const;
    static std::optional<PopularOptionModel> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static PopularOptionModel fromJson(const Json &o);
    bool operator==(const PopularOptionModel &) const = default;
};

// All fields required; integers are read as integers.
struct ClaimsInfo
{
    static constexpr quint8 kTypeId = boxtype::ClaimsInfo;
    qint64 count = 0;     // 0
    QString dataID;       // 1
    QString esop;         // 2
    QString status;       // 3
    QString stockName;    // 4
    qint64 timestamp = 0; // 5

    BoxRecord toRecord() const;
    static std::optional<ClaimsInfo> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static ClaimsInfo fromJson(const Json &o);
    bool operator==(const ClaimsInfo &) const = default;
};

// All fields required; integers are read as integers. "dataID" is the first box
// field but the last JSON key.
struct EarnsInfo
{
    static constexpr quint8 kTypeId = boxtype::EarnsInfo;
    QString dataID;       // 0
    qint64 count = 0;     // 1
    QString dappName;     // 2
    QString stockName;    // 3
    qint64 timestamp = 0; // 4

    BoxRecord toRecord() const;
    static std::optional<EarnsInfo> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static EarnsInfo fromJson(const Json &o);
    bool operator==(const EarnsInfo &) const = default;
};

} // namespace qv::wallet
