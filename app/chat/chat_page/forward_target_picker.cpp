/*
 * Builds the list of conversations, friends and groups to forward to, and runs the dialog around
 * it as a coroutine that ends with the chosen conversation or nothing. Each edit of the search
 * text rebuilds the rows from the session's data, so m_items and the row widgets always change
 * together and a row's index is its place in m_items. A tap travels as that index: the row emits
 * picked, the dialog finishes with the number, and the waiting coroutine looks it up in a copy of
 * the items taken at the tap.
 */
#include "app/chat/chat_page/forward_target_picker.h"

#include "app/chat/chat_page/chat_dialog.h"
#include "app/chat/chat_page/chat_page_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"
#include "app/im/session/roster_service.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// The search field: dense, outlined with radius 8, a search icon in front.
AppSearchLook forwardSearchLook()
{
    // The colours are named as members of AppTheme rather than given as values, so the look is not
    // tied to the colours of one theme.
    AppSearchLook look;
    look.border = &AppTheme::inputBorder;
    look.focusBorder = &AppTheme::textSecondary;
    return look;
}

// One dense row: avatar, title, "Groups" / "Friends"; the row hover under
// the pointer.
AppTapArea *forwardRow(const Conversation &conversation, const QString &title, const QString &token, QWidget *parent)
{
    AppTapArea::Style style;
    style.hoverFill = &AppTheme::listRowHover;
    style.radius = ChatStyle::Page::kForwardRowRadius;
    auto *button = new AppTapArea(style, parent);
    button->setFixedHeight(ChatStyle::Page::kForwardRowHeight);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(ChatStyle::Page::kForwardRowPadding);
    row->setSpacing(ChatStyle::Page::kForwardRowSpacing);
    // One flag decides three things below: the kind of avatar, whether the avatar gets a group id,
    // and which of the two captions is shown. Whatever is not a group is captioned as a friend.
    const bool group = conversation.alarmType == AlarmType::Group;
    UserAvatarInfo info;
    info.id = conversation.dataId;
    info.name = title;
    info.size = ChatStyle::Page::kForwardAvatar;
    info.isGroup = group;
    info.groupId = group ? conversation.dataId : QString();
    info.authToken = token;
    auto *avatar = new UserAvatar(info, button);
    // The avatar and both labels lie on top of the button and let the mouse through. Without this
    // they would be the widgets under the pointer instead of the row's button.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ChatStyle::Page::kForwardTextSpacing);
    auto *name = AppLabel::plain(title, ChatStyle::Page::kForwardName, button);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *kind = AppLabel::key(group ? QStringLiteral("fwd.groups") : QStringLiteral("fwd.friends"),
                               ChatStyle::Page::kForwardNote, button);
    kind->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    texts->addWidget(kind);
    row->addLayout(texts, 1);
    return button;
}

// The switch has no default, so a compiler can warn when a section is added without a header text.
// The empty string is reached only for a value outside the three cases.
QString sectionKey(ForwardTargetSection section)
{
    switch (section) {
    case ForwardTargetSection::recent:
        return QStringLiteral("fwd.recent");
    case ForwardTargetSection::friend_:
        return QStringLiteral("fwd.friends");
    case ForwardTargetSection::group:
        return QStringLiteral("fwd.groups");
    }
    return {};
}

} // namespace

