/*
 * Shows the stored favorites as painted cards under category chips and lets the user open or
 * remove them. Everything visible comes from rebuild(), which filters the store's items into
 * m_shown and makes the cards or the empty state anew; a category change, a store change and a
 * theme change all end there. Chips and cards only emit signals, and the page acts on them.
 * Removal is a coroutine that waits for a menu and a dialog, then tells the store, whose changed
 * signal brings the list up to date. build() has to run once before the first rebuild().
 */
#include "app/chat/favorites/favorites_page.h"

#include "app/chat/favorites/favorites_filter.h"
#include "app/chat/favorites/favorites_style.h"
#include "app/chat/chat_media_files.h"
#include "app/media/emoji_text.h"
#include "app/media/media_cache.h"
#include "app/media/media_url_helper.h"
#include "app/chat/pages/desktop_video_player_page.h"
#include "app/chat/pages/image_viewer_page.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/file_meta.h"
#include "app/im/session/session_services.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "platform/window_context.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Favorites icon of the empty page (Material "star_border").
constexpr uint kIconFavorites = 0xE83A;

// Measuring and painting both take the font from here. If they differed, the lines would break at
// other places than the card's height allows for.
QFont previewFont()
{
    return ChatStyle::Favorites::kPreview.font();
}

QFont sourceFont()
{
    return ChatStyle::Favorites::kSource.font();
}

} // namespace

// --- FavoritesPage --------------------------------------------------------------

FavoritesPage::FavoritesPage(WindowContext *window, QWidget *parent)
    : FavoritesPage(window ? SessionServices::forWindow(*window).environment().favorites : nullptr,
                    [controller = QPointer<SessionServices>(window ? &SessionServices::forWindow(*window) : nullptr)] {
                        // Runs at each call, so a later sign-in or sign-out is seen. The services
                        // are held by QPointer: once they are gone, or while no user is signed in,
                        // the identity is simply empty.
                        Identity identity;
                        if (controller && controller->user()) {
                            identity.uid = controller->user()->userUid;
                            identity.token = controller->user()->token;
                        }
                        return identity;
                    },
                    parent)
{
    // Set after the delegated constructor has already filled the list, which works because the
    // openers are read only when a card is opened. Without a window there is no store either, so
    // the page stays empty.
    if (window)
        setOpeners(windowOpeners(*window));
}

namespace {

// The media files of the window's viewers, over the process's media cache.
struct FavoritesMediaFiles
{
    // Has to be declared before files, which is built from it: members are initialised in the
    // order of their declaration.
    MediaCacheImageSource images{MediaCache::instance()};
    ChatMediaFiles files{MediaCache::instance(), images};
};

} // namespace

FavoritesPage::Openers FavoritesPage::windowOpeners(WindowContext &window)
{
    // The picture opener below captures this by reference, so the object must outlive the openers.
    // That is why it is handed to the window and not kept as a local here.
    ChatMediaFiles &files =
        window.ensure<FavoritesMediaFiles>([] { return std::make_unique<FavoritesMediaFiles>(); }).files;
    Openers openers;
    openers.picture = [&files](QWidget *context, ChatMessage message, QString uid, QString token) {
        auto *viewer = new ImageViewerPage({std::move(message)}, 0, std::move(uid), std::move(token), files);
        viewer->openOver(context);
    };
    openers.video = [](QWidget *context, QString url, QString title, QString, QString ext) {
        DesktopVideoPlayerPage::open(context, url, title, ext);
    };
    return openers;
}

