/*
 * Turns the text typed in a field into message searches and shows the hits, the recent terms or an
 * empty state below it. Each operation updates the shared state (m_hits, m_searching, m_searched,
 * m_recent) and then calls render(), which asks view() for the page to show. Typing reaches
 * search() through a timer, while Enter and a recent term stop the timer and search directly. An
 * answer that no longer matches the field is dropped. Choosing a hit emits located() and leaves
 * the navigation to the listener.
 */
#include "app/chat/search/chat_search_panel.h"

#include "app/chat/conversations/chats_port.h"
#include "app/chat/conversations/follow_look.h"
#include "app/chat/conversations/list_avatar_painter.h"
#include "app/chat/search/chat_search_results.h"
#include "app/chat/search/recent_searches.h"
#include "app/chat/search/search_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QMouseEvent>

namespace {

constexpr uint kSearchIcon = 0xE567;

QColor rgba(QRgb value)
{
    // Keeps the alpha of the value; constructing a QColor straight from a QRgb would make it
    // opaque.
    return QColor::fromRgba(value);
}

// The query field: outlined on searchFieldBg, the search icon or a
// spinner in front, the clear button behind while there is text.
AppSearchField *queryField(QWidget *parent)
{
    AppSearchLook look;
    look.fill = &AppTheme::searchFieldBg;
    look.border = &AppTheme::inputBorder;
    look.focusBorder = &AppTheme::inputFocus;
    look.textRight = ChatStyle::Search::kFieldTextRight;
    auto *field = new AppSearchField(look, parent);
    field->setFixedHeight(ChatStyle::Search::kFieldHeight);
    auto *clear = new AppIconButton(QStringLiteral("close"), ChatStyle::Search::kClearIcon, ChatStyle::Search::kClearButton);
    clear->setObjectName(QStringLiteral("chatSearchClear"));
    field->setClearButton(clear);
    return field;
}

// One recent term: history icon and the term; while hovered the row is
// highlighted and shows a close mark that removes the term.
class RecentRow : public AppTapArea
{
public:
    RecentRow(const QString &term, QWidget *parent)
        : AppTapArea(rowStyle(), parent)
        , m_close(new AppTapArea(this))
    {
        setObjectName(QStringLiteral("chatSearchRecentRow"));
        setText(term);
        setFixedHeight(ChatStyle::Search::kRecentRowHeight);
        m_close->setObjectName(QStringLiteral("chatSearchRecentRemove"));
        // Clicking the mark leaves the keyboard focus where it was.
        m_close->setFocusPolicy(Qt::NoFocus);
        m_close->setContent([](QPainter &p) {
            AppIcons::paintNamed(p, QRectF(4, 4, 14, 14), QStringLiteral("close"), rgba(AppTheme::textSecondary()));
        });
        m_close->hide();
        connect(m_close, &QAbstractButton::clicked, this, [this] {
            if (onRemove)
                onRemove();
        });
    }
    std::function<void()> onRemove;
    // The visible mark, 14 px square and 8 px from the right edge. resizeEvent() widens it by 4 px
    // on each side into a 22 px click target, and for that reason the icon is painted at (4, 4)
    // inside it.
    QRectF closeRect() const { return QRectF(width() - 8 - 14, (height() - 14) / 2.0, 14, 14); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        AppTapArea::resizeEvent(event);
        m_close->setGeometry(closeRect().adjusted(-4, -4, 4, 4).toRect());
    }
    // Moving from the row onto its close mark does not count as leaving the row, because the mark
    // is a child. It therefore stays visible while the pointer is on it.
    void enterEvent(QEnterEvent *event) override
    {
        AppTapArea::enterEvent(event);
        m_close->show();
    }
    void leaveEvent(QEvent *event) override
    {
        AppTapArea::leaveEvent(event);
        m_close->hide();
    }
    void paintContent(QPainter &p) override
    {
        const QColor ink = rgba(AppTheme::textSecondary());
        AppIcons::paintNamed(p, QRectF(8, (height() - 16) / 2.0, 16, 16), QStringLiteral("history"), ink);
        const QFont font = ChatStyle::Search::kRecentText.font();
        p.setFont(font);
        p.setPen(rgba(AppTheme::textPrimary()));
        // The text gives way to the mark while hovered. In a row 300 wide it ends at 292 normally
        // and at 274 under the pointer, so 260 or 242 px remain after the 32 px for the icon.
        const qreal right = underMouse() ? closeRect().left() - 4 : width() - 8;
        const QRectF text(32, 0, right - 32, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(this->text(), Qt::ElideRight, text.width()));
    }

private:
    static Style rowStyle()
    {
        Style style;
        style.hoverFill = &AppTheme::listRowHover;
        style.radius = ChatStyle::Search::kRecentRowRadius;
        style.fadeMs = 120;
        return style;
    }

