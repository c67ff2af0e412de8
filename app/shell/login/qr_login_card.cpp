/*
 * Shows the QR sign-in: a drawn code with a title, a status line and three steps, driven by the
 * session's state string. Session signals and theme changes lead to refresh(), which reads the
 * session anew and asks the static rules what to show for that state. QrCodeSquare keeps the
 * encoded modules and fades between full and dimmed; the ring and the refresh button are its
 * children and lie over it. The card stores no copy of the state, so refresh() can be repeated
 * freely.
 */
#include "app/shell/login/qr_login_card.h"

#include "app/shell/login/login_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/qr_modules.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/session/session_port.h"

#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr int kSquare = 232;
constexpr uint kIconTick = 0xF007F;
constexpr uint kIconRefresh = 0xF00E9;

// The "Refresh" text button in the square.
class RetryButton : public LoginPressable
{
public:
    explicit RetryButton(QWidget *parent)
        : LoginPressable(parent)
    {
        setObjectName(QStringLiteral("qr-retry"));
        setCursor(Qt::PointingHandCursor);
        ThemeLook::follow(this, [this] {
            updateGeometry();
            update();
        });
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(ShellStyle::Login::kQrRetry.font());
        // Text, an icon of 18, a gap of 6 and 12 at each side: a text of 50 gives 98.
        // paintContent() centres the same 18 + 6 + text, so the two sums must stay in step.
        return {int(std::ceil(metrics.horizontalAdvance(label()))) + 18 + 6 + 24, 40};
    }

protected:
    void paintContent(QPainter &p) override
    {
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(LoginTone::hoverFill()));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const QFont font = ShellStyle::Login::kQrRetry.font();
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label());
        const qreal left = (width() - (18 + 6 + textWidth)) / 2;
        const QColor color = QColor::fromRgba(LoginTone::textStrong());
        AppIcons::paint(p, QRectF(left, (height() - 18) / 2.0, 18, 18), kIconRefresh, color);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
    }

private:
    static QString label() { return AppStrings::s(QStringLiteral("md.qrRefresh")); }
};

} // namespace

QrCodeSquare::QrCodeSquare(QWidget *parent)
    : QWidget(parent)
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("qr-square"));
    setFixedSize(kSquare, kSquare);
    m_fade->setDuration(200);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
}

// Returns the modules row by row and the number per side through `side`; paintEvent() reads them
// as y * side + x.
QList<bool> QrCodeSquare::encode(const QString &payload, int *side)
{
    return qv::ui::qrModules(payload, qv::ui::QrErrorLevel::medium, side);
}

void QrCodeSquare::setCode(const std::optional<QString> &payload, bool dimmed, bool tick)
{
    const QString text = payload.value_or(QString());
    // refresh() comes here on each session change, so encoding is repeated just when the text
    // differs, or when a non-empty text has no modules, as after an encoding that gave none.
    if (text != m_payload || (payload.has_value() && m_modules.isEmpty() && !text.isEmpty())) {
        m_payload = text;
        m_modules = payload ? encode(text, &m_side) : QList<bool>{};
    }
    // Both are emptied, so the same text given later is encoded anew.
    if (!payload) {
        m_modules.clear();
        m_payload.clear();
    }
    if (dimmed != m_dimmed) {
        m_dimmed = dimmed;
        m_fade->stop();
        // Starts from the current opacity, so a change during a fade makes no jump. The level is
        // kept apart from the payload: in "loggingIn" the code is gone but the fade stays at 0.12,
        // and a later "waiting" code brightens from there.
        m_fade->setStartValue(m_opacity);
        m_fade->setEndValue(dimmed ? 0.12 : 1.0);
        ThemeLook::animate(m_fade);
    }
    m_tick = tick;
    update();
}

void QrCodeSquare::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // m_side is a divisor below, so zero must not get past this test.
    if (!m_modules.isEmpty() && m_side > 0) {
        p.save();
        p.setOpacity(m_opacity);
        // A side of 29 gives modules of 8 pixels with a corner radius of 2.4; a side of 33 gives
        // about 7.03, so cell edges may fall between pixels.
        const qreal module = qreal(kSquare) / m_side;
        const qreal radius = module * 0.3;
        // All cells go into one path that is filled once. Filled one by one with antialiasing,
        // cells that meet between two pixels could show faint seams.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int y = 0; y < m_side; ++y) {
            for (int x = 0; x < m_side; ++x) {
                if (m_modules.at(y * m_side + x))
                    path.addRoundedRect(QRectF(x * module, y * module, module, module), radius, radius);
            }
        }
        p.fillPath(path, QColor::fromRgba(LoginTone::textStrong()));
        p.restore();
    }
    // Painted after restore(), so the tick has full strength over the dimmed code.
    if (m_tick)
        AppIcons::paint(p, QRectF((kSquare - 56) / 2.0, (kSquare - 56) / 2.0, 56, 56), kIconTick,
                        QColor::fromRgba(LoginTone::success()));
}

// A payload alone is not enough: one still held in a state such as "expired" is not shown.
bool QrLoginCard::showsCode(const QString &state, bool hasPayload)
{
    return hasPayload && (state == u"waiting" || state == u"scanned");
}

// "loggingIn" counts as dimmed although showsCode() hides its code, so going there from "scanned"
// starts no fade.
bool QrLoginCard::dimsCode(const QString &state)
{
    return state == u"scanned" || state == u"loggingIn";
}

// An empty state, which refresh() also uses when there is no session, counts as loading.
bool QrLoginCard::showsRing(const QString &state)
{
    return state.isEmpty() || state == u"loading" || state == u"loggingIn";
}