FavoritesPage::FavoritesPage(ChatFavoritesStore *store, std::function<Identity()> identity, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_identity(std::move(identity))
{
    setObjectName(QStringLiteral("favorites-page"));
    // rebuild() uses the label, the stack and the list layout without null checks, so they must
    // exist before a signal or the call below can reach it. The store may be null; the list is
    // then empty.
    build();
    if (m_store)
        connect(m_store, &ChatFavoritesStore::changed, this, &FavoritesPage::rebuild);
    ThemeLook::follow(this, [this] { rebuild(); });
    rebuild();
}

void FavoritesPage::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(ChatStyle::Favorites::kHeaderMargins);
    headerRow->setSpacing(ChatStyle::Favorites::kHeaderSpacing);
    auto *title = AppLabel::key(QStringLiteral("favorites.title"), ChatStyle::Favorites::kTitle, header);
    title->setObjectName(QStringLiteral("favorites-title"));
    // The label asks countText() for its text, which counts m_shown. It is therefore 0 until the
    // first rebuild() and needs a refresh() whenever m_shown changes.
    m_count = new AppLabel(ChatStyle::Favorites::kCount, [this] { return countText(); }, header);
    m_count->setObjectName(QStringLiteral("favorites-count"));
    headerRow->addWidget(title, 0, Qt::AlignBottom);
    headerRow->addWidget(m_count, 0, Qt::AlignBottom);
    headerRow->addStretch(1);
    outer->addWidget(header);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(ChatStyle::Favorites::kChipBarHeight);
    auto *chips = new QHBoxLayout(bar);
    chips->setContentsMargins(ChatStyle::Favorites::kChipBarMargins);
    chips->setSpacing(ChatStyle::Favorites::kChipSpacing);
    for (int category = 0; category < FavoritesFilter::kCategoryCount; ++category) {
        auto *chip = new FavoriteChip(category, bar);
        connect(chip, &FavoriteChip::chosen, this, &FavoritesPage::setCategory);
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    outer->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("favorites-list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the holder fills its background, so the gray from paintEvent()
    // shows between the cards.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listHolder = new QWidget;
    m_listHolder->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_listHolder);
    m_list->setContentsMargins(ChatStyle::Favorites::kListMargins);
    // No spacing here, since each card includes the gap below it in its own height (kCardGap).
    m_list->setSpacing(0);
    m_scroll->setWidget(m_listHolder);
    m_body->addWidget(m_scroll);
    outer->addWidget(m_body, 1);
}

void FavoritesPage::setCategory(int category)
{
    if (category < 0 || category >= FavoritesFilter::kCategoryCount || category == m_category)
        return;
    m_category = category;
    rebuild();
}

QString FavoritesPage::countText() const
{
    return AppStrings::f(QStringLiteral("favorites.count"), {{QStringLiteral("n"), QString::number(m_shown.size())}});
}

// Looks through the live widgets, so the result is good only until the next rebuild(), which
// deletes every card.
FavoriteCard *FavoritesPage::card(const QString &id) const
{
    for (FavoriteCard *c : m_listHolder->findChildren<FavoriteCard *>(Qt::FindDirectChildrenOnly))
        if (c->item().id == id)
            return c;
    return nullptr;
}

void FavoritesPage::rebuild()
{
    // Comes first because the count label reads m_shown when it is refreshed.
    m_shown = m_store ? FavoritesFilter::filter(m_store->items(), m_category) : QList<ChatFavoriteItem>{};
    m_count->refresh();
    for (FavoriteChip *chip : m_chips)
        chip->setSelected(chip->property("category").toInt() == m_category);

    // Cards and the empty state are made afresh: the list is small and the
    // store notifies once per change.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        // takeAt() gives up the layout item but leaves its widget alive, so both are deleted. The
        // stretch at the end has no widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    if (m_empty) {
        m_body->removeWidget(m_empty);
        delete m_empty;
        m_empty = nullptr;
    }

    if (m_shown.isEmpty()) {
        const bool all = m_category == FavoritesFilter::All;
        EmptyState::Options options;
        if (all)
            options.hint = [] { return AppStrings::s(QStringLiteral("favorites.emptyHint")); };
        const QString titleKey = all ? QStringLiteral("favorites.empty") : QStringLiteral("favorites.emptyCategory");
        m_empty = new EmptyState(kIconFavorites, [titleKey] { return AppStrings::s(titleKey); }, options, m_body);
        m_empty->setObjectName(QStringLiteral("favorites-empty"));
        m_body->addWidget(m_empty);
        m_body->setCurrentWidget(m_empty);
        return;
    }

    const Identity identity = m_identity ? m_identity() : Identity{};
    // An empty uid is passed on as no user at all, so previewFor() is not given an empty string to
    // compare senders with.
    const std::optional<QString> self =
        identity.uid.isEmpty() ? std::nullopt : std::optional<QString>(identity.uid);
    for (const ChatFavoriteItem &item : m_shown) {
        const QString preview = ChatMessage::previewFor(ChatFavoritesStore::toForwardMessage(item), self);
        auto *cardWidget = new FavoriteCard(item, preview, m_listHolder);
        connect(cardWidget, &FavoriteCard::activated, this, &FavoritesPage::open);
        // The returned task is dropped. A QCoro coroutine starts at once and runs on without its
        // Task, so removeFlow() has to cope alone with the page going away. The item is copied on
        // the way, as the card may be deleted by a rebuild while the menu is open.
        connect(cardWidget, &FavoriteCard::contextRequested, this,
                [this](const ChatFavoriteItem &it, QPoint global) { askRemove(it, global); });
        m_list->addWidget(cardWidget);
    }
    m_list->addStretch(1);
    m_body->setCurrentWidget(m_scroll);
}

