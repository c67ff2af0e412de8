/*
 * Paints a looping strip of advertisement images that slides sideways, with a tag and page dots on
 * top. Its state centres on a real number, the position in pages: the slide animation moves it,
 * and painting derives the visible pages and the current dot from it. The index is separate and
 * names the target page as soon as a slide starts. Images are requested once per URL, and each
 * reply triggers a repaint.
 */
#include "app/web3/center/dapp_banner_hero.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/center_style.h"
#include "app/web3/center/dapp_visual_kit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

DappBannerHero::DappBannerHero(QWidget *parent) : AppTapArea(parent), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("dappBannerHero"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts call heightForWidth() only when this flag is set; without it the banner would not
    // keep its proportions.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_slide->setDuration(Web3Style::Banner::kSlideMs);
    m_slide->setEasingCurve(QEasingCurve(QEasingCurve::BezierSpline));
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // One segment from (0, 0) to the required end point (1, 1): it starts fast and slows down
    // towards the end.
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_slide->setEasingCurve(easeOut);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toReal();
        update();
    });
    // A wrapping slide ends past the last page, at 3 with three advertisements. Folding it back to
    // index 0 shows the same picture. A slide stopped midway does not get here, so it emits no
    // indexChanged.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        m_position = m_index;
        update();
        emit indexChanged(m_index);
    });
    // During a slide the click goes to the target page. The size check matters for an empty list,
    // where the index is 0 but there is no entry.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_index >= 0 && m_index < m_ads.size())
            emit adClicked(m_ads[m_index]);
    });
    ThemeLook::follow(this, [this] { update(); });
}

// The aspect applies to the inner box, and the padding is added back afterwards. With a width of
// 420, side paddings of 10 and an aspect of 0.5, the box is 400 by 200 and the vertical padding
// comes on top.
int DappBannerHero::heightForWidth(int width) const
{
    const QMargins pad = Web3Style::Banner::kBoxPadding;
    return int((width - pad.left() - pad.right()) * Web3Style::Banner::kAspect) + pad.top() + pad.bottom();
}

QRectF DappBannerHero::box() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(Web3Style::Banner::kBoxPadding));
}

// Lists count as the same when image URLs and target values match pair by pair. In that case a
// running slide goes on and `index` is ignored, so a refresh does not cut the animation; otherwise
// the banner jumps to `index`.
void DappBannerHero::setAds(const QList<DiscoverAdvertisement> &ads, int index)
{
    bool same = ads.size() == m_ads.size();
    for (int i = 0; same && i < ads.size(); ++i)
        same = ads[i].imageUrl == m_ads[i].imageUrl && ads[i].targetValue == m_ads[i].targetValue;
    m_ads = ads;
    if (!same || m_slide->state() != QAbstractAnimation::Running) {
        m_slide->stop();
        // With three advertisements an index of 5 becomes 2. The empty list needs its own case, as
        // std::clamp must not get an upper bound of -1 below its lower bound of 0.
        m_index = ads.isEmpty() ? 0 : std::clamp(index, 0, int(ads.size()) - 1);
        m_position = m_index;
    }
    setCursor(m_ads.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    for (const DiscoverAdvertisement &ad : m_ads)
        loadImage(ad.imageUrl);
    update();
}

void DappBannerHero::animateTo(int index)
{
    // With fewer than two pages, or while hidden, the call has no effect: the index stays and no
    // signal is emitted.
    if (m_ads.size() < 2 || !isVisible())
        return;
    // Folds any index into range, negative ones included: with three pages, -1 becomes 2 and 3
    // becomes 0.
    index = ((index % int(m_ads.size())) + int(m_ads.size())) % int(m_ads.size());
    m_slide->stop();
    // Wrapping from the last page to the first slides forward too.
    const qreal target = index < m_index ? m_position + (int(m_ads.size()) - m_index + index) : qreal(index);
    // Set only after the target, which is computed from the old index. From page 2 of three to
    // page 0 the target is 2 + (3 - 2 + 0) = 3, which is painted as page 0.
    m_index = index;
    // Starting from the current position lets a new slide take over from an interrupted one
    // without a jump.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(target);
    ThemeLook::animate(m_slide);
    // When no animation runs, no finished signal will follow, so the final position and the
    // notification are handled here.
    if (!ThemeLook::animationsEnabled() || m_slide->state() != QAbstractAnimation::Running) {
        m_position = m_index;
        update();
        emit indexChanged(m_index);
        return;
    }
    m_slide->start();
}

void DappBannerHero::loadImage(const QString &url)
{
    if (url.isEmpty() || m_requested.contains(url))
        return;
    // Marked before the request, so advertisements sharing a URL load it once. Entries are not
    // removed here, so a failed URL is not requested again either.
    m_requested.insert(url);
    AppImageCache &cache = m_cache ? *m_cache : AppImageCache::manager();
    cache.fetchImage(url, {}, this, [this, url](QImage image) {
        if (image.isNull())
            m_failed.insert(url);
        else
            m_images.insert(url, image);
        update();
    });
}

void DappBannerHero::paintPlaceholder(QPainter &p, const QRectF &r, const QString &key) const
{
    // Pen, brush and font change below; restoring them keeps the caller's painter state intact.
    p.save();
    p.setPen(QPen(DappTheme::color(DappTheme::divider()), 1));
    p.setBrush(DappTheme::color(DappTheme::panel()));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), Web3Style::Banner::kRadius, Web3Style::Banner::kRadius);
    const qreal g = Web3Style::Banner::kPlaceholderGlyph;
    const QRectF glyph(r.center().x() - g / 2, r.center().y() - Web3Style::Banner::kPlaceholderGlyphLift, g, g);
    DappPaint::glyph(p, glyph, QStringLiteral("image"), DappTheme::textMuted());
    p.setFont(Web3Style::Banner::kPlaceholderText.font());
    p.setPen(Web3Style::Banner::kPlaceholderText.ink());
    p.drawText(QRectF(r.left(), glyph.bottom() + Web3Style::Banner::kPlaceholderTextGap, r.width(),
                      Web3Style::Banner::kPlaceholderTextHeight),
               Qt::AlignHCenter | Qt::AlignTop, AppStrings::s(key));
    p.restore();
}

