#pragma once

#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/hive/check_address_info.h"

#include <QList>

namespace qv::wallet {

// The stored risk verdicts of addresses and DApps (box "risk_addr"), keyed by
// the address or DApp URL as the caller passes it. One per engine; its box is
// opened on the first call once the engine has box storage (a manager reached
// earlier does not stay without a box). Without box storage it stores nothing
// and finds nothing.
class RiskManager
{
public:
    static constexpr QStringView kBoxName = u"risk_addr";

    static RiskManager &getInstance(BoxEngine &engine) { return engine.instance<RiskManager>(); }

    std::optional<CheckAddressInfo> getHiveRisk(const QString &key) const;
    // Failures are printed to the debug console and swallowed.
    void addHiveRisk(const QString &key, const CheckAddressInfo &info);
    QList<CheckAddressInfo> getAllData() const;

    // The box, opened now if the engine has box storage; null otherwise.
    Box *box() const;

private:
    friend class BoxEngine;
    explicit RiskManager(BoxEngine &engine) : m_engine(engine) {}

    BoxEngine &m_engine;
    mutable Box *m_box = nullptr;
};

} // namespace qv::wallet
