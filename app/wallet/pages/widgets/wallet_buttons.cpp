#include "app/wallet/pages/widgets/wallet_buttons.h"

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QPainter>

namespace qv::wallet {

WalletBottomButton::WalletBottomButton(Kind kind, QString label, QColor labelColor, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_label(std::move(label)), m_labelColor(labelColor)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    setEnabled(kind == Kind::Text);
    ThemeLook::follow(this, [this] { update(); });
}

void WalletBottomButton::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    if (m_kind != Kind::Text)
        setEnabled(bool(m_action));
}

QString WalletBottomButton::labelText() const
{
    return m_label.isEmpty() && m_kind == Kind::Next ? wt(u"next") : m_label;
}

QSize WalletBottomButton::sizeHint() const
{
    switch (m_kind) {
    case Kind::Next:
        return {335, 46 + 8 + 16};
    case Kind::Delete:
        return {335, 48 + 8 + 16};
    case Kind::Text:
        return {335, 44 + 15};
    }
    return {};
}

QRect WalletBottomButton::buttonRect() const
{
    switch (m_kind) {
    case Kind::Next:
        return QRect(20, 8, width() - 40, 46);
    case Kind::Delete:
        return QRect(20, 8, width() - 40, 48);
    case Kind::Text:
        return QRect(15, 0, width() - 30, 44);
    }
    return {};
}

void WalletBottomButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = buttonRect();
    QColor text = m_labelColor;
    int weight = 600;
    switch (m_kind) {
    case Kind::Next:
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? MobileTone::color(&MobileTone::accent) : MobileTone::color(&MobileTone::border));
        p.drawRoundedRect(box, 8, 8);
        text = MobileTone::color(&MobileTone::onAccent);
        break;
    case Kind::Delete:
        p.setPen(QPen(QColor(0xEEEEEE), 1));
        p.setBrush(MobileTone::color(&MobileTone::surface));
        p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        break;
    case Kind::Text:
        weight = 500;
        text = MobileTone::color(&MobileTone::accentText);
        break;
    }
    if (isDown() && m_kind != Kind::Next)
        p.fillRect(box, QColor(0, 0, 0, 12));
    p.setPen(text);
    p.setFont(ThemeLook::font(15, weight));
    p.drawText(box, Qt::AlignCenter, labelText());
}

WalletBottomButton *nextBottomButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
{
    auto *b = new WalletBottomButton(WalletBottomButton::Kind::Next, label, Qt::white, parent);
    b->setObjectName(QStringLiteral("wallet-next-button"));
    b->setAction(std::move(onPressed));
    return b;
}

WalletBottomButton *deleteBottomButton(const QString &label, QColor color, std::function<void()> onPressed,
                                       QWidget *parent)
{
    auto *b = new WalletBottomButton(WalletBottomButton::Kind::Delete, label, color, parent);
    b->setObjectName(QStringLiteral("wallet-delete-button"));
    b->setAction(std::move(onPressed));
    return b;
}

WalletBottomButton *textBottomButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
{
    auto *b = new WalletBottomButton(WalletBottomButton::Kind::Text, label, QColor(0x2376F1), parent);
    b->setObjectName(QStringLiteral("wallet-text-button"));
    b->setAction(std::move(onPressed));
    return b;
}

} // namespace qv::wallet

namespace qv::wallet {

WalletPillButton::WalletPillButton(QString label, QColor background, QColor foreground, qreal radius, int height,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_label(std::move(label))
    , m_background(background)
    , m_foreground(foreground)
    , m_radius(radius)
    , m_height(height)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WalletPillButton::setColors(QColor background, QColor foreground)
{
    m_background = background;
    m_foreground = foreground;
    update();
}

void WalletPillButton::setLabel(const QString &label)
{
    m_label = label;
    update();
}

QSize WalletPillButton::sizeHint() const
{
    const QFontMetrics fm(ThemeLook::font(m_textSize, m_weight));
    return {fm.horizontalAdvance(m_label) + 32, m_height};
}

void WalletPillButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = m_background;
    if (!isEnabled() && m_disabledBackground.isValid())
        bg = m_disabledBackground;
    if (isDown())
        bg = bg.darker(108);
    p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    p.setPen(m_foreground);
    p.setFont(ThemeLook::font(m_textSize, m_weight));
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace qv::wallet
