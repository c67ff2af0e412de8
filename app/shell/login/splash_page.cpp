/*
 * Paints the start screen by hand in a single paintEvent, driven by three animations that only
 * change a number and ask for a repaint: the intro (m_intro), the status cross-fade (m_statusFade)
 * and the endless sweep inside SplashProgress. The intro starts from the event loop after
 * construction, and its eased value scales the opacity of everything drawn over the background.
 * setReduceMotion is fed by the theme controller and hands the choice on to the progress bar.
 * setStatus keeps the outgoing text, so that both texts can be painted while they cross.
 */
#include "app/shell/login/splash_page.h"

#include "app/shell/login/login_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/settings/settings_page.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {


qreal lineHeight(qreal size, qreal factor)
{
    // The font's own height wins when `size * factor` is smaller, so the text is not cut: size 20
    // at factor 1.2 asks for 24, but a font 27 high gets 27.
    return std::max(QFontMetricsF(ThemeLook::font(size)).height(), size * factor);
}

} // namespace

SplashProgress::SplashProgress(bool reduceMotion, QObject *parent)
    : QObject(parent)
    , m_reduceMotion(reduceMotion)
    , m_sweep(new QVariantAnimation(this))
{
    m_sweep->setDuration(1400);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    // A loop count of -1 repeats until stop() is called.
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toReal();
        emit changed();
    });
    // Without this start the value stays 0, which puts the segment at the left end.
    if (!reduceMotion && ThemeLook::animationsEnabled())
        m_sweep->start();
}

bool SplashProgress::running() const
{
    return m_sweep->state() == QAbstractAnimation::Running;
}

void SplashProgress::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    if (reduce) {
        m_sweep->stop();
        // segmentRect ignores the value while motion is reduced; this is only what value() reports
        // then.
        m_value = 0.35;
    } else if (!running() && ThemeLook::animationsEnabled()) {
        m_sweep->start();
    }
    // The page repaints on this signal, and a stopped sweep no longer sends it by itself.
    emit changed();
}

QRectF SplashProgress::segmentRect(qreal width) const
{
    const qreal segment = width * kSegment;
    // The travel is the bar's width less the segment's, so the segment stays inside the bar: on
    // 148 the segment is 56.24 wide and travels 91.76, and a value of 0.5 puts its left edge at
    // 45.88.
    const qreal left = m_reduceMotion ? 0 : std::clamp(m_value * (width - segment), 0.0, width - segment);
    return QRectF(left, 0, segment, 2);
}

void SplashProgress::paint(QPainter &p, const QRectF &bar) const
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(LoginTone::border()));
    p.drawRoundedRect(bar, 1, 1);
    p.setBrush(QColor::fromRgba(LoginTone::brand()));
    p.drawRoundedRect(segmentRect(bar.width()).translated(bar.topLeft()), 1, 1);
}

SplashPage::SplashPage(QString status, ThemeController *theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_reduceMotion(theme && theme->reduceMotion())
    , m_status(std::move(status))
    , m_introAnimation(new QVariantAnimation(this))
    , m_statusAnimation(new QVariantAnimation(this))
    , m_progress(new SplashProgress(m_reduceMotion, this))
    , m_dragArea(WindowChrome::dragArea())
{
    setObjectName(QStringLiteral("splash-page"));
    // The page owns the strip from here on; resizeEvent gives it its place.
    m_dragArea->setParent(this);
    m_introAnimation->setDuration(520);
    m_introAnimation->setStartValue(0.0);
    m_introAnimation->setEndValue(1.0);
    connect(m_introAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_intro = v.toReal();
        update();
    });
    m_statusAnimation->setDuration(220);
    m_statusAnimation->setStartValue(0.0);
    m_statusAnimation->setEndValue(1.0);
    connect(m_statusAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_statusFade = v.toReal();
        update();
    });
    connect(m_progress, &SplashProgress::changed, this, qOverload<>(&QWidget::update));
    if (theme)
        connect(theme, &ThemeController::changed, this, [this] {
            if (m_theme)
                setReduceMotion(m_theme->reduceMotion());
        });
    ThemeLook::follow(this, [this] { update(); });
    // After the first frame.
    QPointer<SplashPage> guard(this);
    // The zero timer fires from the event loop, once the constructor has returned. With `this` as
    // its context it is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->startIntro();
    });
}

void SplashPage::startIntro()
{
    if (m_reduceMotion || !ThemeLook::animationsEnabled()) {
        // The content is painted at the intro's opacity, so without this jump to the end it would
        // stay invisible.
        m_intro = 1;
        update();
        return;
    }
    m_introAnimation->start();
}

