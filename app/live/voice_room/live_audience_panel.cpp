/*
 * Builds the audience panel once, from the lists handed to its constructor: listeners and rankings
 * become row data, and buildList() turns each list into one page of a stacked widget. A callback
 * supplies the widget at the right end of a row, an invite button or a coin chip, and picks it by
 * the row's index. The tab buttons, the pages and the Tab enum share one numbering, which
 * setCurrentTab() relies on. Colours travel as ColorRef and are resolved while painting, so a
 * change of theme needs little more than a repaint.
 */
#include "app/live/voice_room/live_audience_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/common/live_avatar.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/page_tones.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

QString formatLiveRankCoins(qint64 coins)
{
    // The larger unit has to be tested first: 12345 also passes the test for 1000 and would come
    // out as "12.3k" instead of "1.2w". One decimal is kept by rounding, so 1960 gives "2.0k".
    if (coins >= 10000)
        return QString::number(coins / 10000.0, 'f', 1) + QLatin1Char('w');
    if (coins >= 1000)
        return QString::number(coins / 1000.0, 'f', 1) + QLatin1Char('k');
    // Amounts below 1000, zero and negative ones included, are printed digit for digit.
    return QString::number(coins);
}

namespace {

// The fill and number of the rank badges 1, 2 and 3.
ColorRef liveRankFill(int rank)
{
    switch (rank) {
    case 1: return &RoomSheetTone::rank1;
    case 2: return &RoomSheetTone::rank2;
    case 3: return &RoomSheetTone::rank3;
    // Ranks from 4 on still get a badge, on this neutral fill.
    default: return &AppTheme::searchFieldBg;
    }
}

// Must cover the same ranks as liveRankFill(), since the onRank ink is meant for the medal fills.
// Both arms are spelled out as ColorRef to give the conditional a single type.
ColorRef liveRankText(int rank)
{
    return rank >= 1 && rank <= 3 ? ColorRef(&RoomSheetTone::onRank) : ColorRef(&AppTheme::textSecondary);
}

// Resolves the colour at the moment of the call, so callers use it while painting and don't store
// the result. `alpha` replaces the colour's own alpha; the two are not multiplied.
QColor liveAudienceAlpha(const ColorRef &color, qreal alpha)
{
    QColor c = ThemeLook::color(color);
    c.setAlphaF(alpha);
    return c;
}

// The text of a tinted chip or tag in its colour: deeper on light sheets,
// paler on dark ones, so that it stands out from its own tint.
QRgb liveAudienceInk(QRgb color)
{
    const QColor c = QColor::fromRgba(color);
    const QColor toward = AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black);
    const qreal t = AppTheme::isDark() ? LiveStyle::VoiceRoom::kInkShiftDark : LiveStyle::VoiceRoom::kInkShiftLight;
    // Moves each channel the share t of the way to black or white. With t = 0.25 a red of 200
    // becomes 150 towards black and 213 towards white (213.75, cut by int). qRgb() returns an
    // opaque colour, so the text stays solid even when the tint is translucent.
    return qRgb(int(c.red() + (toward.red() - c.red()) * t), int(c.green() + (toward.green() - c.green()) * t),
                int(c.blue() + (toward.blue() - c.blue()) * t));
}

} // namespace

// --- tag, badge, chip --------------------------------------------------------------------

LiveAudienceTag::LiveAudienceTag(const QString &key, ColorRef color, QWidget *parent)
    : QLabel(AppStrings::s(key), parent), m_color(std::move(color))
{
    setFont(LiveStyle::VoiceRoom::kTagText.font());
    setContentsMargins(LiveStyle::VoiceRoom::kTagPadding);
    // paintEvent() draws text() literally, so the label must also measure it as plain text and not
    // interpret markup.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a small pill, not the row's height
    // The text is a copy of the string looked up at construction, so it is looked up again here
    // along with the font. The key is captured by value because the callback outlives the
    // constructor's argument.
    ThemeLook::follow(this, [this, key]() {
        setText(AppStrings::s(key));
        setFont(LiveStyle::VoiceRoom::kTagText.font());
        update();
    });
}

// Replaces QLabel's own painting entirely; the base class still supplies the text, the font and a
// size hint that includes the padding.
void LiveAudienceTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // The half pixel on each side keeps the smoothed edge inside the widget. The radius below is
    // half the remaining height, which makes the ends semicircles: a tag 18 px high gives a box of
    // 17 and a radius of 8.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, liveAudienceAlpha(m_color, LiveStyle::VoiceRoom::kTagFillAlpha));
    p.setFont(font());
    p.setPen(QColor::fromRgb(liveAudienceInk(ThemeLook::color(m_color).rgba())));
    p.drawText(contentsRect(), Qt::AlignCenter, text());
}