// "disabled" is left out: it gets a status text but neither ring nor button.
bool QrLoginCard::showsRetry(const QString &state)
{
    return state == u"expired" || state == u"cancelled" || state == u"error" || state == u"rate";
}

QString QrLoginCard::statusText(const QString &state, const std::optional<QString> &nickname,
                                const std::optional<QString> &lastError)
{
    // The code or the ring is enough in these states; the empty text makes refresh() hide the
    // line.
    if (state.isEmpty() || state == u"waiting" || state == u"loading")
        return {};
    if (state == u"scanned") {
        const QString message = AppStrings::s(QStringLiteral("md.qrScanned"));
        // A missing and an empty nickname are treated alike, so the separator does not stand
        // without a name.
        return nickname && !nickname->isEmpty() ? *nickname + QStringLiteral(" · ") + message : message;
    }
    if (state == u"expired")
        return AppStrings::s(QStringLiteral("md.qrExpired"));
    if (state == u"cancelled")
        return AppStrings::s(QStringLiteral("md.qrCancelled"));
    if (state == u"error")
        return lastError && !lastError->isEmpty() ? *lastError : AppStrings::s(QStringLiteral("md.qrError"));
    if (state == u"rate")
        return AppStrings::s(QStringLiteral("md.qrRate"));
    if (state == u"disabled")
        return AppStrings::s(QStringLiteral("md.qrDisabled"));
    if (state == u"loggingIn")
        return AppStrings::s(QStringLiteral("md.qrLoggingIn"));
    // Reached by a state not named above. Such a state has no code, ring or button, so this text
    // is all that tells of it.
    return AppStrings::s(QStringLiteral("md.qrLoading"));
}

// The ring and the button take m_square as their parent, so it has to be initialised before them.
QrLoginCard::QrLoginCard(SessionPort *session, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_onRetry(std::move(onRetry))
    , m_square(new QrCodeSquare)
    , m_ring(new AppSpinner(26, 2.4, &LoginTone::textStrong, m_square))
    , m_retry(new RetryButton(m_square))
    , m_status(new AppLabel(ShellStyle::Login::kQrStatus, [this] { return m_statusText; }))
{
    setObjectName(QStringLiteral("qr-login-card"));
    setMaximumWidth(ShellStyle::Login::kQrMaxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The layout gives the square, created without a parent, to the card. The ring and the button
    // are in no layout and are placed by hand.
    column->addWidget(m_square, 0, Qt::AlignHCenter);
    column->addSpacing(ShellStyle::Login::kQrTitleGap);
    auto *title = AppLabel::key(QStringLiteral("md.qrTitle"), ShellStyle::Login::kQrTitle);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(ShellStyle::Login::kQrStatusGap);
    m_status->setObjectName(QStringLiteral("qr-status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setAccessibleDescription(QStringLiteral("live"));
    column->addWidget(m_status);
    column->addSpacing(ShellStyle::Login::kQrStepsGap);
    for (const char *step : {"md.qrStep1", "md.qrStep2", "md.qrStep3"}) {
        const QString key = QString::fromLatin1(step);
        // The number is the last digit of the key: "md.qrStep2" gives "2. ". One digit is read, so
        // a key ending in 10 would be numbered 0.
        const QString number = QString::number(key.right(1).toInt()) + QStringLiteral(". ");
        // `key` and `number` are captured by value because the label's function outlives this pass
        // of the loop; the text is looked up on each call.
        auto *line = new AppLabel(ShellStyle::Login::kQrStep,
                                  [key, number] { return number + AppStrings::s(key); });
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        column->addWidget(line);
        column->addSpacing(ShellStyle::Login::kQrStepGap);
    }
    m_ring->move((kSquare - 26) / 2, (kSquare - 26) / 2);
    connect(m_retry, &LoginPressable::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    if (session) {
        connect(session, &SessionPort::changed, this, &QrLoginCard::refresh); // the sign-in error
        connect(session, &SessionPort::qrChanged, this, &QrLoginCard::refresh);
    }
    ThemeLook::follow(this, [this] { refresh(); });
    // Fills the card before the first signal. Without a session this shows the ring and hides the
    // status line.
    refresh();
}

void QrLoginCard::refresh()
{
    const QString state = m_session ? m_session->qrState() : QString();
    const std::optional<QString> payload = m_session ? m_session->qrPayload() : std::nullopt;
    const bool code = showsCode(state, payload.has_value());
    // Where showsCode() says no, nullopt makes the square drop its old modules.
    m_square->setCode(code ? payload : std::nullopt, dimsCode(state), state == u"scanned");
    m_ring->setVisible(showsRing(state));
    m_retry->setVisible(showsRetry(state));
    // Placed also while the window is hidden (isVisible() is false then).
    if (!m_retry->isHidden()) {
        // The size follows the button's text, so it is set before centring: at 98 by 40 the button
        // goes to 67, 96 in the square of 232.
        m_retry->resize(m_retry->sizeHint());
        m_retry->move((kSquare - m_retry->width()) / 2, (kSquare - m_retry->height()) / 2);
    }
    // An error is told once, in the status line (in red).
    m_statusText = statusText(state, m_session ? m_session->qrScannedNickname() : std::nullopt,
                              m_session ? m_session->lastError() : std::nullopt);
    // Changes the colour in a copy of the present look, so the font and line height stay as set in
    // the constructor.
    TextLook look = m_status->textLook();
    look.color = state == u"error" ? ColorRef(&LoginTone::danger) : ColorRef(&LoginTone::textMuted);
    m_status->setTextLook(look);
    m_status->setVisible(!m_statusText.isEmpty());
    // Comes after m_statusText is set, since the label's text function reads that string.
    m_status->refresh();
}