ForwardTargetList::ForwardTargetList(SessionServices &session, Conversation current, QWidget *parent)
    : QWidget(parent), m_session(&session), m_current(std::move(current))
{
    setObjectName(QStringLiteral("fwd-list"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ChatStyle::Page::kForwardMargins);
    column->setSpacing(ChatStyle::Page::kForwardSpacing);
    m_search = new AppSearchField(forwardSearchLook(), this);
    m_search->setObjectName(QStringLiteral("fwd-search"));
    m_search->setPlaceholderText(AppStrings::s(QStringLiteral("fwd.search")));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(ChatStyle::Page::kForwardSearchHeight);
    column->addWidget(m_search);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the host both leave their background unfilled, so the surface behind the
    // list shows through.
    scroll->viewport()->setAutoFillBackground(false);
    m_listHost = new QWidget(scroll);
    m_listHost->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(m_listHost);
    m_listHost->setAutoFillBackground(false); // setWidget turned it on
    column->addWidget(scroll, 1);
    // Connected before the first rebuild, which fills the list for the still empty search text.
    // From then on a change made by typing, the clear button or code refreshes it.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    rebuild();
}

// Looks the row up by the object name that rebuild gives it; null when no row has that index.
QWidget *ForwardTargetList::row(int index) const
{
    return m_listHost->findChild<QWidget *>(QStringLiteral("fwd-row-%1").arg(index));
}

void ForwardTargetList::rebuild()
{
    // takeAt only unlinks an entry from the layout. The widget remains a child of m_listHost and
    // needs its own deletion, while the layout item belongs to the caller and is deleted here.
    // Stretches have no widget, hence the check.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_items.clear();
    // m_session is a QPointer and turns null once the session is destroyed. The items then stay
    // empty and the empty text is shown.
    if (m_session) {
        const SessionServices &s = *m_session;
        m_items = buildForwardTargets(s.conversations().list(), m_current.alarmType, m_current.dataId, s.roster().friends(),
                                      s.roster().groups(), m_search->text());
    }
    if (m_items.isEmpty()) {
        // Tells "nothing to forward to" from "nothing matches the search"; the search text alone
        // decides which.
        const QString key = m_search->text().isEmpty() ? QStringLiteral("fwd.empty") : QStringLiteral("fwd.noMatch");
        auto *empty = AppLabel::key(key, ChatStyle::Page::kForwardNote, m_listHost);
        empty->setObjectName(QStringLiteral("fwd-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(ChatStyle::Page::kForwardEmptyHeight);
        m_list->addWidget(empty);
        m_list->addStretch(1);
        return;
    }
    const QString token = m_session && m_session->user() ? m_session->user()->token : QString();
    // Starts without a value, so the first item always differs and gets a header. Later a header
    // appears only where the section changes: for recent, recent, friend, headers come before
    // items 0 and 2. Items of a section must therefore be adjacent, or its header would repeat.
    std::optional<ForwardTargetSection> section;
    for (int i = 0; i < m_items.size(); ++i) {
        const ForwardTargetItem &item = m_items[i];
        if (section != item.section) {
            section = item.section;
            auto *header = AppLabel::key(sectionKey(item.section), ChatStyle::Page::kForwardNote, m_listHost);
            header->setContentsMargins(ChatStyle::Page::kForwardSectionPadding);
            m_list->addWidget(header);
        }
        const QString title = m_session ? m_session->conversations().displayTitleOf(item.conversation)
                                        : item.conversation.title;
        auto *row = forwardRow(item.conversation, title, token, m_listHost);
        row->setObjectName(QStringLiteral("fwd-row-%1").arg(i));
        // The index is captured by value and stays valid because the rows are replaced whenever
        // m_items is.
        connect(row, &QAbstractButton::clicked, this, [this, i] { emit picked(i); });
        m_list->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    m_list->addStretch(1);
}

QCoro::Task<std::optional<Conversation>> showForwardTargetPicker(QWidget *context, Conversation current,
                                                                  SessionServices *session)
{
    if (!session)
        co_return std::nullopt;
    auto *list = new ForwardTargetList(*session, std::move(current));
    QPointer<ChatDialog> dialog =
        ChatDialog::open(context, AppStrings::s(QStringLiteral("fwd.title")), list,
                         ChatStyle::Page::kForwardDialog.width(), ChatStyle::Page::kForwardDialog.height());
    dialog->setObjectName(QStringLiteral("fwd-dialog"));
    dialog->addAction(QStringLiteral("fwd-cancel"), [] { return AppStrings::s(QStringLiteral("common.cancel")); },
                      -1);
    // The items as they were when the row was tapped.
    auto items = std::make_shared<QList<ForwardTargetItem>>();
    QObject::connect(list, &ForwardTargetList::picked, dialog, [dialog, list, items](int index) {
        *items = list->items();
        if (dialog)
            dialog->finish(index);
    });
    list->searchField()->setFocus();
    const std::optional<int> picked = co_await ChatDialog::result(dialog);
    // Cancel finishes with -1 and a dialog closed without an answer gives no value; both end
    // without a target. With 5 items copied, answers 0 to 4 pass. The upper bound also rejects an
    // answer that came without a tap, as the copy is then empty.
    if (!picked || *picked < 0 || *picked >= items->size())
        co_return std::nullopt;
    std::optional<Conversation> target = (*items)[*picked].conversation;
    co_return target;
}
