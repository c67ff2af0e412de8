#pragma once

// The banner carousel of the DApp center: one page per ad in a rounded box,
// the "dapp.ad" tag, dots when there are two or more, the placeholder without
// ads and "dapp.adUnavailable" for an image that cannot be loaded. animateTo()
// slides to a page. Its looks: Web3Style::Banner (center_style.h).
//
// Main thread.

#include "app/ui/app_tap_area.h"
#include "app/web3/dapp/dapp_records.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QWidget>

class AppImageCache;
class QVariantAnimation;

class DappBannerHero : public AppTapArea
{
    Q_OBJECT
public:
    explicit DappBannerHero(QWidget *parent = nullptr);

    void setAds(const QList<DiscoverAdvertisement> &ads, int index);
    void animateTo(int index);
    int index() const { return m_index; }
    int count() const { return int(m_ads.size()); }
    bool showsDots() const { return m_ads.size() >= 2; }
    // Another image cache than the process's (screenshots, tests).
    void setImageCache(AppImageCache *cache) { m_cache = cache; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    // The rounded banner, inside the page's margins.
    QRectF boxRect() const override { return box(); }

signals:
    void adClicked(const DiscoverAdvertisement &ad);
    // The carousel settled on `index`.
    void indexChanged(int index);

protected:
    void paintContent(QPainter &p) override;
    // Only the banner takes a click, not the margins around it.
    bool hitButton(const QPoint &pos) const override { return box().contains(pos); }

private:
    QRectF box() const;
    void paintPlaceholder(QPainter &p, const QRectF &r, const QString &key) const;
    void paintPage(QPainter &p, const QRectF &r, int index) const;
    void paintTag(QPainter &p, const QRectF &r) const;
    void paintDots(QPainter &p, const QRectF &r, int current) const;
    void loadImage(const QString &url);

    QList<DiscoverAdvertisement> m_ads;
    int m_index = 0;
    qreal m_position = 0; // the page shown, fractional while sliding
    QVariantAnimation *m_slide;
    AppImageCache *m_cache = nullptr;
    QHash<QString, QImage> m_images;
    QSet<QString> m_failed;
    QSet<QString> m_requested;
};