    AppTapArea *m_close;
};

} // namespace

ChatSearchPanel::ChatSearchPanel(ChatsPort &port, std::optional<Conversation> scope, QWidget *parent)
    : QWidget(parent)
    , m_port(&port)
    , m_scope(std::move(scope))
{
    setObjectName(QStringLiteral("chatSearchPanel"));
    setAutoFillBackground(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addLayout(buildHeader());
    column->addWidget(buildIndexing());

    m_stack = new QStackedLayout;
    const auto hint = [] { return AppStrings::s(QStringLiteral("chat.searchHintSub")); };
    m_recentEmpty = new EmptyState(kSearchIcon, [] { return AppStrings::s(QStringLiteral("chat.searchHint")); },
                                   EmptyStateOptions{hint});
    m_recentEmpty->setObjectName(QStringLiteral("chatSearchRecentEmpty"));
    m_stack->addWidget(m_recentEmpty);
    m_stack->addWidget(buildRecentPage());
    m_noResults = new EmptyState(kSearchIcon, [] { return AppStrings::s(QStringLiteral("chat.searchEmpty")); },
                                 EmptyStateOptions{[] { return AppStrings::s(QStringLiteral("chat.searchEmptyHint")); }});
    m_noResults->setObjectName(QStringLiteral("chatSearchNoResults"));
    m_stack->addWidget(m_noResults);
    m_stack->addWidget(buildResultsPage());
    column->addLayout(m_stack, 1);

    // Runs after the builders because it connects the field, the clear-all button and the list
    // they create.
    wire();
    m_recent = RecentSearches(m_port->preferences()).load();
    rebuildRecent();
    render();
}

// The query field.
QHBoxLayout *ChatSearchPanel::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(ChatStyle::Search::kHeaderMargins);
    m_field = queryField(this);
    m_field->setObjectName(QStringLiteral("chatSearchField"));
    header->addWidget(m_field);
    return header;
}

// The note while the messages are being indexed (hidden otherwise).
QWidget *ChatSearchPanel::buildIndexing()
{
    // The label has its parent from the start, since showIndexing() may show it before it is in
    // the layout, and a widget without a parent would open as a window.
    m_indexing = AppLabel::plain(QString(), ChatStyle::Search::kNote, this);
    m_indexing->setObjectName(QStringLiteral("chatSearchIndexing"));
    m_indexing->setContentsMargins(ChatStyle::Search::kIndexingMargins);
    m_indexing->setWordWrap(true);
    m_indexing->hide();
    m_indexingPoll.setInterval(500);
    connect(&m_indexingPoll, &QTimer::timeout, this, &ChatSearchPanel::showIndexing);
    // Sets the first state and starts the poll if indexing is under way; without a percentage the
    // timer stays idle.
    showIndexing();
    return m_indexing;
}

