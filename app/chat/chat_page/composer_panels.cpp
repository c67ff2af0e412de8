/*
 * Keeps the member panel and the emoji panel in step with the composer's text, keys and pointer
 * presses. The handlers change a few state fields (which panel is open, query, highlight, members)
 * and then call refresh(), which builds the missing widgets, fills, shows and places them, and
 * emits changed(). Members arrive later through a coroutine that drops its answer when the panel
 * has moved on. A choice in the member panel is only reported by memberPicked(); the text changes
 * when insertMention() is called.
 */
#include "app/chat/chat_page/composer_panels.h"

#include "app/chat/chat_page/composer_widgets.h"
#include "app/chat/emoji_panel.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/lists/at_mention.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/session_services.h"
#include "app/media/emoji_text.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_popup.h"

#include <QApplication>
#include <QKeyEvent>

// The anchor is the QObject parent, so this object goes away with the composer. The host is the
// anchor's parent at this moment; a later change of parent needs setHost().
ComposerPanels::ComposerPanels(SessionServices &session, ComposerTextEdit &field, QWidget &anchor,
                               AppIconButton *emojiButton)
    : QObject(&anchor), m_session(&session), m_field(field), m_anchor(anchor), m_emojiButton(emojiButton),
      m_host(anchor.parentWidget())
{
}

ComposerPanels::~ComposerPanels() = default;

QWidget *ComposerPanels::host() const
{
    // The host is held by a QPointer: once it is destroyed, the anchor's current parent takes
    // over.
    return m_host ? m_host.data() : m_anchor.parentWidget();
}

// --- mentions ------------------------------------------------------------------------

QList<AtMemberRow> ComposerPanels::filteredMembers() const
{
    return ComposerMentions::filter(m_members, m_mentionQuery, AppStrings::s(QStringLiteral("at.all")));
}

void ComposerPanels::syncMentions()
{
    const auto mention = AtMentionQuery::from(m_field.toPlainText(), m_field.caret());
    if (!mention) {
        if (m_mentionOpen)
            closeMentions();
        return;
    }
    if (m_mentionOpen) {
        // A caret move that leaves the query as it was must not reset the highlight. A new query
        // starts again at row 0, because the old row number may point to another member or past
        // the end.
        if (mention->query != m_mentionQuery) {
            m_mentionQuery = mention->query;
            m_mentionHighlight = 0;
            refresh();
        }
        return;
    }
    openMentions(mention->query);
}

void ComposerPanels::openMentions(const QString &query)
{
    m_mentionOpen = true;
    // Set directly rather than through closeEmoji(), so the one refresh() below hides the emoji
    // panel and shows this one, and the focus is not moved.
    m_emojiOpen = false;
    m_mentionQuery = query;
    m_mentionHighlight = 0;
    // No value means "loading": until loadMembers() fills it, only the everyone row can appear,
    // with the spinner.
    m_members.reset();
    // Numbers this opening. If the panel is closed and opened again during a load, the first
    // answer carries 1 while the field holds 2, and loadMembers() drops it although a panel is
    // open.
    const int generation = ++m_generation;
    refresh();
    loadMembers(generation);
}

QCoro::Task<void> ComposerPanels::loadMembers(int generation)
{
    // The composer can be destroyed while the load is awaited, so members may be touched
    // afterwards only once this guard has been tested.
    QPointer<ComposerPanels> guard(this);
    if (!m_session)
        co_return;
    const QString gid = m_gid;
    auto load = m_session->roster().loadGroupMembers(gid);
    const QList<GroupMemberInfo> members = co_await load;
    // The guard comes first because the other tests read members. An answer counts only for the
    // same opening and the same group, with the panel still open.
    if (!guard || !m_mentionOpen || generation != m_generation || gid != m_gid)
        co_return;
    // The session is tested again, since it too may have gone during the wait. Without a user the
    // uid is empty and is compared like any other.
    const QString me = m_session && m_session->user() ? m_session->user()->userUid : QString();
    QList<GroupMemberInfo> others;
    for (const GroupMemberInfo &member : members)
        if (member.userUid != me)
            others.append(member);
    m_members = others;
    refresh();
}