void FavoritesPage::open(const ChatFavoriteItem &item)
{
    const Identity identity = m_identity ? m_identity() : Identity{};
    if (item.messageType == MessageType::Image) {
        if (m_openers.picture)
            m_openers.picture(this, ChatFavoritesStore::toForwardMessage(item), identity.uid, identity.token);
    } else if (item.messageType == MessageType::ShortVideo) {
        const FileMeta meta = FileMeta::tryParse(item.messageText);
        const QString url = MediaUrlHelper::shortVideoDownloadUrl(meta.fileMd5, meta.fileName, identity.uid);
        // A file without a name gets a general title. The suffix is the part after the last dot:
        // "clip.mp4" gives "mp4", a name without a dot gives an empty string.
        const QString title =
            meta.fileName.isEmpty() ? AppStrings::s(QStringLiteral("favorites.shortVideo")) : meta.fileName;
        if (m_openers.video)
            m_openers.video(this, url, title, QStringLiteral("videos"), QFileInfo(meta.fileName).suffix());
    }
}

QCoro::Task<void> FavoritesPage::askRemove(ChatFavoriteItem item, QPoint globalPosition)
{
    return removeFlow(QPointer<FavoritesPage>(this), item.id, globalPosition);
}

// Static, with parameters by value: they are copied into the coroutine and stay valid while it is
// suspended, where references or a plain this could dangle. The QPointer turns null when the page
// is destroyed, so it must be tested after every co_await before the page is used.
QCoro::Task<void> FavoritesPage::removeFlow(QPointer<FavoritesPage> page, QString id, QPoint globalPosition)
{
    QList<AppPopupItem> items;
    items.append(AppPopupItem{QStringLiteral("unfavorite"), AppStrings::s(QStringLiteral("favorites.unfavorite")), 0, true});
    QCoro::Task<std::optional<QString>> menu = showAppPopupMenu(page, globalPosition, items);
    const std::optional<QString> chosen = co_await menu;
    // A menu closed without a choice gives an empty optional, which is unequal to the string and
    // ends the flow here.
    if (!page || chosen != QStringLiteral("unfavorite"))
        co_return;

    AppConfirmOptions options;
    options.tone = AppConfirmTone::Danger;
    options.dialogKey = QStringLiteral("favorites-remove-dialog");
    options.confirmKey = QStringLiteral("favorites-remove-confirm");
    const QString title = AppStrings::s(QStringLiteral("favorites.unfavorite"));
    const QString message = AppStrings::s(QStringLiteral("favorites.unfavoriteConfirm"));
    QCoro::Task<std::optional<bool>> confirm = showAppConfirmDialog(page, title, message, options);
    const std::optional<bool> answer = co_await confirm;
    // Both an empty answer and false differ from true, so only an explicit yes goes on. The store
    // is tested as well, because it can go away while the dialog is open.
    if (!page || answer != true || !page->m_store)
        co_return;
    // The list is not touched here; the store's changed signal leads to rebuild().
    page->m_store->remove(id);
}

void FavoritesPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(&AppTheme::pageGray));
}

// --- FavoriteChip -----------------------------------------------------------------

FavoriteChip::FavoriteChip(int category, QWidget *parent)
    : AppTapArea(parent)
    , m_category(category)
{
    setObjectName(QStringLiteral("favorites-chip-%1").arg(category));
    // rebuild() reads this property to find out which chip is the selected one.
    setProperty("category", category);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A click does not select the chip by itself. The page takes the category and calls
    // setSelected() on every chip, so one is selected at a time.
    connect(this, &QAbstractButton::clicked, this, [this] { emit chosen(m_category); });
    ThemeLook::follow(this, [this] {
        updateGeometry();
        update();
    });
}

QString FavoriteChip::label() const
{
    return AppStrings::s(FavoritesFilter::labelKey(m_category));
}

void FavoriteChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

QSize FavoriteChip::sizeHint() const
{
    // Measured in the chosen font whatever the state, so a chip keeps its width and its neighbours
    // do not move when the selection changes. Rounding up keeps the text from being cut.
    const QFontMetricsF fm(ChatStyle::Favorites::kChipChosen.font());
    return QSize(qCeil(fm.horizontalAdvance(label())) + ChatStyle::Favorites::kChipPadding.width(), qCeil(fm.height()) + ChatStyle::Favorites::kChipPadding.height());
}

void FavoriteChip::paintContent(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeLook::color(m_selected ? ChatStyle::Favorites::kChipChosenFill() : ChatStyle::Favorites::kChipFill()));
    p.drawRoundedRect(QRectF(rect()), ChatStyle::Favorites::kChipRadius, ChatStyle::Favorites::kChipRadius);
    p.setFont((m_selected ? ChatStyle::Favorites::kChipChosen : ChatStyle::Favorites::kChip).font());
    // The pen was switched off for the fill, and text is drawn with the pen, so it has to be set
    // again.
    p.setPen(ThemeLook::color(&AppTheme::textPrimary));
    p.drawText(rect(), Qt::AlignCenter, label());
}

// --- FavoriteCard -----------------------------------------------------------------

FavoriteCard::FavoriteCard(ChatFavoriteItem item, QString preview, QWidget *parent)
    : AppTapArea(parent)
    , m_item(std::move(item))
    , m_preview(EmojiText::replace(preview))
{
    setObjectName(QStringLiteral("favorite-") + m_item.id);
    setAccessibleName(m_preview);
    // Every card offers its menu; pictures, videos and links also open.
    if (!FavoritesFilter::opensOnClick(m_item.messageType))
        setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (FavoritesFilter::opensOnClick(m_item.messageType))
            emit activated(m_item);
    });
    // The layout asks heightForWidth() for the height at the real width, and the fixed vertical
    // policy keeps it from stretching a card beyond that.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString FavoriteCard::sourceLine() const
{
    return FavoritesFilter::sourceLine(m_item);
}

