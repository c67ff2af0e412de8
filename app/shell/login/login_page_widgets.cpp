/*
 * Paints the login page's parts by hand: the mark, the two buttons and the error banner draw
 * themselves from the login tones and ShellStyle::Login, while the input field is mainly a look
 * handed to the kit's text field. Setters store state and ask for a repaint; the paint methods
 * derive label, colours and geometry from that state. Both buttons go through
 * LoginPressable::setBusy(), so one flag blocks clicks and turns off the hover look. Their spinner
 * is a child widget lying over the painted box, shown or hidden by the setter.
 */
#include "app/shell/login/login_page_widgets.h"

#include "app/shell/login/login_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QPainterPath>

namespace LoginLook {

QColor withAlpha(QRgb rgb, qreal opacity)
{
    // Multiplies the tone's own alpha instead of replacing it: a colour at alpha 0.5 with opacity
    // 0.35 ends at 0.175.
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

qreal easeOutCubic(qreal t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    // Outside 0 to 1 the curve is held at its ends.
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace LoginLook

namespace {

QFont pageFont(qreal size, int weight, qreal letterSpacing = 0)
{
    return ThemeLook::font(size, weight, letterSpacing);
}

} // namespace

AppMark::AppMark(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
}

void AppMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Corner and letters scale with the side: at 56 the radius is 12.32 and the text size 19.04.
    const qreal radius = 0.22 * m_size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(LoginTone::brand()));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    p.setPen(QColor::fromRgba(LoginTone::onBrand()));
    p.setFont(pageFont(m_size * ShellStyle::Login::kMarkTextRatio, ShellStyle::Login::kMarkTextWeight));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("Qv"));
}

namespace {

AppTextFieldLook loginFieldLook(uint icon)
{
    AppTextFieldLook look;
    look.height = 42;
    look.padding = 12;
    look.fill = &LoginTone::fieldFill;
    look.border = &LoginTone::border;
    look.focusBorder = &LoginTone::textStrong;
    look.errorBorder = &LoginTone::danger;
    look.error = &LoginTone::danger;
    look.fontSize = 14;
    look.text = &LoginTone::textStrong;
    look.hint = &LoginTone::textMuted;
    look.selection = &LoginTone::accent;
    look.iconCode = icon;
    look.iconSize = 18;
    look.iconGap = 10;
    look.iconColor = &LoginTone::textMuted;
    look.errorLine = true;
    return look;
}

} // namespace

LoginField::LoginField(uint icon, QString hint, QWidget *parent) : AppTextField(loginFieldLook(icon), parent)
{
    setPlaceholderText(hint);
}

void LoginField::setTextLook(qreal letterSpacing, bool capitals)
{
    // Starts from a copy of the current look, so icon, colours and sizes survive; a fresh
    // AppTextFieldLook would drop what loginFieldLook() set.
    AppTextFieldLook look = this->look();
    look.letterSpacing = letterSpacing;
    look.capitals = capitals;
    setLook(look);
}

void LoginField::focusInEvent(QFocusEvent *event)
{
    AppTextField::focusInEvent(event);
    if (m_selectAllOnFocus) {
        // After the press that gave the focus has placed the cursor.
        QTimer::singleShot(0, this, [this] {
            // The focus may have moved on before the timer fires, and selecting then would mark
            // text in a field the user has left. With `this` as its context the timer does not
            // call into a destroyed field.
            if (hasFocus())
                selectAll();
        });
    }
}