void ComposerPanels::closeMentions()
{
    m_mentionOpen = false;
    m_mentionQuery.clear();
    m_mentionHighlight = 0;
    refresh();
}

void ComposerPanels::insertMention(const AtMemberRow &member)
{
    // The same string goes into the text and into the block; collectAtUids() later searches for
    // exactly this text, blank included.
    const QString inserted = QLatin1Char('@') + member.name + QLatin1Char(' ');
    // The "@" is looked up afresh from the text and caret of this moment, so the typed query is
    // replaced as it stands now. Without one, for instance when the caret has moved away, the
    // mention is inserted at the caret.
    const auto mention = AtMentionQuery::from(m_field.toPlainText(), m_field.caret());
    if (mention)
        m_field.replaceBeforeCaret(mention->atIndex, inserted);
    else
        m_field.insertPlainText(inserted);
    m_atBlocks.append({member.uid, inserted});
    closeMentions();
}

void ComposerPanels::reset()
{
    m_atBlocks.clear();
    closeEmoji();
    closeMentions();
}

bool ComposerPanels::onKey(QKeyEvent *event)
{
    if (m_mentionOpen) {
        // Filtered with the same state as the panel's rows, so the row number that comes back fits
        // this list.
        const QList<AtMemberRow> rows = filteredMembers();
        const auto result = ComposerMentions::onKey(event->key(), int(rows.size()), m_mentionHighlight);
        if (result.close)
            closeMentions();
        if (result.highlight) {
            m_mentionHighlight = *result.highlight;
            refresh();
        }
        // `insertRow` is set only when there are rows and is clamped to them, so the index is in
        // range.
        if (result.insertRow)
            emit memberPicked(rows[*result.insertRow]);
        if (result.handled)
            return true;
    }
    if (m_emojiOpen && event->key() == Qt::Key_Escape) {
        closeEmoji();
        return true;
    }
    // Tab goes from the field into the open emoji panel.
    if (m_emojiOpen && m_emojiPanel && event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        m_emojiPanel->focusCell(0);
        return true;
    }
    return false;
}

// --- emoji ---------------------------------------------------------------------------

void ComposerPanels::toggleEmoji()
{
    if (m_emojiOpen) {
        closeEmoji();
        m_field.setFocus();
        return;
    }
    m_emojiOpen = true;
    // Clears the mention state here instead of calling closeMentions(), so that changed() is
    // emitted once, with both flags settled.
    if (m_mentionOpen) {
        m_mentionOpen = false;
        m_mentionQuery.clear();
        m_mentionHighlight = 0;
    }
    refresh();
}

void ComposerPanels::closeEmoji()
{
    if (!m_emojiOpen)
        return;
    // The keyboard was in the panel: it goes back to the field.
    const bool hadFocus = emojiHasFocus();
    // The focus had to be read before this point: refresh() hides the surface, and a hidden widget
    // loses the keyboard focus.
    m_emojiOpen = false;
    refresh();
    if (hadFocus)
        m_field.setFocus();
}

bool ComposerPanels::emojiHasFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    return m_emojiSurface && focus && m_emojiSurface->isAncestorOf(focus);
}

void ComposerPanels::insertEmoji(const QString &code)
{
    // Shown as the emoji; the composer's text gives the code back. Picked
    // from the keyboard, the focus stays in the panel for the next one.
    m_field.textCursor().insertText(EmojiText::emojiFor(code).value_or(code));
    if (!emojiHasFocus())
        m_field.setFocus();
}

void ComposerPanels::pointerPressed(QPoint globalPosition)
{
    if (!m_emojiOpen)
        return;
    const auto inside = [&globalPosition](QWidget *w) {
        return w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(globalPosition);
    };
    // The button counts as inside. Otherwise the press would close the panel and the click that
    // follows would toggle it open again.
    if (inside(m_emojiSurface) || inside(m_emojiButton))
        return;
    closeEmoji();
}