QStringList FavoriteCard::previewLines(int textWidth) const
{
    // At most two lines; the second ends with an ellipsis when text is left.
    QString text = m_preview;
    // QTextLayout breaks a line at this separator but not at a plain newline. One character
    // replaces one, so the positions still match text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = previewFont();
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        QString part = text.mid(line.textStart(), line.textLength());
        if (lines.size() == 1 && line.textStart() + line.textLength() < text.size()) {
            // Takes all the remaining text, not just this line, which by itself fits and would get
            // no ellipsis. The breaks in it turn into spaces: "a", "b" and "c" on three lines
            // become "a" and "b c", cut with an ellipsis only when that is wider than textWidth.
            part = text.mid(line.textStart());
            part.replace(QChar::LineSeparator, QLatin1Char(' '));
            part = fm.elidedText(part, Qt::ElideRight, textWidth);
        }
        part.remove(QChar::LineSeparator);
        lines.append(part);
    }
    layout.endLayout();
    // There is at least one line even for an empty preview, so the source line keeps its place in
    // the card.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// Adds up the same parts in the same order as paintContent() draws them, and textWidth must be the
// same there, or the text could wrap to more lines than the height allows for. The icon sets the
// height when it is taller than the text. Padding counts twice, above and below, and the gap once.
int FavoriteCard::heightForWidth(int width) const
{
    const int textWidth = qMax(1, width - 2 * ChatStyle::Favorites::kCardPadding - ChatStyle::Favorites::kIconSize - ChatStyle::Favorites::kIconGap);
    const qreal previewHeight = previewLines(textWidth).size() * QFontMetricsF(previewFont()).height();
    const qreal sourceHeight = QFontMetricsF(sourceFont()).height();
    const qreal content = qMax<qreal>(ChatStyle::Favorites::kIconSize, previewHeight + ChatStyle::Favorites::kLineGap + sourceHeight);
    return qCeil(content) + 2 * ChatStyle::Favorites::kCardPadding + ChatStyle::Favorites::kCardGap;
}

QSize FavoriteCard::sizeHint() const
{
    // The 400 is a nominal width that gives a matching height; in the list the layout goes by
    // heightForWidth().
    return QSize(400, heightForWidth(400));
}

void FavoriteCard::paintContent(QPainter &p)
{
    // The card ends kCardGap above the widget's bottom edge; the strip left unpainted is the space
    // to the next card.
    const QRectF card(0, 0, width(), height() - ChatStyle::Favorites::kCardGap);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeLook::color(ChatStyle::Favorites::kCardFill()));
    p.drawRoundedRect(card, ChatStyle::Favorites::kCardRadius, ChatStyle::Favorites::kCardRadius);

    const QRectF icon(ChatStyle::Favorites::kCardPadding, ChatStyle::Favorites::kCardPadding, ChatStyle::Favorites::kIconSize, ChatStyle::Favorites::kIconSize);
    AppIcons::paintNamed(p, icon, FavoritesFilter::iconName(m_item.messageType), ThemeLook::color(ChatStyle::Favorites::kCardMark()));

    const qreal x = ChatStyle::Favorites::kCardPadding + ChatStyle::Favorites::kIconSize + ChatStyle::Favorites::kIconGap;
    const int textWidth = qMax(1, int(width() - x - ChatStyle::Favorites::kCardPadding));
    const QFontMetricsF previewMetrics(previewFont());
    qreal y = ChatStyle::Favorites::kCardPadding;
    p.setFont(previewFont());
    p.setPen(ThemeLook::color(&AppTheme::textPrimary));
    for (const QString &line : previewLines(textWidth)) {
        p.drawText(QRectF(x, y, textWidth, previewMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += previewMetrics.height();
    }
    y += ChatStyle::Favorites::kLineGap;
    const QFontMetricsF sourceMetrics(sourceFont());
    p.setFont(sourceFont());
    p.setPen(ThemeLook::color(&AppTheme::textSecondary));
    // The source line does not wrap: its height is counted as one line, so a long name is
    // shortened at the right.
    p.drawText(QRectF(x, y, textWidth, sourceMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sourceMetrics.elidedText(sourceLine(), Qt::ElideRight, textWidth));
}

void FavoriteCard::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextRequested(m_item, event->globalPos());
}
