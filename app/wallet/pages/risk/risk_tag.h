#pragma once

// The small risk label shown next to an address (asset list, history,
// transaction details): a rounded tag in the label's background colour with
// a warning icon, a 4-unit gap and the label text in its text colour.

#include "app/wallet/services/risk/risk_tips.h"

#include <QWidget>

namespace qv::wallet {

class RiskTag : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 12;
    static constexpr int kGap = 4;
    static constexpr int kPadH = 6;
    static constexpr int kPadV = 2;
    static constexpr int kRadius = 4;

    explicit RiskTag(RiskTextInfo info, QWidget *parent = nullptr);

    const RiskTextInfo &info() const { return m_info; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RiskTextInfo m_info;
};

// The tag of the first blacklisted verdict among `addresses`, or null when
// none has a label (RiskTips::getTextWidget).
[[nodiscard]] RiskTag *riskTextWidget(const RiskTips &tips, const QStringList &addresses, QWidget *parent = nullptr);

} // namespace qv::wallet