LiveRankBadge::LiveRankBadge(int rank, QWidget *parent) : QWidget(parent), m_rank(rank)
{
    setObjectName(QStringLiteral("audience-rank"));
    setFixedSize(LiveStyle::VoiceRoom::kRankBadge, LiveStyle::VoiceRoom::kRankBadge);
    ThemeLook::follow(this, [this]() { update(); });
}

// Both colours are looked up from the rank on every paint, which is why the theme callback only
// has to call update().
void LiveRankBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeLook::color(liveRankFill(m_rank)));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(LiveStyle::VoiceRoom::kRankText.font());
    p.setPen(ThemeLook::color(liveRankText(m_rank)));
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_rank));
}

LiveCoinChip::LiveCoinChip(qint64 amount, ColorRef color, const QString &iconName, QWidget *parent)
    : QWidget(parent), m_color(std::move(color)), m_icon(iconName)
{
    setObjectName(QStringLiteral("audience-coins"));
    auto *row = new QHBoxLayout(this);
    // The layout holds only the label. The wide left margin keeps free the place where
    // paintEvent() draws the icon: with an inset of 8, an icon of 14 and a gap of 4, the label
    // would start at 26.
    row->setContentsMargins(LiveStyle::VoiceRoom::kCoinInset + LiveStyle::VoiceRoom::kCoinIcon + LiveStyle::VoiceRoom::kCoinIconGap, LiveStyle::VoiceRoom::kCoinPaddingY,
                            LiveStyle::VoiceRoom::kCoinInset, LiveStyle::VoiceRoom::kCoinPaddingY);
    TextLook look = LiveStyle::VoiceRoom::kCoinText;
    // Derives the ink from the tint as a ColorRef, not as a fixed colour, so the label can follow
    // the theme. `look` is a local copy, so the shared text style keeps its own colour.
    look.color = ColorRef::shaded(m_color, [](QRgb tint) { return liveAudienceInk(tint); });
    m_label = AppLabel::plain(formatLiveRankCoins(amount), look, this);
    row->addWidget(m_label);
}

QString LiveCoinChip::text() const
{
    return m_label->text();
}

// Repeats the sums of the constructor's margins around the label's hint, so a change to the
// margins belongs in both places. The height never drops below kCoinMinHeight, however small the
// font.
QSize LiveCoinChip::sizeHint() const
{
    return {m_label->sizeHint().width() + LiveStyle::VoiceRoom::kCoinInset + LiveStyle::VoiceRoom::kCoinIcon + LiveStyle::VoiceRoom::kCoinIconGap
                + LiveStyle::VoiceRoom::kCoinInset,
            std::max(LiveStyle::VoiceRoom::kCoinMinHeight, m_label->sizeHint().height() + 2 * LiveStyle::VoiceRoom::kCoinPaddingY)};
}

void LiveCoinChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, liveAudienceAlpha(m_color, LiveStyle::VoiceRoom::kCoinFillAlpha));
    const qreal icon = LiveStyle::VoiceRoom::kCoinIcon;
    AppIcons::paintNamed(p, QRectF(LiveStyle::VoiceRoom::kCoinInset, (height() - icon) / 2.0, icon, icon), m_icon,
                         ThemeLook::color(m_color));
}

// --- row ------------------------------------------------------------------------------------

