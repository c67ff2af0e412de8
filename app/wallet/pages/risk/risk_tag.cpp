/*
 * Paints a risk label as a compact tag and creates one when a list of addresses calls for it.
 * sizeHint() and paintEvent() share the same constants and labelFont(), so the space asked for
 * matches what is drawn.
 */
#include "app/wallet/pages/risk/risk_tag.h"

#include "app/wallet/services/assets/wallet_assets.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::wallet {

namespace {
QFont labelFont(const QWidget *w)
{
    QFont f = w->font();
    f.setPixelSize(10);
    return f;
}
} // namespace

RiskTag::RiskTag(RiskTextInfo info, QWidget *parent) : QWidget(parent), m_info(std::move(info))
{
    setObjectName(QStringLiteral("riskTag"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(m_info.text);
}

// The width is 6 + 12 + 4 + text + 6, so a text 40 wide asks for 68. The height takes the taller
// of icon and font, plus 2 above and below.
QSize RiskTag::sizeHint() const
{
    const QFontMetrics fm(labelFont(this));
    const int height = std::max(kIconSize, fm.height()) + 2 * kPadV;
    return {kPadH + kIconSize + kGap + fm.horizontalAdvance(m_info.text) + kPadH, height};
}

void RiskTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, m_info.color);
    const QRect icon(kPadH, (height() - kIconSize) / 2, kIconSize, kIconSize);
    p.setPen(m_info.textColor);
    p.setFont(walletIconFont(kIconSize));
    p.drawText(icon, Qt::AlignCenter, QStringLiteral("warning"));
    p.setFont(labelFont(this));
    // QRect::right() is the last pixel inside, 17 here, hence the + 1: the text starts at 22 and
    // gets width - 28, exactly the share sizeHint() reserved.
    const QRect text(icon.right() + 1 + kGap, 0, width() - icon.right() - 1 - kGap - kPadH, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_info.text);
}

RiskTag *riskTextWidget(const RiskTips &tips, const QStringList &addresses, QWidget *parent)
{
    const std::optional<RiskTextInfo> label = tips.riskLabel(addresses);
    return label ? new RiskTag(*label, parent) : nullptr;
}

} // namespace qv::wallet
