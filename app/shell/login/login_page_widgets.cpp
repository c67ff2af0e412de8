#include "app/shell/login/login_page_widgets.h"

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
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

TextLook text(qreal size, int weight, ColorRef color, qreal lineHeight, qreal letterSpacing)
{
    return TextLook{size, weight, std::move(color), lineHeight, letterSpacing};
}

qreal easeOutCubic(qreal t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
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
    const qreal radius = 0.22 * m_size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(LoginTone::brand()));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    p.setPen(QColor::fromRgba(LoginTone::onBrand()));
    p.setFont(pageFont(m_size * 0.34, 600));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("Qv"));
}

LoginField::LoginField(uint icon, QString hint, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_edit(new QLineEdit(this))
{
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(hint);
    m_edit->setFont(pageFont(14, 400));
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, QColor::fromRgba(LoginTone::textStrong()));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(LoginTone::textMuted()));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(LoginTone::accent()));
    m_edit->setPalette(palette);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ThemeLook::follow(this, [this] {
        m_edit->setFont(pageFont(14, 400, m_edit->font().letterSpacing()));
        updateGeometry();
    });
}

void LoginField::setTextLook(qreal letterSpacing, bool capitals)
{
    QFont f = pageFont(14, 400, letterSpacing);
    if (capitals)
        f.setCapitalization(QFont::AllUppercase);
    m_edit->setFont(f);
}

void LoginField::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    updateGeometry();
    update();
}

QSize LoginField::sizeHint() const
{
    int height = 42;
    if (!m_error.isEmpty())
        height += 6 + QFontMetrics(pageFont(12, 400)).height();
    return {240, height};
}

QRectF LoginField::boxRect() const
{
    return QRectF(0.5, 0.5, width() - 1.0, 41.0);
}

void LoginField::resizeEvent(QResizeEvent *)
{
    m_edit->setGeometry(12 + 18 + 10, 0, std::max(0, width() - 40 - 12), 42);
}

bool LoginField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    if (watched == m_edit && event->type() == QEvent::FocusIn && m_selectAllOnFocus) {
        // After the press that gave the focus has placed the cursor.
        QTimer::singleShot(0, m_edit, [edit = m_edit] {
            if (edit->hasFocus())
                edit->selectAll();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void LoginField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    QRgb outline = LoginTone::border();
    if (!m_error.isEmpty())
        outline = LoginTone::danger();
    else if (m_edit->hasFocus())
        outline = LoginTone::textStrong();
    p.setPen(QPen(QColor::fromRgba(outline), 1));
    p.setBrush(QColor::fromRgba(LoginTone::fieldFill()));
    p.drawRoundedRect(box, 8, 8);
    AppIcons::paint(p, QRectF(12, box.center().y() - 9, 18, 18), m_icon, QColor::fromRgba(LoginTone::textMuted()));
    if (!m_error.isEmpty()) {
        p.setFont(pageFont(12, 400));
        p.setPen(QColor::fromRgba(LoginTone::danger()));
        p.drawText(QRectF(12, 42 + 6, width() - 12, height() - 48), Qt::AlignLeft | Qt::AlignTop, m_error);
    }
}

void LoginPressable::setBusy(bool busy)
{
    m_busy = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void LoginPressable::click()
{
    if (!m_busy)
        emit clicked();
}

void LoginPressable::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void LoginPressable::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_pressed = false;
    update();
}

void LoginPressable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void LoginPressable::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = m_pressed;
    m_pressed = false;
    update();
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

SendCodeButton::SendCodeButton(QWidget *parent)
    : LoginPressable(parent)
    , m_ring(new AppSpinner(16, 2, &LoginTone::textStrong, this))
{
    setObjectName(QStringLiteral("login-send-code"));
    setFixedSize(120, 42);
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
    setBusy(sending || locked || justSent);
}

QString SendCodeButton::label() const
{
    if (m_sending)
        return {};
    if (m_justSent)
        return AppStrings::s(QStringLiteral("login.codeSentShort"));
    if (m_locked)
        return AppStrings::f(QStringLiteral("login.resendIn"), {{QStringLiteral("n"), QString::number(m_countdown)}});
    return AppStrings::s(QStringLiteral("login.getCode"));
}

void SendCodeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(LoginTone::border()), 1));
    p.setBrush(!busy() && hovered() ? QColor::fromRgba(LoginTone::fieldFill()) : QColor(Qt::transparent));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (m_sending)
        return;
    p.setFont(pageFont(13, 500));
    p.setPen(QColor::fromRgba(busy() ? LoginTone::textMuted() : LoginTone::textStrong()));
    p.drawText(QRectF(rect()), Qt::AlignCenter, label());
}

SubmitButton::SubmitButton(QWidget *parent)
    : LoginPressable(parent)
    , m_ring(new AppSpinner(16, 2, &LoginTone::onButton, this))
{
    setObjectName(QStringLiteral("login-submit"));
    setFixedHeight(42);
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

void SubmitButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(LoginTone::button());
    if (hovered() && !loading()) {
        const QColor white(Qt::white);
        fill = QColor::fromRgbF(fill.redF() + (white.redF() - fill.redF()) * 0.08,
                                fill.greenF() + (white.greenF() - fill.greenF()) * 0.08,
                                fill.blueF() + (white.blueF() - fill.blueF()) * 0.08);
    }
    if (loading())
        fill.setAlphaF(0.72);
    QRectF box = QRectF(rect());
    if (pressed() && !loading()) {
        const QPointF c = box.center();
        box = QRectF(c.x() - box.width() * 0.49, c.y() - box.height() * 0.49, box.width() * 0.98, box.height() * 0.98);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    p.setPen(QColor::fromRgba(LoginTone::onButton()));
    const QFont font = pageFont(14, 600);
    p.setFont(font);
    const QString label = AppStrings::s(loading() ? QStringLiteral("login.verifying") : QStringLiteral("login.submit"));
    if (!loading()) {
        p.drawText(box, Qt::AlignCenter, label);
        return;
    }
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label);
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
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
    if (isVisible()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QRectF LoginErrorBanner::textRect(qreal width) const
{
    const QFontMetricsF metrics(pageFont(12, 400));
    const qreal textWidth = std::max(10.0, width - 24 - 16 - 8);
    const QRectF bound = metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, m_text);
    return QRectF(12 + 16 + 8, 10, textWidth, std::max(bound.height() * 1.35 / 1.2, 16.0));
}

int LoginErrorBanner::heightForWidth(int width) const
{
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
    p.setFont(pageFont(12, 400));
    p.setPen(QColor::fromRgba(LoginTone::danger()));
    p.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
