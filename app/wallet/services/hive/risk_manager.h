#pragma once

#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/hive/check_address_info.h"

#include <QList>


// The stored risk verdicts of addresses and DApps (box "risk_addr"), keyed by
// the address or DApp URL as the caller passes it. One per engine, opened on
// first use; without box storage it stores nothing and finds nothing.
class RiskManager
{
public:
    static constexpr QStringView kBoxName = u"risk_addr";

    static RiskManager &getInstance(BoxEngine &engine) { return engine.instance<RiskManager>(); }

    std::optional<CheckAddressInfo> getHiveRisk(const QString &key) const;
    // Failures are printed to the debug console and swallowed.
    void addHiveRisk(const QString &key, const CheckAddressInfo &info);
    QList<CheckAddressInfo> getAllData() const;

    Box *box() const { return m_box; }

private:
    friend class BoxEngine;
    explicit RiskManager(BoxEngine &engine);
    Box *m_box;
};