qreal SplashPage::introValue() const
{
    return LoginLook::easeOutCubic(m_intro);
}

void SplashPage::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    m_progress->setReduceMotion(reduce);
    if (reduce) {
        m_statusAnimation->stop();
        // A fade stopped halfway would leave both texts partly visible, so it is put at its end.
        m_statusFade = 1;
    }
    update();
}

void SplashPage::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_previousStatus = m_status;
    m_status = status;
    // start() does nothing on a running animation. Stopping first lets a status that arrives
    // during a fade get a full fade of its own.
    m_statusAnimation->stop();
    if (m_reduceMotion || !ThemeLook::animationsEnabled()) {
        m_statusFade = 1;
    } else {
        m_statusFade = 0;
        m_statusAnimation->start();
    }
    update();
}

void SplashPage::resizeEvent(QResizeEvent *)
{
    m_dragArea->setGeometry(0, 0, width(), 56);
    m_dragArea->raise();
}

void SplashPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgba(LoginTone::surface()));

    const qreal eased = introValue();
    const qreal nameHeight = lineHeight(ShellStyle::Login::kSplashName.size, ShellStyle::Login::kSplashName.lineHeight);
    const qreal taglineHeight = lineHeight(ShellStyle::Login::kSplashTagline.size, ShellStyle::Login::kSplashTagline.lineHeight);
    const qreal statusHeight = lineHeight(ShellStyle::Login::kSplashStatus.size, ShellStyle::Login::kSplashStatus.lineHeight);
    const qreal footerHeight = QFontMetricsF(ShellStyle::Login::kSplashFooter.font()).height();
    // This sum repeats the steps that `y` takes below; a changed gap or size must be changed in
    // both places.
    const qreal column = 56 + 16 + nameHeight + 6 + taglineHeight + 28 + 2 + 12 + statusHeight;
    // In a window too low for the column this is 0, and the column starts at the top instead of
    // above it.
    const qreal free = std::max(0.0, height() - column - footerHeight - 28);
    // Five ninths of the free height go above the column. The second term is the slide: in a
    // window 600 high the column starts 27 lower and arrives as `eased` reaches 1.
    qreal y = free * 5 / 9 + 0.045 * height() * (1 - eased);
    const qreal w = width();

    p.setOpacity(eased);
    const QRectF mark((w - 56) / 2, y, 56, 56);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(LoginTone::brand()));
    p.drawRoundedRect(mark, 8, 8);
    p.setPen(QColor::fromRgba(LoginTone::onBrand()));
    p.setFont(ShellStyle::Login::kSplashMark.font());
    p.drawText(mark, Qt::AlignCenter, QStringLiteral("Qv"));
    y += 56 + 16;

    p.setPen(QColor::fromRgba(LoginTone::textStrong()));
    p.setFont(ShellStyle::Login::kSplashName.font());
    p.drawText(QRectF(0, y, w, nameHeight), Qt::AlignCenter, QStringLiteral("Qv.Vuru"));
    y += nameHeight + 6;
    p.setPen(QColor::fromRgba(LoginTone::textMuted()));
    p.setFont(ShellStyle::Login::kSplashTagline.font());
    p.drawText(QRectF(0, y, w, taglineHeight), Qt::AlignCenter, AppStrings::s(QStringLiteral("login.tagline")));
    y += taglineHeight + 28;

    m_progress->paint(p, QRectF((w - SplashProgress::kWidth) / 2, y, SplashProgress::kWidth, 2));
    y += 2 + 12;

    p.setFont(ShellStyle::Login::kSplashStatus.font());
    p.setPen(QColor::fromRgba(LoginTone::textMuted()));
    const QRectF statusBox(0, y, w, statusHeight);
    // At a fade of 0.25 the old text has 0.75 of the intro's opacity and the new one 0.25. Before
    // the first setStatus there is no old text to draw.
    if (m_statusFade < 1 && !m_previousStatus.isEmpty()) {
        p.setOpacity(eased * (1 - m_statusFade));
        p.drawText(statusBox, Qt::AlignCenter, m_previousStatus);
    }
    p.setOpacity(eased * m_statusFade);
    p.drawText(statusBox, Qt::AlignCenter, m_status);

    // Back to the intro's opacity, or the footer would fade along with the status.
    p.setOpacity(eased);
    p.setPen(QColor::fromRgba(LoginTone::textMuted()));
    const QString footer = AppStrings::s(QStringLiteral("settings.copyright")) + QStringLiteral("  ·  ") +
                           SettingsPage::version();
    p.drawText(QRectF(0, height() - 28 - footerHeight, w, footerHeight), Qt::AlignCenter, footer);
}
