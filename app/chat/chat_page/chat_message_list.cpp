/*
 * Shows messages as a column of widgets and updates it by difference. setMessages() reuses the row
 * of each fingerprint it already has, makes rows for new ones and drops the rest, then placeRows()
 * brings the layout in line. m_messages and m_rows describe the same set, one in order and one by
 * key, and are rebuilt together. Rows watch their bubble for a long press, and the list passes
 * signals on with the message concerned. Jumps wait for the event loop, so that they measure a
 * settled layout.
 */
#include "app/chat/chat_page/chat_message_list.h"

#include "app/chat/bubbles/message_bubble.h"
#include "app/chat/chat_page/chat_page_style.h"
#include "app/chat/chat_page/chat_time_separator.h"
#include "app/ui/app_label.h"
#include "app/ui/theme_look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The centred pill of a time separator.
class TimeCapsule : public QWidget
{
public:
    explicit TimeCapsule(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chat-time-capsule"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(ChatStyle::Page::kCapsuleMargins);
        row->addStretch(1);
        m_label = AppLabel::plain(QString(), ChatStyle::Page::kCapsuleText, this);
        m_label->setContentsMargins(ChatStyle::Page::kCapsulePadding);
        row->addWidget(m_label);
        row->addStretch(1);
        ThemeLook::follow(this, [this] { update(); });
    }
    // The source callback keeps its own copy of the text, since the reference may not outlive this
    // call.
    void setText(const QString &text) { m_label->setTextSource([text] { return text; }); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(AppTheme::sysTipBg()));
        // The pill follows the label's geometry, not the widget's, which spans the row; the
        // stretches on both sides keep the label centred.
        p.drawRoundedRect(QRectF(m_label->geometry()), 8, 8);
    }

private:
    AppLabel *m_label;
};

} // namespace

// --- ChatMessageRow ----------------------------------------------------------------------

ChatMessageRow::ChatMessageRow(const ChatMessage &message, const QString &myUid, const std::optional<QString> &token,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-row-") + message.fingerprint);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_capsule = new TimeCapsule(this);
    m_capsule->hide();
    column->addWidget(m_capsule);
    m_bubble = new MessageBubble(message, myUid, token, this);
    // Lets the row see the bubble's mouse events before the bubble does, without taking them away.
    m_bubble->installEventFilter(this);
    column->addWidget(m_bubble);
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(kLongPressMs);
    // The timer fires if nothing stopped it for the whole interval; the press point was stored
    // when it started.
    connect(m_pressTimer, &QTimer::timeout, this, [this] { emit longPressed(m_pressAt); });
    ThemeLook::follow(this, [this] { update(); });
}

const ChatMessage &ChatMessageRow::message() const
{
    return m_bubble->message();
}

void ChatMessageRow::setMessage(const ChatMessage &message)
{
    if (!(m_bubble->message() == message))
        m_bubble->setMessage(message);
}

void ChatMessageRow::setSeparator(const QString &text)
{
    // isHidden() tells whether this widget itself was hidden, whereas isVisible() would also be
    // false while a parent is not shown yet and would defeat the shortcut. The test covers the
    // first call with an empty text, when the capsule is already hidden.
    if (text == m_separator && m_capsule->isHidden() == text.isEmpty())
        return;
    m_separator = text;
    static_cast<TimeCapsule *>(m_capsule)->setText(text);
    m_capsule->setVisible(!text.isEmpty());
}

void ChatMessageRow::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void ChatMessageRow::paintEvent(QPaintEvent *)
{
    if (!m_highlighted)
        return;
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::warnBannerBg()));
}

bool ChatMessageRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bubble) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Starting a timer that already runs restarts it, so a second press counts its
                // full time from its own point.
                m_pressAt = mouse->globalPosition().toPoint();
                m_pressTimer->start();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Tolerates a slight tremor of the hand: the distance is the sum of both axes, so a
            // move of 5 across and 3 down keeps the press alive, while 5 and 4 makes 9 and ends
            // it.
            if ((mouse->globalPosition().toPoint() - m_pressAt).manhattanLength() > 8)
                m_pressTimer->stop();
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            m_pressTimer->stop();
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the bubble still handles the event as a normal click.
    return QWidget::eventFilter(watched, event);
}