LoginPressable::LoginPressable(QWidget *parent) : AppTapArea(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LoginPressable::setBusy(bool busy)
{
    m_busy = busy;
    // A busy box takes no click, from the pointer or the keyboard; it keeps
    // its own look (the ring it shows) rather than a disabled one.
    setEnabled(!busy);
    // Asked for explicitly, since setEnabled() with an unchanged value brings no repaint while a
    // caller may have new state to show: the send-code button counts down with busy staying true.
    update();
}

SendCodeButton::SendCodeButton(QWidget *parent)
    : LoginPressable(parent)
    , m_ring(new AppSpinner(16, 2, &LoginTone::textStrong, this))
{
    setObjectName(QStringLiteral("login-send-code"));
    setFixedSize(ShellStyle::Login::kSendCode);
    // Centres the 16-pixel ring in the fixed 120 by 42 box: (120 - 16) / 2 = 52 and (42 - 16) / 2
    // = 13. A change of kSendCode needs new numbers here.
    m_ring->move(52, 13);
    m_ring->hide();
    setCursor(Qt::PointingHandCursor);
    ThemeLook::follow(this, [this] { update(); });
}

void SendCodeButton::setState(bool sending, bool locked, bool justSent, int countdown)
{
    m_sending = sending;
    m_locked = locked;
    m_justSent = justSent;
    m_countdown = countdown;
    m_ring->setVisible(sending);
    // Each of the three states blocks clicks. The repaint inside setBusy() is also how a new
    // countdown value reaches the label.
    setBusy(sending || locked || justSent);
}

QString SendCodeButton::label() const
{
    // The order is the priority: sending, just sent, locked. With locked and justSent both set the
    // button says that the code was sent; once justSent drops, a countdown of 42 is put into
    // "login.resendIn".
    if (m_sending)
        return {};
    if (m_justSent)
        return AppStrings::s(QStringLiteral("login.codeSentShort"));
    if (m_locked)
        return AppStrings::f(QStringLiteral("login.resendIn"), {{QStringLiteral("n"), QString::number(m_countdown)}});
    return AppStrings::s(QStringLiteral("login.getCode"));
}

void SendCodeButton::paintContent(QPainter &p)
{
    p.setPen(QPen(QColor::fromRgba(LoginTone::border()), 1));
    p.setBrush(!busy() && hovered() ? QColor::fromRgba(LoginTone::fieldFill()) : QColor(Qt::transparent));
    // The half-pixel inset keeps the 1-pixel outline, which is centred on its path, inside the
    // widget and on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (m_sending)
        return;
    p.setFont(ShellStyle::Login::kSendCodeText.font());
    p.setPen(QColor::fromRgba(busy() ? LoginTone::textMuted() : LoginTone::textStrong()));
    p.drawText(QRectF(rect()), Qt::AlignCenter, label());
}

SubmitButton::SubmitButton(QWidget *parent)
    : LoginPressable(parent)
    , m_ring(new AppSpinner(16, 2, &LoginTone::onButton, this))
{
    setObjectName(QStringLiteral("login-submit"));
    setFixedHeight(ShellStyle::Login::kSubmitHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_ring->hide();
    ThemeLook::follow(this, [this] { update(); });
}

void SubmitButton::setLoading(bool loading)
{
    setBusy(loading);
    m_ring->setVisible(loading);
}

void SubmitButton::paintContent(QPainter &p)
{
    QColor fill = QColor::fromRgba(LoginTone::button());
    if (hovered() && !loading()) {
        const QColor white(Qt::white);
        // Moves each channel 8% of the way to white: 0.5 becomes 0.54.
        fill = QColor::fromRgbF(fill.redF() + (white.redF() - fill.redF()) * 0.08,
                                fill.greenF() + (white.greenF() - fill.greenF()) * 0.08,
                                fill.blueF() + (white.blueF() - fill.blueF()) * 0.08);
    }
    if (loading())
        fill.setAlphaF(0.72);
    QRectF box = QRectF(rect());
    if (isDown() && !loading()) {
        const QPointF c = box.center();
        // Shrinks the box to 98% around its centre while pressed: 320 by 42 becomes 313.6 by
        // 41.16.
        box = QRectF(c.x() - box.width() * 0.49, c.y() - box.height() * 0.49, box.width() * 0.98, box.height() * 0.98);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    p.setPen(QColor::fromRgba(LoginTone::onButton()));
    const QFont font = ShellStyle::Login::kSubmitText.font();
    p.setFont(font);
    const QString label = AppStrings::s(loading() ? QStringLiteral("login.verifying") : QStringLiteral("login.submit"));
    if (!loading()) {
        p.drawText(box, Qt::AlignCenter, label);
        return;
    }
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label);
    // Ring, gap and text are centred as one group: at a width of 320 a text of 76 makes a group of
    // 100, so the ring starts at 110 and the text at 134. The place depends on the label's width,
    // so the ring is moved at paint time.
    const qreal left = (width() - (16 + 8 + textWidth)) / 2;
    m_ring->move(int(left), (height() - 16) / 2);
    p.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

LoginErrorBanner::LoginErrorBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("login-error-banner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleDescription(QStringLiteral("live"));
}

void LoginErrorBanner::setText(const QString &text)
{
    // Repeating the same error asks for no new layout and sends no second event.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The height depends on how the text wraps, so the layout has to ask for it again.
    updateGeometry();
    update();
    if (isVisible()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QRectF LoginErrorBanner::textRect(qreal width) const
{
    const QFontMetricsF metrics(ShellStyle::Login::kBannerText.font());
    // Leaves 12 at each side, 16 for the icon and 8 between icon and text: a width of 320 gives
    // 272. The floor of 10 keeps the wrap width positive in a very narrow banner.
    const qreal textWidth = std::max(10.0, width - 24 - 16 - 8);
    const QRectF bound = metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, m_text);
    // Adds line spacing by the factor 1.35 / 1.2, so 32 becomes 36, and stays at least as high as
    // the 16-pixel icon. heightForWidth() and paintEvent() share this rectangle, so the room asked
    // for fits what is painted.
    return QRectF(12 + 16 + 8, 10, textWidth, std::max(bound.height() * 1.35 / 1.2, 16.0));
}

int LoginErrorBanner::heightForWidth(int width) const
{
    // 10 above and 10 below the text, rounded up so that no part of a pixel is lost; the least
    // height is 36.
    return int(std::ceil(textRect(width).height() + 20));
}

QSize LoginErrorBanner::sizeHint() const
{
    return {320, heightForWidth(std::max(width(), 320))};
}

void LoginErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(LoginLook::withAlpha(LoginTone::danger(), 0.35), 1));
    p.setBrush(QColor::fromRgba(LoginTone::dangerSoft()));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    AppIcons::paint(p, QRectF(12, 10, 16, 16), 0xE238, QColor::fromRgba(LoginTone::danger()));
    p.setFont(ShellStyle::Login::kBannerText.font());
    p.setPen(QColor::fromRgba(LoginTone::danger()));
    p.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