LiveAudienceRow::LiveAudienceRow(const Data &data, QWidget *trailing, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("audience-row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(LiveStyle::VoiceRoom::kRowPadding);
    row->setSpacing(LiveStyle::VoiceRoom::kRowSpacing);
    if (data.showRank)
        row->addWidget(new LiveRankBadge(data.rank, this));
    m_avatar = new LiveAvatar(LiveStyle::VoiceRoom::kRowAvatar, this);
    // displayName() reads m_data, which the initialiser list has already filled; with an empty
    // nickname it yields the user id, so the avatar and the name label both get that.
    m_avatar->set(data.avatar, data.userId, displayName());
    row->addWidget(m_avatar);
    // One line with an ellipsis, then the tags.
    auto *name = new ChromeText(displayName(), LiveStyle::VoiceRoom::kRowName, Qt::AlignLeft | Qt::AlignVCenter, this);
    name->setObjectName(QStringLiteral("audience-name"));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(LiveStyle::VoiceRoom::kRowNameSpacing);
    nameRow->addWidget(name);
    if (data.isMe) {
        auto *me = new LiveAudienceTag(QStringLiteral("common.me"), &AppTheme::accent, this);
        me->setObjectName(QStringLiteral("audience-tag-me"));
        nameRow->addWidget(me, 0, Qt::AlignVCenter);
    }
    if (data.isHost) {
        auto *host = new LiveAudienceTag(QStringLiteral("live.hostBadge"), &RoomSheetTone::gold, this);
        host->setObjectName(QStringLiteral("audience-tag-host"));
        nameRow->addWidget(host, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width behind the tags, so they stay next to the name. The name row as a
    // whole has the stretch in the outer layout, which pushes the trailing widget to the right
    // edge.
    nameRow->addStretch(1);
    row->addLayout(nameRow, 1);
    // A null `trailing` leaves the right end empty. Otherwise the row becomes its parent, and so
    // its owner, whatever parent it was created with.
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    ThemeLook::follow(this, [this]() { update(); });
}

void LiveAudienceRow::paintEvent(QPaintEvent *)
{
    // Only the first three places of a ranking get a tinted card. Listener rows carry a rank too,
    // so showRank has to be tested as well, or the first three listeners would be tinted.
    if (!m_data.showRank || m_data.rank < 1 || m_data.rank > 3)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), LiveStyle::VoiceRoom::kRowRadius, LiveStyle::VoiceRoom::kRowRadius);
    const ColorRef tint = liveRankFill(m_data.rank);
    p.fillPath(card, liveAudienceAlpha(tint, LiveStyle::VoiceRoom::kRowFillAlpha));
    // The path is inset by half a pixel, so this 1 px stroke falls on whole pixels and isn't cut
    // off at the widget's border.
    p.setPen(QPen(liveAudienceAlpha(tint, LiveStyle::VoiceRoom::kRowEdgeAlpha), 1));
    p.drawPath(card);
}

// --- panel -------------------------------------------------------------------------------------

LiveAudiencePanel::LiveAudiencePanel(const QString &selfUserId, const QList<GiftRanking> &received,
                                     const QList<GiftRanking> &sent, const QList<ListenerInfo> &listeners,
                                     Invite onInvite, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("audience-panel-body"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(LiveStyle::VoiceRoom::kAudiencePadding);
    column->setSpacing(LiveStyle::VoiceRoom::kAudienceSpacing);
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(LiveStyle::VoiceRoom::kAudienceTabsSpacing);
    // The count is put into the tab's text here and stays as it was when the panel was built.
    const QString online = AppStrings::f(QStringLiteral("live.audienceOnline"),
                                         {{QStringLiteral("n"), QString::number(listeners.size())}});
    // Both lists must follow the order of the Tab enum: the index i names the button and is also
    // the page its click opens.
    const QStringList names{online, AppStrings::s(QStringLiteral("live.rankSent")),
                            AppStrings::s(QStringLiteral("live.rankReceived"))};
    const QStringList keys{QStringLiteral("online"), QStringLiteral("sent"), QStringLiteral("received")};
    for (int i = 0; i < 3; ++i) {
        // A tab of the panel: its text, underlined in the accent colour when current.
        const QString name = names[i];
        AppButton *tab = AppButton::tab([name] { return name; }, &AppTheme::accent, this);
        tab->setText(name);
        // Auto-exclusion works among buttons with the same parent, so the three tabs are all
        // children of the panel.
        tab->setAutoExclusive(true);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setHorizontalPadding(LiveStyle::VoiceRoom::kAudienceTabPadding);
        tab->setObjectName(QStringLiteral("audience-tab-") + keys[i]);
        connect(tab, &QAbstractButton::clicked, this, [this, i]() { setCurrentTab(i); });
        m_tabs.append(tab);
        tabs->addWidget(tab, 1);
    }
    column->addLayout(tabs);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    // The two closing flags are isHost and showRank: the online list shows neither a host tag nor
    // a rank badge, although the rank is filled in.
    QList<LiveAudienceRow::Data> listenerRows;
    for (int i = 0; i < listeners.size(); ++i)
        listenerRows.append({i + 1, listeners[i].userId, listeners[i].nickname, listeners[i].avatar,
                             listeners[i].userId == selfUserId, false, false});
    // A weak pointer, so the click handler below can tell whether the panel still exists before it
    // calls close().
    QPointer<LiveAudiencePanel> self(this);
    // addWidget() numbers the pages 0, 1, 2 in the order of the calls, which must match Online,
    // Sent, Received. The callback keeps its own copy of the list that listenerRows was made from,
    // so an index means the same user in both.
    m_pages->addWidget(buildList(Online, QStringLiteral("live.noAudience"), listenerRows,
                                 [self, listeners, onInvite, selfUserId](int index, QWidget *parent) -> QWidget * {
                                     const ListenerInfo listener = listeners[index];
                                     // Returning null gives a row without a button: for the user's
                                     // own entry, and for every entry when there is no invitation
                                     // callback.
                                     if (!onInvite || listener.userId == selfUserId)
                                         return nullptr;
                                     auto *invite = new AppButton(
                                         AppButton::Kind::Text,
                                         [] { return AppStrings::s(QStringLiteral("live.inviteSeat")); }, parent);
                                     invite->setObjectName(QStringLiteral("audience-invite"));
                                     invite->setTextSize(LiveStyle::VoiceRoom::kInviteTextSize);
                                     invite->setMinimumExtent({0, LiveStyle::VoiceRoom::kInviteHeight});
                                     invite->setHorizontalPadding(LiveStyle::VoiceRoom::kInvitePadding);
                                     // The handler holds its own copies of the callback and the
                                     // listener, so the invitation reads nothing from the panel
                                     // after close(). If `close` was not set, the invitation still
                                     // runs.
                                     QObject::connect(invite, &QAbstractButton::clicked, invite, [self, onInvite, listener]() {
                                         // The panel goes first, then the invitation.
                                         if (self && self->close)
                                             self->close();
                                         onInvite(listener);
                                     });
                                     return invite;
                                 }));
    // The rank is just the position in the list, so the list must arrive sorted, highest first:
    // the entry at index 2 becomes rank 3, and equal amounts still get different ranks. Capturing
    // selfUserId by reference works because the lambda is called only inside this constructor.
    const auto rankingRows = [&selfUserId](const QList<GiftRanking> &list) {
        QList<LiveAudienceRow::Data> out;
        for (int i = 0; i < list.size(); ++i)
            out.append({i + 1, list[i].userId, list[i].nickname, list[i].avatar, list[i].userId == selfUserId,
                        list[i].isHost, true});
        return out;
    };
    // The constructor takes `received` before `sent`, the reverse of the tab order. Both have the
    // same type, so the compiler would not notice a swap.
    m_pages->addWidget(buildList(Sent, QStringLiteral("live.rankEmptySent"), rankingRows(sent),
                                 [sent](int index, QWidget *parent) -> QWidget * {
                                     return new LiveCoinChip(sent[index].coins, &AppTheme::accent,
                                                             QStringLiteral("emoji_events"), parent);
                                 }));
    m_pages->addWidget(buildList(Received, QStringLiteral("live.rankEmptyReceived"), rankingRows(received),
                                 [received](int index, QWidget *parent) -> QWidget * {
                                     return new LiveCoinChip(received[index].coins, &RoomSheetTone::gold,
                                                             QStringLiteral("card_giftcard"), parent);
                                 }));
    // Comes last because it needs the tabs and all the pages to exist.
    setCurrentTab(Online);
}

// The page is returned without a parent; adding it to the stacked widget gives it an owner.
// `trailing` must hold a function whenever there are rows, since it is called for each of them.
QWidget *LiveAudiencePanel::buildList(Tab tab, const QString &emptyKey, const QList<LiveAudienceRow::Data> &rows,
                                      const std::function<QWidget *(int, QWidget *)> &trailing)
{
    // An empty list gets a centred message in place of a scroll area; rows() then returns an empty
    // list for this tab.
    if (rows.isEmpty()) {
        auto *empty = AppLabel::key(emptyKey, LiveStyle::VoiceRoom::kAudienceEmpty);
        empty->setObjectName(QStringLiteral("audience-empty"));
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so rows stretch with the panel; with the
    // horizontal bar off, a long name has to shorten itself.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(LiveStyle::VoiceRoom::kAudienceListPadding);
    column->setSpacing(LiveStyle::VoiceRoom::kAudienceListSpacing);
    for (int i = 0; i < rows.size(); ++i) {
        auto *row = new LiveAudienceRow(rows[i], trailing(i, content), content);
        // Indexes one of the three slots set up in the header, so a new Tab value needs a slot
        // there too.
        m_rows[tab].append(row);
        column->addWidget(row);
    }
    // Keeps a short list at the top, at its natural row height.
    column->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on
    return scroll;
}

int LiveAudiencePanel::currentTab() const
{
    return m_pages->currentIndex();
}

void LiveAudiencePanel::setCurrentTab(int tab)
{
    // Qt ignores setChecked(false) on the checked button of an auto-exclusive group. Going from
    // tab 0 to tab 1, it is setChecked(true) on tab 1 that releases tab 0. setChecked() doesn't
    // emit clicked(), so this can't call itself again.
    m_pages->setCurrentIndex(tab);
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChecked(i == tab);
}

QList<LiveAudienceRow *> LiveAudiencePanel::rows(Tab tab) const
{
    // value() returns an empty list for an index out of range, where operator[] would not be
    // allowed.
    return m_rows.value(tab);
}
