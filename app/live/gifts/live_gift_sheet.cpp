/*
 * Shows the gift catalogue as a grid of tiles under a strip of category chips, and sends a clicked
 * gift to the host or a seated user. loadCatalog() asks the room for the list and hands it to
 * showCatalog(); that and a change of category end in rebuild(), which remakes chips and tiles
 * from m_gifts, m_categories and m_selected and picks the spinner, empty or grid page.
 * layoutTiles() then places the tiles, as it does after a resize. sendGift() awaits the room's
 * answer, closes the sheet and reports the result. Both coroutines check after their await that
 * sheet and room still exist.
 */
#include "app/live/gifts/live_gift_sheet.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/gifts/gifts_style.h"
#include "app/live/room/live_room_interaction.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/page_tones.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr uint kRefreshIcon = 0xf00e9;

// A category of the chip strip; the selected one is filled with the accent.
AppButton *liveGiftCategoryChip(const QString &name, QWidget *parent)
{
    auto *chip = new AppButton(LiveStyle::Gifts::kChip, [name] { return name; }, parent);
    chip->setCheckedStyle(LiveStyle::Gifts::kChipChosen);
    chip->setCheckable(true);
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setHorizontalPadding(LiveStyle::Gifts::kChipPadding);
    chip->setMinimumExtent(QSize(0, LiveStyle::Gifts::kChipHeight));
    chip->setFixedHeight(LiveStyle::Gifts::kChipHeight);
    return chip;
}

QString liveGiftSheetName(const DesktopCatalogGift &gift)
{
    // A gift without a name goes by its id, so that the tile, its tool tip and the name passed to
    // the room are not blank.
    return gift.name.isEmpty() ? gift.id : gift.name;
}

} // namespace

// --- tile ------------------------------------------------------------------------------

namespace {

// A tile: the field fill, the row hover under the pointer; premium gifts edged in gold.
AppTapArea::Style liveGiftTileStyle(bool premium)
{
    // Fills and edge are handed over as functions, not colour values, so a colour is worked out
    // when it is asked for. The border stays unset for ordinary gifts; for premium ones the gold
    // keeps its hue and only its alpha is replaced.
    AppTapArea::Style style;
    style.fill = &AppTheme::searchFieldBg;
    style.hoverFill = &AppTheme::listRowHover;
    if (premium) {
        style.border = [] {
            QColor edge = QColor::fromRgba(RoomSheetTone::gold());
            edge.setAlphaF(LiveStyle::Gifts::kPremiumEdgeAlpha);
            return edge.rgba();
        };
    }
    style.radius = LiveStyle::Gifts::kTileRadius;
    return style;
}

} // namespace

