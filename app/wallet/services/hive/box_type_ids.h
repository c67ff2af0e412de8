#pragma once

#include <QtGlobal>

// The record type ids of the wallet's boxes. Stored files name records by these
// numbers: never change or reuse one.
namespace qv::wallet::boxtype {
constexpr quint8 TrackEventModel = 0;
constexpr quint8 ActivityCalendarModel = 1;
constexpr quint8 SignInDay = 2;
constexpr quint8 CheckAddressInfo = 3;
constexpr quint8 CustomRPCModel = 4;
constexpr quint8 ActivitySummaryModel = 5;
constexpr quint8 ActivityTask = 6;
constexpr quint8 OptionModelHive = 7;
constexpr quint8 OptionModel = 8;
constexpr quint8 OptionStockModel = 9;
constexpr quint8 OptionDappModel = 10;
constexpr quint8 OptionInfo = 11;
constexpr quint8 PopularOptionModel = 12;
constexpr quint8 ClaimsInfo = 13;
constexpr quint8 EarnsInfo = 14;
constexpr quint8 Count = 15;
} // namespace qv::wallet::boxtype