void DappBannerHero::paintPage(QPainter &p, const QRectF &r, int index) const
{
    const DiscoverAdvertisement &ad = m_ads[index];
    const auto it = m_images.constFind(ad.imageUrl);
    // An image that has not arrived shows a plain skeleton, and one that failed shows the
    // placeholder.
    if (it == m_images.constEnd()) {
        if (m_failed.contains(ad.imageUrl)) {
            paintPlaceholder(p, r, QStringLiteral("dapp.adUnavailable"));
        } else {
            p.fillRect(r, DappTheme::color(DappTheme::skeleton()));
        }
        return;
    }
    const QImage &image = *it;
    // The larger ratio fills the box and crops the overflow evenly. An 800 by 400 image in a 400
    // by 100 box gets scale 0.5, so an 800 by 200 part is shown, starting at row 100. Null images
    // are not stored, so the divisors are not zero.
    const qreal scale = std::max(r.width() / image.width(), r.height() / image.height());
    const QSizeF shown(r.width() / scale, r.height() / scale);
    p.drawImage(r, image,
                QRectF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2, shown.width(),
                       shown.height()));
}

void DappBannerHero::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = box();
    if (m_ads.isEmpty()) {
        paintPlaceholder(p, r, QStringLiteral("dapp.adPending"));
        return;
    }
    // Keeps the sliding pages inside the rounded box.
    QPainterPath clip;
    clip.addRoundedRect(r, Web3Style::Banner::kRadius, Web3Style::Banner::kRadius);
    p.setClipPath(clip);
    const int n = int(m_ads.size());
    const int first = int(std::floor(m_position));
    const qreal frac = m_position - first;
    // At most two pages are visible. At position 2.25 of three pages, page 2 is shifted left by a
    // quarter of the width and page 0 follows at three quarters.
    for (int k = 0; k < 2; ++k) {
        const int page = ((first + k) % n + n) % n;
        const QRectF pr = r.translated((k - frac) * r.width(), 0);
        // At rest the second page starts exactly at the right edge and is skipped. This also keeps
        // a single advertisement from being drawn twice.
        if (pr.right() <= r.left() || pr.left() >= r.right())
            continue;
        paintPage(p, pr, page);
    }
    paintTag(p, r);
    if (n < 2)
        return;
    // Rounding moves the bar to the next dot halfway through a slide; the modulo turns 2.6 of
    // three pages into dot 0.
    paintDots(p, r, ((int(std::lround(m_position)) % n) + n) % n);
}

// The "Ad" tag in the top-right corner.
void DappBannerHero::paintTag(QPainter &p, const QRectF &r) const
{
    const QFont tagFont = Web3Style::Banner::kTag.font();
    const QFontMetrics fm(tagFont);
    const QString tag = AppStrings::s(QStringLiteral("dapp.ad"));
    const QSizeF pad = Web3Style::Banner::kTagPadding;
    const qreal inset = Web3Style::Banner::kTagInset;
    // The width is measured from the translated text, so the tag grows to the left and its right
    // edge stays put.
    const QRectF tagRect(r.right() - inset - fm.horizontalAdvance(tag) - pad.width(), r.top() + inset,
                         fm.horizontalAdvance(tag) + pad.width(), fm.height() + pad.height());
    p.setPen(Qt::NoPen);
    p.setBrush(DappTheme::color(DappTheme::heroTag()));
    p.drawRoundedRect(tagRect, Web3Style::Banner::kTagRadius, Web3Style::Banner::kTagRadius);
    p.setFont(tagFont);
    p.setPen(Web3Style::Banner::kTag.ink());
    p.drawText(tagRect, Qt::AlignCenter, tag);
}

// A dot per advertisement near the bottom edge, the shown one a bar.
void DappBannerHero::paintDots(QPainter &p, const QRectF &r, int current) const
{
    using namespace Web3Style::Banner;
    const int n = int(m_ads.size());
    qreal total = 0;
    for (int i = 0; i < n; ++i)
        total += (i == current ? kCurrentDot : kDot) + kDotGap;
    // The total counts a gap after the last dot too, so half a gap is added back. With dots of 6,
    // a bar of 16, gaps of 4 and three pages, the total is 40 and the row starts 18 left of the
    // centre, half its visible width of 36.
    qreal x = r.center().x() - total / 2 + kDotGap / 2;
    for (int i = 0; i < n; ++i) {
        const qreal w = i == current ? kCurrentDot : kDot;
        p.setBrush(DappTheme::color(i == current ? DappTheme::onFill() : DappTheme::heroDot()));
        p.drawRoundedRect(QRectF(x, r.bottom() - kDotsBottom - kDotHeight, w, kDotHeight), kDotHeight / 2,
                          kDotHeight / 2);
        x += w + kDotGap;
    }
}

