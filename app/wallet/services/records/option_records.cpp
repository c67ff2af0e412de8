/*
 * Converts the option records between structs, box records and, except for OptionModelHive, JSON.
 * In a box record a value is known by its index alone, so the list in toRecord(), the indexes in
 * fromRecord() and the header's table have to agree; in JSON the key decides. Types with optional
 * members accept a record with gaps, while OptionInfo, PopularOptionModel, ClaimsInfo and
 * EarnsInfo need every field, and their fromRecord() gives nothing when one is missing.
 * OptionModelHive and OptionDappModel carry lists of other records and so depend on the element
 * type's form as well.
 */
#include "app/wallet/services/records/option_records.h"

#include "app/wallet/services/records/record_json.h"

namespace qv::wallet {

using namespace qv::json;
using recordjson::value;

// --- OptionModel ----------------------------------------------------------------

BoxRecord OptionModel::toRecord() const
{
    // The four counts come first in the box, unlike in toJson(): issuedCount is index 0 here but
    // the sixth JSON key, and name is index 9 but the seventh key.
    return BoxRecord(kTypeId, {issuedCount, participantCount, remainingCount, totalCount, activityDesc, appID, hot,
                               icon, intro, name, url});
}

std::optional<OptionModel> OptionModel::fromRecord(const BoxRecord &r)
{
    // The braced list follows the declaration order, which for this type equals the box order. A
    // field the record lacks leaves its member empty, so the result itself is never nullopt.
    return OptionModel{r.integer(0), r.integer(1), r.integer(2), r.integer(3), r.text(4), r.text(5),
                       r.boolean(6), r.text(7),    r.text(8),    r.text(9),    r.text(10)};
}

Json OptionModel::toJson() const
{
    Json o = Json::object();
    o["activityDesc"] = value(activityDesc);
    o["appID"] = value(appID);
    o["hot"] = value(hot);
    o["icon"] = value(icon);
    o["intro"] = value(intro);
    o["issuedCount"] = value(issuedCount);
    o["name"] = value(name);
    o["participantCount"] = value(participantCount);
    o["remainingCount"] = value(remainingCount);
    o["totalCount"] = value(totalCount);
    o["url"] = value(url);
    return o;
}

OptionModel OptionModel::fromJson(const Json &o)
{
    // Assigning by member name keeps this independent of the declaration order, which differs from
    // the key order used here.
    OptionModel m;
    m.activityDesc = optText(o, {"activityDesc"});
    m.appID = optText(o, {"appID"});
    m.hot = optBoolean(o, {"hot"});
    m.icon = optText(o, {"icon"});
    m.intro = optText(o, {"intro"});
    m.issuedCount = optInteger(o, {"issuedCount"});
    m.name = optText(o, {"name"});
    m.participantCount = optInteger(o, {"participantCount"});
    m.remainingCount = optInteger(o, {"remainingCount"});
    m.totalCount = optInteger(o, {"totalCount"});
    m.url = optText(o, {"url"});
    return m;
}

// --- OptionModelHive --------------------------------------------------------------

BoxRecord OptionModelHive::toRecord() const
{
    // The whole list is one field: three models give a record with a single field at index 0, not
    // three fields.
    return BoxRecord(kTypeId, {writeRecordList(items)});
}

std::optional<OptionModelHive> OptionModelHive::fromRecord(const BoxRecord &r)
{
    // A record without the list does not make the result nullopt; the absence is left to
    // readRecordList() and shows in items.
    return OptionModelHive{readRecordList<OptionModel>(r, 0)};
}

// --- OptionStockModel ---------------------------------------------------------------

BoxRecord OptionStockModel::toRecord() const
{
    return BoxRecord(kTypeId, {code, issuedCount, name, remainingCount, totalCount});
}

std::optional<OptionStockModel> OptionStockModel::fromRecord(const BoxRecord &r)
{
    // Text and integer fields alternate, so an index off by one asks for the wrong type: name at 2
    // lies between the counts at 1 and 3.
    return OptionStockModel{r.text(0), r.integer(1), r.text(2), r.integer(3), r.integer(4)};
}

Json OptionStockModel::toJson() const
{
    Json o = Json::object();
    o["code"] = value(code);
    o["issuedCount"] = value(issuedCount);
    o["name"] = value(name);
    o["remainingCount"] = value(remainingCount);
    o["totalCount"] = value(totalCount);
    return o;
}

OptionStockModel OptionStockModel::fromJson(const Json &o)
{
    // The order is that of the members. remainingCount and totalCount are both integers, so
    // exchanging these two reads would compile and swap the values.
    return OptionStockModel{optText(o, {"code"}), optInteger(o, {"issuedCount"}), optText(o, {"name"}),
                            optInteger(o, {"remainingCount"}), optInteger(o, {"totalCount"})};
}

// --- OptionDappModel ----------------------------------------------------------------

BoxRecord OptionDappModel::toRecord() const
{
    // This is not the layout of OptionModel: issuedCount is index 5 here and 0 there, url is 11
    // here and 10 there. The stocks take one slot, index 9, however many there are, so totalCount
    // stays at 10.
    return BoxRecord(kTypeId, {activityDesc, appID, hot, icon, intro, issuedCount, name, participantCount,
                               remainingCount, writeRecordList(stocks), totalCount, url});
}

std::optional<OptionDappModel> OptionDappModel::fromRecord(const BoxRecord &r)
{
    // As in OptionModel, gaps are kept in the members and the result is never nullopt. Only index
    // 9 goes through the list reader, which needs the whole record and the element type.
    return OptionDappModel{r.text(0),    r.text(1),    r.boolean(2), r.text(3),
                           r.text(4),    r.integer(5), r.text(6),    r.integer(7),
                           r.integer(8), readRecordList<OptionStockModel>(r, 9), r.integer(10), r.text(11)};
}

Json OptionDappModel::toJson() const
{
    Json o = Json::object();
    o["activityDesc"] = value(activityDesc);
    o["appID"] = value(appID);
    o["hot"] = value(hot);
    o["icon"] = value(icon);
    o["intro"] = value(intro);
    o["issuedCount"] = value(issuedCount);
    o["name"] = value(name);
    o["participantCount"] = value(participantCount);
    o["remainingCount"] = value(remainingCount);
    o["stocks"] = recordjson::list(stocks);
    o["totalCount"] = value(totalCount);
    o["url"] = value(url);
    return o;
}

OptionDappModel OptionDappModel::fromJson(const Json &o)
{
    OptionDappModel m;
    m.activityDesc = optText(o, {"activityDesc"});
    m.appID = optText(o, {"appID"});
    m.hot = optBoolean(o, {"hot"});
    m.icon = optText(o, {"icon"});
    m.intro = optText(o, {"intro"});
    m.issuedCount = optInteger(o, {"issuedCount"});
    m.name = optText(o, {"name"});
    m.participantCount = optInteger(o, {"participantCount"});
    m.remainingCount = optInteger(o, {"remainingCount"});
    // The element type must be the one toJson() wrote under this key, since the list itself is
    // found by name only.
    m.stocks = recordjson::readList<OptionStockModel>(o, "stocks");
    m.totalCount = optInteger(o, {"totalCount"});
    m.url = optText(o, {"url"});
    return m;
}

// --- OptionInfo --------------------------------------------------------------------

BoxRecord OptionInfo::toRecord() const
{
    // totalCount comes last, after the three texts, so it is index 6 and not 3 next to the other
    // integers.
    return BoxRecord(kTypeId, {claimed, minClaimCount, pendingClaim, stockCode, stockId, stockName, totalCount});
}

std::optional<OptionInfo> OptionInfo::fromRecord(const BoxRecord &r)
{
    // One auto declaration must deduce a single type, so integers and texts are read in separate
    // groups; that is why index 6 is read before 3 to 5.
    const auto claimed = r.integer(0), minClaimCount = r.integer(1), pendingClaim = r.integer(2),
               totalCount = r.integer(6);
    const auto stockCode = r.text(3), stockId = r.text(4), stockName = r.text(5);
    // This tests presence, not value: a stored claimed of 0 passes, while a record with six of the
    // seven fields is refused as a whole.
    if (!claimed || !minClaimCount || !pendingClaim || !totalCount || !stockCode || !stockId || !stockName)
        return std::nullopt;
    // The dereferences rely on the check above. The order returns to that of the members, with
    // totalCount behind the texts.
    return OptionInfo{*claimed, *minClaimCount, *pendingClaim, *stockCode, *stockId, *stockName, *totalCount};
}

Json OptionInfo::toJson() const
{
    Json o = Json::object();
    o["claimed"] = value(claimed);
    o["minClaimCount"] = value(minClaimCount);
    o["pendingClaim"] = value(pendingClaim);
    o["stockCode"] = value(stockCode);
    o["stockId"] = value(stockId);
    o["stockName"] = value(stockName);
    o["totalCount"] = value(totalCount);
    return o;
}

OptionInfo OptionInfo::fromJson(const Json &o)
{
    // The members cannot be empty, so the plain readers are used instead of the opt ones. The
    // return type has no nullopt either, so a missing key cannot be reported the way fromRecord()
    // reports a missing field.
    return OptionInfo{integer(o, {"claimed"}),   integer(o, {"minClaimCount"}), integer(o, {"pendingClaim"}),
                      text(o, {"stockCode"}),    text(o, {"stockId"}),          text(o, {"stockName"}),
                      integer(o, {"totalCount"})};
}

// --- PopularOptionModel ----------------------------------------------------------------

BoxRecord PopularOptionModel::toRecord() const
{
    return BoxRecord(kTypeId, {activityDesc, appID, hot, icon, intro, name, url});
}

std::optional<PopularOptionModel> PopularOptionModel::fromRecord(const BoxRecord &r)
{
    // Index 2 is left out of this group because it holds the boolean, read separately below.
    const auto activityDesc = r.text(0), appID = r.text(1), icon = r.text(3), intro = r.text(4), name = r.text(5),
               url = r.text(6);
    const auto hot = r.boolean(2);
    // !hot asks whether the field is missing. A stored false is present, gets through and gives a
    // model with hot false.
    if (!activityDesc || !appID || !hot || !icon || !intro || !name || !url)
        return std::nullopt;
    return PopularOptionModel{*activityDesc, *appID, *hot, *icon, *intro, *name, *url};
}

Json PopularOptionModel::toJson() const
{
    Json o = Json::object();
    o["activityDesc"] = value(activityDesc);
    o["appID"] = value(appID);
    o["hot"] = value(hot);
    o["icon"] = value(icon);
    o["intro"] = value(intro);
    o["name"] = value(name);
    o["url"] = value(url);
    return o;
}

PopularOptionModel PopularOptionModel::fromJson(const Json &o)
{
    // Five of the seven members are texts read in a row or around hot, so the compiler does not
    // notice two of them exchanged; compare with the struct when editing.
    return PopularOptionModel{text(o, {"activityDesc"}), text(o, {"appID"}), boolean(o, {"hot"}),
                              text(o, {"icon"}),         text(o, {"intro"}), text(o, {"name"}),
                              text(o, {"url"})};
}

// --- ClaimsInfo ---------------------------------------------------------------------

BoxRecord ClaimsInfo::toRecord() const
{
    return BoxRecord(kTypeId, {count, dataID, esop, status, stockName, timestamp});
}

std::optional<ClaimsInfo> ClaimsInfo::fromRecord(const BoxRecord &r)
{
    // The two integers are the first and the last box field, index 0 and 5, with the four texts
    // between them.
    const auto count = r.integer(0), timestamp = r.integer(5);
    const auto dataID = r.text(1), esop = r.text(2), status = r.text(3), stockName = r.text(4);
    // A count or timestamp of 0 is accepted as long as the field is there; a single gap rejects
    // the record.
    if (!count || !timestamp || !dataID || !esop || !status || !stockName)
        return std::nullopt;
    return ClaimsInfo{*count, *dataID, *esop, *status, *stockName, *timestamp};
}

Json ClaimsInfo::toJson() const
{
    Json o = Json::object();
    o["count"] = value(count);
    o["dataID"] = value(dataID);
    o["esop"] = value(esop);
    o["status"] = value(status);
    o["stockName"] = value(stockName);
    o["timestamp"] = value(timestamp);
    return o;
}

ClaimsInfo ClaimsInfo::fromJson(const Json &o)
{
    // The order is that of the members, which here is also the box order and the key order of
    // toJson().
    return ClaimsInfo{integer(o, {"count"}),  text(o, {"dataID"}),    text(o, {"esop"}),
                      text(o, {"status"}),    text(o, {"stockName"}), integer(o, {"timestamp"})};
}

// --- EarnsInfo ----------------------------------------------------------------------

BoxRecord EarnsInfo::toRecord() const
{
    // dataID leads at index 0 and count follows at 1, whereas toJson() writes count first. The two
    // orders are independent, so neither may be copied from the other.
    return BoxRecord(kTypeId, {dataID, count, dappName, stockName, timestamp});
}

std::optional<EarnsInfo> EarnsInfo::fromRecord(const BoxRecord &r)
{
    const auto dataID = r.text(0), dappName = r.text(2), stockName = r.text(3);
    const auto count = r.integer(1), timestamp = r.integer(4);
    // One gap drops the whole record: without dappName the caller gets nullopt, not an entry with
    // an empty name.
    if (!dataID || !count || !dappName || !stockName || !timestamp)
        return std::nullopt;
    return EarnsInfo{*dataID, *count, *dappName, *stockName, *timestamp};
}

Json EarnsInfo::toJson() const
{
    Json o = Json::object();
    o["count"] = value(count);
    o["dappName"] = value(dappName);
    o["stockName"] = value(stockName);
    o["timestamp"] = value(timestamp);
    o["dataID"] = value(dataID);
    return o;
}

EarnsInfo EarnsInfo::fromJson(const Json &o)
{
    // This follows the members, dataID first, and not the key order of toJson(). dappName and
    // stockName are both texts, so a swap would compile.
    return EarnsInfo{text(o, {"dataID"}), integer(o, {"count"}), text(o, {"dappName"}), text(o, {"stockName"}),
                     integer(o, {"timestamp"})};
}

} // namespace qv::wallet