// --- ChatMessageList ---------------------------------------------------------------------

ChatMessageList::ChatMessageList(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("chat-message-list"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget(this);
    m_content->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(ChatStyle::Page::kListMargins);
    m_layout->setSpacing(0);
    // This stretch stays at layout index 0 and takes up spare height, which pushes a short
    // conversation to the bottom. placeRows() counts on it.
    m_layout->addStretch(1);
    setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turned it on
    // A list at its newest lines keeps them in view whenever its range
    // changes: less room (the composer giving way to the read-only bar and
    // the error line) or rows that settle their height after a jump. Scrolling
    // away from the end lets go.
    QScrollBar *bar = verticalScrollBar();
    // Recorded at each move of the scroll bar: with a maximum of 100, a value of 100 is at the end
    // and 99 is not.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { m_atEnd = value >= bar->maximum(); });
    // A growing range does not move the value, so m_atEnd still tells where the view stood before
    // the growth.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_atEnd)
            bar->setValue(maximum);
    });
}

ChatMessageRow *ChatMessageList::rowAt(int index) const
{
    // Gives null for an index outside the list, so callers must test the result.
    if (index < 0 || index >= m_messages.size())
        return nullptr;
    return rowFor(m_messages[index].fingerprint);
}

ChatMessageRow *ChatMessageList::makeRow(const ChatMessage &message, const QString &myUid,
                                         const std::optional<QString> &token)
{
    auto *row = new ChatMessageRow(message, myUid, token, m_content);
    const QString fp = message.fingerprint;
    MessageBubble *bubble = row->bubble();
    // Reads the message when a signal arrives, not when it is connected: a kept row may hold a
    // newer message by then, for instance after a send changed its state. The plain row pointer is
    // enough because the row owns the bubble that sends.
    const auto current = [row] { return row->message(); };
    connect(bubble, &MessageBubble::avatarTapped, this, [this, current] { emit avatarTapped(current()); });
    connect(bubble, &MessageBubble::avatarSecondaryTapped, this,
            [this, current](QPoint at) { emit avatarSecondaryTapped(current(), at); });
    connect(bubble, &MessageBubble::menuRequested, this,
            [this, current](QPoint at) { emit menuRequested(current(), at); });
    // A long press and the bubble's own menu request end in the same signal, so the receiver need
    // not tell them apart.
    connect(row, &ChatMessageRow::longPressed, this, [this, current](QPoint at) { emit menuRequested(current(), at); });
    connect(bubble, &MessageBubble::openImage, this, &ChatMessageList::openImage);
    connect(bubble, &MessageBubble::openAlbumImage, this, &ChatMessageList::openAlbumImage);
    connect(bubble, &MessageBubble::retryRequested, this, [this, current] { emit retryRequested(current()); });
    connect(bubble, &MessageBubble::quoteTapped, this, [this, current] { emit quoteTapped(current()); });
    connect(bubble, &MessageBubble::openVideo, this, &ChatMessageList::openVideo);
    return row;
}