// --- the surfaces --------------------------------------------------------------------

void ComposerPanels::setHost(QWidget *host)
{
    // The surfaces are children of the old host, so they are deleted and rebuilt on the new one.
    // Their QPointers clear themselves; the plain panel pointers have to be cleared by hand.
    m_host = host;
    delete m_mentionSurface.data();
    delete m_emojiSurface.data();
    m_mentionPanel = nullptr;
    m_emojiPanel = nullptr;
    refresh();
}

// Turns the state into widgets. Each surface is built the first time its panel opens and is
// afterwards only shown or hidden.
void ComposerPanels::refresh()
{
    if (m_emojiButton)
        m_emojiButton->setActive(m_emojiOpen);
    QWidget *where = host();
    if (where && m_mentionOpen && !m_mentionSurface) {
        m_mentionPanel = new AtMemberPanel;
        m_mentionPanel->onPick = [this](int index) {
            const QList<AtMemberRow> rows = filteredMembers();
            if (index >= 0 && index < rows.size())
                emit memberPicked(rows[index]);
        };
        m_mentionPanel->onHover = [this](int index) {
            // Hovering the row that is already highlighted ends here, so changed() is not emitted
            // without a change.
            if (index != m_mentionHighlight) {
                m_mentionHighlight = index;
                refresh();
            }
        };
        m_mentionSurface = new AppPopupSurface(m_mentionPanel, AtMemberPanel::kWidth, AtMemberPanel::kMaxHeight, where);
    }
    if (where && m_emojiOpen && !m_emojiSurface) {
        m_emojiPanel = new EmojiPanel;
        m_emojiPanel->setOnPicked([this](const QString &code) { insertEmoji(code); });
        m_emojiPanel->setOnEscape([this] { closeEmoji(); });
        m_emojiSurface = new AppPopupSurface(m_emojiPanel, EmojiPanel::kPopupWidth, 0, where);
        m_emojiSurface->setObjectName(QStringLiteral("composer-emoji-surface"));
    }
    // Filled before it is shown and placed, because place() measures the panel's content.
    if (m_mentionPanel && m_mentionSurface && m_mentionOpen) {
        const QString token = m_session && m_session->user() ? m_session->user()->token : QString();
        m_mentionPanel->show(filteredMembers(), m_mentionQuery, m_mentionHighlight, !m_members.has_value(), token);
    }
    if (m_mentionSurface)
        m_mentionSurface->setVisible(m_mentionOpen);
    if (m_emojiSurface)
        m_emojiSurface->setVisible(m_emojiOpen);
    // Comes after the visibility changes, since place() skips hidden surfaces.
    place();
    emit changed();
}

void ComposerPanels::place()
{
    QWidget *where = host();
    if (!where)
        return;
    // The shadow margins are part of the surface's size and are taken out again, so the visible
    // card sits 12 pixels in and 8 above the anchor. With the anchor at y 600, a height of 300 and
    // a bottom shadow of 20, y is 600 - 8 - 300 + 20 = 312 and the card ends at 592.
    const QPoint top = m_anchor.mapTo(where, QPoint(0, 0));
    const auto put = [&](AppPopupSurface *surface) {
        if (!surface || !surface->isVisible())
            return;
        surface->adjustSize();
        const QMargins shadow = surface->contentsMargins();
        const QSize size = surface->sizeHint();
        const int x = top.x() + 12 - shadow.left();
        const int y = top.y() - 8 - size.height() + shadow.bottom();
        // A panel taller than the room above starts at the host's top edge and reaches down over
        // the composer instead of losing its first rows.
        surface->setGeometry(x, std::max(0, y), size.width(), size.height());
        surface->raise();
    };
    put(m_mentionSurface);
    put(m_emojiSurface);
}