// The recent terms under "Recent" and the clear-all button.
QWidget *ChatSearchPanel::buildRecentPage()
{
    m_recentPage = new QWidget;
    m_recentPage->setObjectName(QStringLiteral("chatSearchRecent"));
    auto *recentColumn = new QVBoxLayout(m_recentPage);
    recentColumn->setContentsMargins(ChatStyle::Search::kRecentMargins);
    recentColumn->setSpacing(ChatStyle::Search::kRecentSpacing);
    auto *recentHead = new QHBoxLayout;
    recentHead->addWidget(AppLabel::key(QStringLiteral("chat.searchRecent"), ChatStyle::Search::kNote));
    recentHead->addStretch(1);
    m_clearAll = new AppIconButton(QStringLiteral("delete_outline"), ChatStyle::Search::kClearIcon, ChatStyle::Search::kClearButton,
                                   m_recentPage);
    m_clearAll->setObjectName(QStringLiteral("chatSearchClearRecent"));
    m_clearAll->setToolTipKey(QStringLiteral("chat.searchClearRecent"));
    recentHead->addWidget(m_clearAll);
    recentColumn->addLayout(recentHead);
    m_recentRows = new QVBoxLayout;
    m_recentRows->setSpacing(0);
    recentColumn->addLayout(m_recentRows);
    recentColumn->addStretch(1);
    return m_recentPage;
}

// The hits' count over their list.
QWidget *ChatSearchPanel::buildResultsPage()
{
    m_resultsPage = new QWidget;
    auto *resultsColumn = new QVBoxLayout(m_resultsPage);
    resultsColumn->setContentsMargins(ChatStyle::Search::kResultsMargins);
    resultsColumn->setSpacing(0);
    m_count = AppLabel::plain(QString(), ChatStyle::Search::kNote, m_resultsPage);
    m_count->setObjectName(QStringLiteral("chatSearchCount"));
    m_count->setContentsMargins(ChatStyle::Search::kCountMargins);
    resultsColumn->addWidget(m_count);
    m_results = new QListView(m_resultsPage);
    m_results->setObjectName(QStringLiteral("chatSearchResults"));
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setMouseTracking(true);
    m_results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_results->setResizeMode(QListView::Adjust); // row heights follow the width
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setSelectionMode(QAbstractItemView::NoSelection);
    // The list never takes the focus, so the user can go on typing after a click on it.
    m_results->setFocusPolicy(Qt::NoFocus);
    m_results->setAutoFillBackground(false);
    m_results->viewport()->setAutoFillBackground(false);
    m_results->viewport()->setCursor(Qt::PointingHandCursor);
    m_model = new ChatSearchResultsModel(this);
    auto *avatars = new ListAvatarPainter(m_results->viewport());
    // Repaints the visible rows when the avatar painter reports an update.
    connect(avatars, &ListAvatarPainter::updated, m_results->viewport(), qOverload<>(&QWidget::update));
    m_results->setModel(m_model);
    m_results->setItemDelegate(new ChatSearchResultsDelegate(m_model, avatars, m_results));
    resultsColumn->addWidget(m_results, 1);
    return m_resultsPage;
}

// Typing searches after a pause, Enter at once; a hit opens its message.
void ChatSearchPanel::wire()
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // The text is read when the timer fires, not when it was started, so the search uses the
    // latest input.
    connect(&m_debounce, &QTimer::timeout, this, [this] { search(m_field->text().trimmed()); });
    connect(m_field, &QLineEdit::textChanged, this, &ChatSearchPanel::scheduleSearch);
    connect(m_field, &QLineEdit::returnPressed, this, &ChatSearchPanel::submit);
    connect(m_clearAll, &QAbstractButton::clicked, this, &ChatSearchPanel::clearRecent);
    // Header rows share the list with the hits but carry nothing to open, so clicks on them are
    // ignored.
    connect(m_results, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->rowCount() && !m_model->rowAt(index.row()).header)
            openHit(m_model->rowAt(index.row()).hit);
    });
    // The placeholder is set here and not in buildHeader(), so that it is renewed together with
    // the rest of the look. Hits already shown are handed to the model again so that its rows are
    // rebuilt too.
    followLook(this, [this] {
        m_field->setPlaceholderText(
            m_scope ? AppStrings::f(QStringLiteral("chat.searchScoped"), {{QStringLiteral("name"), m_scope->title}})
                    : AppStrings::s(QStringLiteral("chat.search")));
        if (m_searched)
            m_model->setHits(m_hits, m_lastQuery);
        render();
    });
}

