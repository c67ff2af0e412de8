#pragma once

// The gift sheet's body: the hint, the category chips (when the catalogue has
// more than one category), the receiver choice (the voice room's seated users;
// the host by default) and a grid of four gift tiles per row (cover, name,
// coin price; premium prices in gold). The catalogue is loaded when the sheet
// opens and again by its refresh and retry buttons: the service's catalogue,
// else a catalogue made from the bare price list. A click on a tile sends one
// gift; the first answer closes the sheet and is shown as a toast on the page
// (the service's own text when it gives one). Answers that arrive after the
// sheet closed are dropped.
//
// Main thread.

#include "app/live/meeting/meeting_records.h"
#include "app/ui/app_tap_area.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppLabel;
class AppSpinner;
class CachedNetImage;
class LiveRoomInteraction;
class QComboBox;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;

// One tile of the grid.
class LiveGiftTile : public AppTapArea
{
    Q_OBJECT
public:
    LiveGiftTile(const DesktopCatalogGift &gift, QWidget *parent = nullptr);
    const DesktopCatalogGift &gift() const { return m_gift; }
    CachedNetImage *cover() const { return m_cover; }
    AppLabel *priceLabel() const { return m_price; }

protected:
    void paintContent(QPainter &painter) override;

private:
    DesktopCatalogGift m_gift;
    CachedNetImage *m_cover;
    AppLabel *m_price;
};

class LiveGiftSheet : public QWidget
{
    Q_OBJECT
public:
    // `page`: where the toasts show. `room` must outlive the sheet's requests
    // or be gone (its roomObject() null) when they answer.
    LiveGiftSheet(LiveRoomInteraction *room, QWidget *page, QWidget *parent = nullptr);

    // The gifts shown for a selected category: all gifts without a selection
    // or without categories, and again all when the category has none.
    static QList<DesktopCatalogGift> visibleGifts(const QList<DesktopCatalogGift> &gifts,
                                                  const QList<DesktopGiftCategory> &categories,
                                                  const QString &selected);

    QCoro::Task<void> loadCatalog();
    // Shows a catalogue as if it had been loaded (screenshots).
    void showCatalog(QList<DesktopCatalogGift> gifts, QList<DesktopGiftCategory> categories);
    void selectCategory(const QString &id);
    QCoro::Task<void> sendGift(DesktopCatalogGift gift);

    const QList<DesktopCatalogGift> &gifts() const { return m_gifts; }
    const QList<DesktopGiftCategory> &categories() const { return m_categories; }
    const QString &selectedCategory() const { return m_selected; }
    bool loading() const { return m_loading; }
    QList<LiveGiftTile *> tiles() const { return m_tiles; }
    // The header action of the sheet frame ("refresh catalogue").
    QAbstractButton *refreshButton() const { return m_refresh; }
    // The receiver's user id (the host unless another seat is chosen).
    QString receiverId() const;

    // Closes the sheet (set by whoever shows it).
    std::function<void()> close;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutTiles();

    LiveRoomInteraction *m_room;
    QPointer<QObject> m_roomAlive;
    QPointer<QWidget> m_page;
    QList<DesktopCatalogGift> m_gifts;
    QList<DesktopGiftCategory> m_categories;
    QString m_selected;
    bool m_loading = false;
    int m_generation = 0;

    QAbstractButton *m_refresh;
    QScrollArea *m_chipStrip;
    QHBoxLayout *m_chipRow;
    QComboBox *m_receiver;
    QStackedWidget *m_content; // 0 spinner, 1 empty, 2 grid
    QScrollArea *m_gridScroll;
    QWidget *m_grid;
    QList<LiveGiftTile *> m_tiles;
};