LiveGiftTile::LiveGiftTile(const DesktopCatalogGift &gift, QWidget *parent)
    : AppTapArea(liveGiftTileStyle(gift.isPremium), parent), m_gift(gift)
{
    setObjectName(QStringLiteral("gift-") + gift.id);
    setFocusPolicy(Qt::NoFocus);
    // Escaping alone would not do: Qt guesses whether a tool tip is rich text, and one taken as
    // plain would show "&amp;" for "&". The <qt> wrapper settles the guess, so a name like "<b>A"
    // appears letter for letter.
    setToolTip(QStringLiteral("<qt>") + liveGiftSheetName(gift).toHtmlEscaped() + QStringLiteral("</qt>")); // the service's name, never markup
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(LiveStyle::Gifts::kTilePadding);
    column->setSpacing(LiveStyle::Gifts::kTileSpacing);
    m_cover = new CachedNetImage(gift.coverUrl, LiveStyle::Gifts::kCover, LiveStyle::Gifts::kCover, ImageFit::Contain, {}, 0, this);
    m_cover->setObjectName(QStringLiteral("gift-cover"));
    // Cover, name, coin and price all let the mouse through, so a press anywhere on them reaches
    // the tile, which is the button. A new child needs the same attribute or it becomes a dead
    // spot.
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    // No picture, or one that failed: the gift icon.
    m_cover->setFallbackPainter([](QPainter &p, const QRectF &box, CachedNetImage::State) {
        // The state argument is ignored: the same centred icon is drawn in whichever state the
        // painter is called.
        const qreal icon = LiveStyle::Gifts::kCoverIcon;
        AppIcons::paintNamed(p, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
                             QStringLiteral("card_giftcard"), QColor::fromRgba(RoomSheetTone::gold()));
    });
    column->addWidget(m_cover, 0, Qt::AlignHCenter);
    // One line with an ellipsis.
    auto *name = new ChromeText(liveGiftSheetName(gift), LiveStyle::Gifts::kName, Qt::AlignCenter, this);
    name->setObjectName(QStringLiteral("gift-name"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(LiveStyle::Gifts::kPriceSpacing);
    priceRow->addStretch(1);
    const TextLook &price = gift.isPremium ? LiveStyle::Gifts::kPremiumPrice : LiveStyle::Gifts::kPrice;
    // The coin's place; the tile draws it (by name: the code point table has no coin).
    auto *coinIcon = new QWidget(this);
    coinIcon->setFixedSize(LiveStyle::Gifts::kCoin, LiveStyle::Gifts::kCoin);
    coinIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // paintContent() finds the placeholder by this name; with another name the space would stay
    // but no coin would be drawn.
    coinIcon->setObjectName(QStringLiteral("gift-coin"));
    priceRow->addWidget(coinIcon);
    m_price = AppLabel::plain(QString::number(gift.price), price, this);
    m_price->setObjectName(QStringLiteral("gift-price"));
    m_price->setAttribute(Qt::WA_TransparentForMouseEvents);
    priceRow->addWidget(m_price);
    priceRow->addStretch(1);
    column->addLayout(priceRow);
}

void LiveGiftTile::paintContent(QPainter &p)
{
    // The coin beside the price.
    if (QWidget *coin = findChild<QWidget *>(QStringLiteral("gift-coin"))) {
        const TextLook &price = m_gift.isPremium ? LiveStyle::Gifts::kPremiumPrice : LiveStyle::Gifts::kPrice;
        // The placeholder is a direct child, so its geometry is already in the tile's coordinates
        // and follows the layout without further sums. The ink comes from the price's look, which
        // keeps coin and number in one colour.
        AppIcons::paintNamed(p, QRectF(coin->geometry()), QStringLiteral("monetization_on"), price.ink());
    }
}

// --- sheet -----------------------------------------------------------------------------

LiveGiftSheet::LiveGiftSheet(LiveRoomInteraction *room, QWidget *page, QWidget *parent)
    : QWidget(parent), m_room(room), m_roomAlive(room->roomObject()), m_page(page)
{
    // The room must not be null, as it is used from the initialiser list on. m_room is a plain
    // pointer that cannot tell when the room goes; m_roomAlive watches the room's QObject for that
    // and is tested before m_room is used later.
    setObjectName(QStringLiteral("gift-sheet-body"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(LiveStyle::Gifts::kSheetPadding);
    column->setSpacing(LiveStyle::Gifts::kSheetSpacing);

    auto *refresh = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("live.giftRefresh")); });
    refresh->setObjectName(QStringLiteral("gift-refresh"));
    refresh->setIcon(kRefreshIcon, LiveStyle::Gifts::kRefreshIcon);
    refresh->setTextSize(LiveStyle::Gifts::kRefreshTextSize);
    refresh->setMinimumExtent({0, LiveStyle::Gifts::kRefreshHeight});
    refresh->setHorizontalPadding(LiveStyle::Gifts::kRefreshPadding);
    connect(refresh, &QAbstractButton::clicked, this, [this]() { loadCatalog(); });
    // The button gets no parent and no place in the column here, unlike the other controls; the
    // sheet just keeps it in m_refresh. The click is connected with the sheet as context, so it
    // ends with the sheet even if the button lives longer.
    m_refresh = refresh;

    auto *hint = AppLabel::key(QStringLiteral("live.giftHint"), LiveStyle::Gifts::kHint, this);
    hint->setObjectName(QStringLiteral("gift-hint"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    m_chipStrip = new QScrollArea(this);
    m_chipStrip->setObjectName(QStringLiteral("gift-categories"));
    m_chipStrip->setFixedHeight(LiveStyle::Gifts::kChipStripHeight);
    m_chipStrip->setFrameShape(QFrame::NoFrame);
    m_chipStrip->setWidgetResizable(true);
    m_chipStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->viewport()->setAutoFillBackground(false);
    auto *chips = new QWidget(m_chipStrip);
    chips->setAutoFillBackground(false);
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(LiveStyle::Gifts::kChipRowPadding);
    m_chipRow->setSpacing(LiveStyle::Gifts::kChipSpacing);
    m_chipStrip->setWidget(chips);
    chips->setAutoFillBackground(false); // setWidget() turned it on
    column->addWidget(m_chipStrip);

    m_receiver = new QComboBox(this);
    m_receiver->setObjectName(QStringLiteral("gift-receiver"));
    m_receiver->setFont(LiveStyle::Gifts::kReceiver.font());
    // The host is added first and so becomes the current item. receiverId() therefore gives the
    // host until another entry is chosen, also while the box is hidden.
    m_receiver->addItem(AppStrings::s(QStringLiteral("live.hostBadge")), room->hostId());
    if (room->giftToSeats() && room->snapshot()) {
        for (const VoiceRoomSeat &seat : room->snapshot()->seats) {
            // The host is already in the list, and the user is not offered as a receiver of their
            // own gift. With the host, the user and one guest on seats the box holds two entries,
            // host and guest, and is shown.
            if (seat.isFree() || seat.userId == room->hostId() || seat.userId == room->userId())
                continue;
            // The nickname is only a label; the user id travels as item data. An unset and an
            // empty nickname both fall back to the id, so the optional is read only when it holds
            // text.
            m_receiver->addItem(seat.nickname.value_or(QString()).isEmpty() ? seat.userId : *seat.nickname, seat.userId);
        }
    }
    // Only a choice when there is someone besides the host.
    m_receiver->setVisible(room->giftToSeats() && m_receiver->count() > 1);
    column->addWidget(m_receiver, 0, Qt::AlignLeft);

    m_content = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_content);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    auto *spinner = new AppSpinner(LiveStyle::Gifts::kLoadingRing, LiveStyle::Gifts::kLoadingRingWidth, &AppTheme::accent, spinnerPage);
    spinner->setObjectName(QStringLiteral("gift-loading"));
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    spinnerColumn->addStretch(1);
    // The order of the addWidget() calls fixes the page numbers rebuild() uses: 0 spinner, 1 empty
    // text with retry, 2 grid.
    m_content->addWidget(spinnerPage);

    auto *emptyPage = new QWidget(m_content);
    auto *emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addStretch(1);
    auto *empty = AppLabel::key(QStringLiteral("live.giftEmpty"), LiveStyle::Gifts::kEmpty, emptyPage);
    empty->setObjectName(QStringLiteral("gift-empty"));
    empty->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(empty);
    auto *retry = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.retry")); },
                                emptyPage);
    retry->setObjectName(QStringLiteral("gift-retry"));
    connect(retry, &QAbstractButton::clicked, this, [this]() { loadCatalog(); });
    emptyColumn->addWidget(retry, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_content->addWidget(emptyPage);

    m_gridScroll = new QScrollArea(m_content);
    m_gridScroll->setObjectName(QStringLiteral("gift-grid"));
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridScroll->viewport()->setAutoFillBackground(false);
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    // The grid has no layout and the scroll area is not set to resize it, so layoutTiles() must
    // give it its size; the scroll range follows from that.
    m_gridScroll->setWidget(m_grid);
    m_grid->setAutoFillBackground(false); // setWidget() turned it on
    m_content->addWidget(m_gridScroll);
    column->addWidget(m_content, 1);
    rebuild();
}

QList<DesktopCatalogGift> LiveGiftSheet::visibleGifts(const QList<DesktopCatalogGift> &gifts,
                                                      const QList<DesktopGiftCategory> &categories,
                                                      const QString &selected)
{
    if (selected.isEmpty() || categories.isEmpty())
        return gifts;
    QList<DesktopCatalogGift> out;
    for (const DesktopCatalogGift &g : gifts)
        if (g.categoryId == selected)
            out.append(g);
    // A category that matches no gift shows the whole list instead of an empty page, so the result
    // is empty only when there are no gifts at all.
    return out.isEmpty() ? gifts : out;
}

QString LiveGiftSheet::receiverId() const
{
    return m_receiver->currentData().toString();
}

QCoro::Task<void> LiveGiftSheet::loadCatalog()
{
    // The sheet may be destroyed during the await. This local guard outlives it and has to be
    // tested first, since m_roomAlive and m_generation are members.
    QPointer<LiveGiftSheet> self(this);
    if (!m_roomAlive)
        co_return;
    // Each load takes a new number, and only the latest may change the sheet. After two quick
    // refreshes the first answer holds 1 while m_generation is 2, so it is dropped and m_loading
    // stays set for the second.
    const int generation = ++m_generation;
    m_loading = true;
    // With no gifts yet this brings up the spinner; a list already loaded stays visible during a
    // refresh.
    rebuild();
    const std::optional<VoiceRoomGiftCatalogPayload> catalog = co_await m_room->loadGiftCatalog();
    if (!self || !m_roomAlive || generation != m_generation)
        co_return;
    m_loading = false;
    if (catalog) {
        showCatalog(catalog->gifts, catalog->categories);
        co_return;
    }
    rebuild(); // a list shown before stays
}

void LiveGiftSheet::showCatalog(QList<DesktopCatalogGift> gifts, QList<DesktopGiftCategory> categories)
{
    m_gifts = std::move(gifts);
    m_categories = std::move(categories);
    // Each new catalogue returns to its first category, since the id selected before may not exist
    // in it.
    m_selected = m_categories.isEmpty() ? QString() : m_categories.first().id;
    rebuild();
}

// Filters the gifts already loaded; no new request goes to the room.
void LiveGiftSheet::selectCategory(const QString &id)
{
    m_selected = id;
    rebuild();
}

void LiveGiftSheet::rebuild()
{
    // Category chips.
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A single category offers no choice, so the strip is hidden and no chips are made.
    m_chipStrip->setVisible(m_categories.size() > 1);
    if (m_categories.size() > 1) {
        for (const DesktopGiftCategory &c : m_categories) {
            auto *chip = liveGiftCategoryChip(c.name, m_chipRow->parentWidget());
            chip->setObjectName(QStringLiteral("gift-category-") + c.id);
            // The chips share no button group: that one is marked and the others are not comes
            // from this comparison with m_selected.
            chip->setChecked(c.id == m_selected);
            connect(chip, &QAbstractButton::clicked, this, [this, id = c.id]() { selectCategory(id); });
            m_chipRow->addWidget(chip);
        }
        m_chipRow->addStretch(1);
    }
    // Tiles.
    qDeleteAll(m_tiles);
    // layoutTiles() walks this list, so no pointer to a deleted tile may remain in it.
    m_tiles.clear();
    const QList<DesktopCatalogGift> visible = visibleGifts(m_gifts, m_categories, m_selected);
    for (const DesktopCatalogGift &g : visible) {
        auto *tile = new LiveGiftTile(g, m_grid);
        // The gift is captured by value, and sendGift() takes its own copy, so a send under way
        // does not depend on the tile or on m_gifts, both of which a refresh replaces.
        connect(tile, &QAbstractButton::clicked, this, [this, g]() { sendGift(g); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_tiles.append(tile);
    }
    if (visible.isEmpty())
        m_content->setCurrentIndex(m_loading ? 0 : 1);
    else
        m_content->setCurrentIndex(2);
    layoutTiles();
}

void LiveGiftSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

void LiveGiftSheet::layoutTiles()
{
    const int width = std::max(0, m_gridScroll->viewport()->width());
    using LiveStyle::Gifts::kColumns;
    const int kSpacing = LiveStyle::Gifts::kGridSpacing;
    // The gaps between columns come off before dividing: with 4 columns, a gap of 8 and a width of
    // 424, a tile is (424 - 24) / 4 = 100 wide. The minimum also covers a viewport without width,
    // where the sum would be negative.
    const qreal tileWidth = std::max(LiveStyle::Gifts::kTileMinWidth, (width - (kColumns - 1) * kSpacing) / qreal(kColumns));
    const qreal tileHeight = tileWidth / LiveStyle::Gifts::kTileAspect;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / kColumns;
        const int col = i % kColumns;
        // Positions are computed in fractions and rounded per tile, so rounding errors do not add
        // up along a row.
        m_tiles[i]->setGeometry(QRectF(col * (tileWidth + kSpacing), row * (tileHeight + kSpacing), tileWidth, tileHeight)
                                    .toRect());
    }
    // Rounds up to whole rows: 9 tiles in 4 columns give (9 + 3) / 4 = 3 rows, with 2 gaps between
    // them. No tiles give 0 rows, and the height is then set to 0 to avoid counting a gap of -1.
    const int rows = (int(m_tiles.size()) + kColumns - 1) / kColumns;
    m_grid->resize(width, rows > 0 ? int(rows * tileHeight + (rows - 1) * kSpacing) : 0);
}

QCoro::Task<void> LiveGiftSheet::sendGift(DesktopCatalogGift gift)
{
    QPointer<LiveGiftSheet> self(this);
    // Room and page guards are copied into locals because the members go with the sheet, while
    // this coroutine may still be waiting.
    QPointer<QObject> roomAlive = m_roomAlive;
    QPointer<QWidget> page = m_page;
    if (!roomAlive)
        co_return;
    LiveRoomInteraction *room = m_room;
    const QString name = liveGiftSheetName(gift);
    // The receiver is read before the wait, so changing the box afterwards does not redirect this
    // gift.
    const VoiceRoomGiftSendResult r = co_await room->sendGift(gift.id, name, receiverId());
    // A sheet closed meanwhile ignores the answer.
    if (!self || !roomAlive)
        co_return;
    // A closed frame can still exist, and then self is still set; the walk up the parents catches
    // that case.
    for (QWidget *w = self->parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<ProfileChromeDialogFrame *>(w); frame && frame->isClosed())
            co_return;
    // An optional callback. It may take the sheet down, so everything after it uses locals and no
    // member.
    if (close)
        close();
    QString text;
    if (r.ok)
        text = AppStrings::f(QStringLiteral("live.giftSent"), {{QStringLiteral("name"), gift.name}});
    else if (r.insufficientCoins)
        text = r.message.value_or(QString()).isEmpty() ? AppStrings::s(QStringLiteral("live.giftNoCoins")) : *r.message;
    else
        text = r.message.value_or(QString()).isEmpty() ? AppStrings::s(QStringLiteral("live.giftFailed")) : *r.message;
    if (page)
        AppSnackBar::show(page, text);
    if (r.ok)
        room->giftSent();
}