// Derives the page from the state instead of storing it. Before the first answer a non-empty field
// gives Results, with an empty list. While a later search runs the previous hits stay visible, and
// NoResults waits until the search has ended.
ChatSearchPanel::View ChatSearchPanel::view() const
{
    if (m_field->text().trimmed().isEmpty() && !m_searched && !m_searching)
        return m_recent.isEmpty() ? View::RecentEmpty : View::Recent;
    if (m_searched && m_hits.isEmpty() && !m_searching)
        return View::NoResults;
    return View::Results;
}

// Each keystroke restarts the pause. A field that is empty or holds just spaces resets the search
// state at once and brings the recent terms back. A search still under way needs no cancelling,
// because its query no longer matches the field when it returns.
void ChatSearchPanel::scheduleSearch(const QString &text)
{
    m_debounce.stop();
    if (text.trimmed().isEmpty()) {
        m_hits.clear();
        m_model->setHits({}, QString());
        m_searching = false;
        m_searched = false;
        m_lastQuery.clear();
        render();
        return;
    }
    m_debounce.start();
}

// Enter stores the term before the outcome is known. Searches started by the typing pause are not
// stored unless one of their hits is opened.
void ChatSearchPanel::submit()
{
    m_debounce.stop();
    const QString q = m_field->text().trimmed();
    if (q.isEmpty())
        return;
    rememberSearch(q);
    search(q);
}

// The query is taken by value because the coroutine outlives the call that started it. A returned
// error and an exception both leave `hits` empty, which shows as NoResults. After the wait the
// panel may be gone, so `self` is tested before any member is touched.
QCoro::Task<void> ChatSearchPanel::search(QString query)
{
    QPointer<ChatSearchPanel> self = this;
    if (!m_port || query.isEmpty())
        co_return;
    m_searching = true;
    render();
    std::optional<QString> peerId;
    std::optional<int> chatType;
    // Without a scope both filters stay unset. With one, the search is limited to its dataId, with
    // chat type 2 for a group and 0 for any other kind.
    if (m_scope) {
        peerId = m_scope->dataId;
        chatType = m_scope->alarmType == AlarmType::Group ? 2 : 0;
    }
    QList<ChatSearchHit> hits;
    try {
        auto task = m_port->searchMessages(query, peerId, chatType);
        const DbResult<QList<ChatSearchHit>> result = co_await task;
        if (result.ok())
            hits = result.value();
    } catch (const std::exception &) {
        // A failed search shows as one without results.
    }
    if (!self)
        co_return;
    // The field moved on: a newer search is on its way (or the field was
    // cleared), so this result is never shown over it.
    if (m_field->text().trimmed() != query)
        co_return;
    // The cut comes before the count is taken, so the number shown over the list never exceeds
    // kMaxHits.
    if (hits.size() > kMaxHits)
        hits.resize(kMaxHits);
    m_hits = std::move(hits);
    m_lastQuery = query;
    // Cleared for an accepted answer alone. A dropped one leaves the flag to the newer search, or
    // to scheduleSearch() if the field was emptied.
    m_searching = false;
    m_searched = true;
    m_model->setHits(m_hits, m_lastQuery);
    render();
}

void ChatSearchPanel::rememberSearch(const QString &term)
{
    if (!m_port || term.trimmed().isEmpty())
        return;
    // remember() returns the updated list, which replaces m_recent, so the rows built next match
    // what was stored.
    m_recent = RecentSearches(m_port->preferences()).remember(term);
    rebuildRecent();
    render();
}

void ChatSearchPanel::removeRecent(const QString &term)
{
    if (!m_port)
        return;
    m_recent = RecentSearches(m_port->preferences()).remove(term);
    rebuildRecent();
    render();
}

void ChatSearchPanel::clearRecent()
{
    if (!m_port)
        return;
    RecentSearches(m_port->preferences()).clear();
    // The stored list and the copy in memory are cleared separately, since no new list is taken
    // from clear() here.
    m_recent.clear();
    rebuildRecent();
    render();
}