void ChatMessageList::setMessages(const QList<ChatMessage> &incoming, const QString &myUid,
                                  const std::optional<QString> &token, const QDateTime &now)
{
    const QList<ChatMessage> messages = incoming; // `incoming` may be m_messages itself
    QHash<QString, ChatMessageRow *> kept;
    QList<ChatMessageRow *> order;
    QSet<ChatMessageRow *> made;
    m_messages.clear();
    for (const ChatMessage &message : messages) {
        // The first of several equal fingerprints is kept and the others are left out of
        // m_messages too. For a, b, a this gives two rows and two messages, so index i means the
        // same in both lists.
        if (kept.contains(message.fingerprint))
            continue; // one row per fingerprint
        // take() removes the reused row from m_rows, so whatever is left there after the loop has
        // no message any more.
        ChatMessageRow *row = m_rows.take(message.fingerprint);
        if (row) {
            row->setMessage(message);
        } else {
            row = makeRow(message, myUid, token);
            made.insert(row);
        }
        kept.insert(message.fingerprint, row);
        order.append(row);
        m_messages.append(message);
    }
    for (ChatMessageRow *gone : std::as_const(m_rows)) {
        m_layout->removeWidget(gone);
        gone->hide();
        // Deletion waits for the event loop, because this call may have begun in a signal of that
        // very row; hiding it keeps it off the screen meanwhile.
        gone->deleteLater();
    }
    m_rows = kept;
    placeRows(order, made);
    // Kept rows are visited as well: a message inserted before one of them can change whether it
    // needs a separator, and `now` may have moved on.
    for (int i = 0; i < order.size(); ++i) {
        ChatMessageRow *row = order[i];
        row->setSeparator(ChatTimeSeparator::showBefore(m_messages, i)
                              ? ChatTimeSeparator::text(m_messages[i].time, now)
                              : QString());
        row->setHighlighted(m_highlight && *m_highlight == m_messages[i].fingerprint);
    }
    // A child created under a visible parent stays hidden until it is shown. Doing that last means
    // new rows appear in their place with separator and tint set.
    for (ChatMessageRow *row : std::as_const(made))
        row->show();
}

// The layout holds the stretch, then the rows in message order. Rows that
// stay keep their places and new ones go in between (a message at the end,
// older ones at the top): the work follows what changed, not the length of
// the list. Rows that changed their order are laid again.
void ChatMessageList::placeRows(const QList<ChatMessageRow *> &order, const QSet<ChatMessageRow *> &made)
{
    QList<QWidget *> laid;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            laid.append(w);
    // What the layout should hold if the kept rows did not move. For a, b laid and x, a, b wanted
    // with x new, this gives a, b, which matches, so x alone is inserted.
    QList<QWidget *> staying;
    for (ChatMessageRow *row : order)
        if (!made.contains(row))
            staying.append(row);
    if (laid != staying) {
        // Another order: every row again, after the stretch.
        while (QLayoutItem *item = m_layout->takeAt(0))
            delete item; // the item only: the rows stay
        m_layout->addStretch(1);
        for (ChatMessageRow *row : order)
            m_layout->addWidget(row);
        return;
    }
    // Going upwards, all rows before i are already in place, so 1 + i is exact. For x, a, b, c
    // with x and c new, they go to 1 and 4.
    for (int i = 0; i < order.size(); ++i)
        if (made.contains(order[i]))
            m_layout->insertWidget(1 + i, order[i]); // after the stretch
}

void ChatMessageList::setHighlight(const std::optional<QString> &fingerprint)
{
    // Remembered besides being applied, so that setMessages() can tint rows made later.
    m_highlight = fingerprint;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setHighlighted(fingerprint && *fingerprint == it.key());
}

void ChatMessageList::jumpBottom()
{
    QPointer<ChatMessageList> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (!guard)
            return;
        // Brings the content to its layout's size first; otherwise the maximum read next could
        // still be that of the old content.
        guard->widget()->adjustSize();
        guard->verticalScrollBar()->setValue(guard->verticalScrollBar()->maximum());
    });
}

void ChatMessageList::scrollToRow(const QString &fingerprint)
{
    QPointer<ChatMessageList> guard(this);
    QTimer::singleShot(0, this, [guard, fingerprint] {
        if (!guard)
            return;
        // Looked up when the timer fires, as the list may have been replaced since the call.
        ChatMessageRow *row = guard->rowFor(fingerprint);
        if (!row)
            return;
        guard->widget()->adjustSize();
        const int view = guard->viewport()->height();
        // Puts 35 % of the free height above the row. With a view of 600, a row of 100 and y =
        // 1000 the space is 175 and the target 825. Near either end of the list the clamp below
        // wins, and the row then sits higher or lower than that.
        const int target = row->y() - int(0.35 * (view - row->height()));
        QScrollBar *bar = guard->verticalScrollBar();
        bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
    });
}