void ChatSearchPanel::pickRecent(const QString &term)
{
    // Changing the text starts the typing pause through textChanged, so the timer has to be
    // stopped after this line; otherwise the same query would run a second time.
    m_field->setText(term);
    m_field->setCursorPosition(int(term.size()));
    m_debounce.stop();
    rememberSearch(term);
    // `term` may belong to the clicked row, which rememberSearch() has just replaced. It is still
    // valid here because rebuildRecent() defers the deletion of the old rows.
    search(term.trimmed());
}

// Opening a hit is what stores a query that was merely typed. The conversation built from the hit
// is the fallback; one from the port with the same alarmType and dataId takes its place, and both
// must match.
void ChatSearchPanel::openHit(const ChatSearchHit &hit)
{
    rememberSearch(m_lastQuery);
    Conversation conversation = hit.toConversation();
    if (m_port) {
        for (const Conversation &c : m_port->conversations()) {
            if (c.alarmType == hit.alarmType && c.dataId == hit.dataId) {
                conversation = c;
                break;
            }
        }
    }
    emit located(conversation, hit.message.fingerprint);
}

// Replaces all rows instead of patching them. The layout items are deleted at once but the widgets
// later, because this can run inside a click handler of one of those rows.
void ChatSearchPanel::rebuildRecent()
{
    while (QLayoutItem *item = m_recentRows->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString &term : std::as_const(m_recent)) {
        auto *row = new RecentRow(term, m_recentPage);
        // Queued, so the rows are rebuilt after the click on the close mark has been fully
        // handled. The term is captured by value because m_recent will have changed by then.
        row->onRemove = [this, term] { QMetaObject::invokeMethod(this, [this, term] { removeRecent(term); }, Qt::QueuedConnection); };
        connect(row, &QAbstractButton::clicked, this, [this, term] { pickRecent(term); });
        m_recentRows->addWidget(row);
    }
}

void ChatSearchPanel::paintEvent(QPaintEvent *)
{
    // The dialog card's bottom corners are rounded; the title bar covers the
    // top ones.
    const qreal radius = ChatStyle::Search::kCardRadius;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(AppTheme::pageGray()));
    // The rectangle starts one radius above the widget, so its upper round corners are clipped
    // away and the top edge meets the title bar straight.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, -radius, 0, 0), radius, radius);
}

// Serves both as the first check and as the timer's handler. As long as the port reports a
// percentage the note is shown and refreshed every 500 ms; once there is none the note is hidden
// and the poll ends.
void ChatSearchPanel::showIndexing()
{
    const std::optional<int> percent = m_port ? m_port->searchIndexPercent() : std::nullopt;
    m_indexing->setVisible(percent.has_value());
    if (!percent) {
        m_indexingPoll.stop();
        return;
    }
    const QString n = QString::number(*percent);
    m_indexing->setTextSource(
        [n] { return AppStrings::f(QStringLiteral("chat.searchIndexing"), {{QStringLiteral("percent"), n}}); });
    if (!m_indexingPoll.isActive())
        m_indexingPoll.start();
}

// Safe to repeat, as it reads the state and changes nothing but widgets. It must follow every
// change of m_hits, m_searching, m_searched or m_recent, otherwise the visible page no longer fits
// them.
void ChatSearchPanel::render()
{
    // The cast holds because buildHeader() stores the field made by queryField().
    static_cast<AppSearchField *>(m_field)->setBusy(m_searching);
    const qint64 n = m_hits.size();
    m_count->setTextSource([n] { return AppStrings::count(QStringLiteral("chat.searchFound"), n); });
    switch (view()) {
    case View::RecentEmpty:
        m_stack->setCurrentWidget(m_recentEmpty);
        break;
    case View::Recent:
        m_stack->setCurrentWidget(m_recentPage);
        break;
    case View::NoResults:
        m_stack->setCurrentWidget(m_noResults);
        break;
    case View::Results:
        m_stack->setCurrentWidget(m_resultsPage);
        break;
    }
}
