/*
 * Shows group members with an admin switch each, filtered by a delayed search. Edits restart a
 * timer, the timer starts a search, and a sequence number decides whether its answer may still be
 * shown. Rows are thrown away and rebuilt from the current lists on every state change, so the
 * widgets hold no state that must be kept in step. The function at the end wraps the widget in a
 * dialog frame and waits for it to close.
 */
#include "app/social/groups/admin_switch_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_switch.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"
#include "app/social/groups/groups_style.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
} // namespace

AdminSwitchDialog::AdminSwitchDialog(QList<GroupMemberInfo> members, QString token, Search search, SetAdmin setAdmin,
                                     NameOf nameOf, QWidget *parent)
    : QWidget(parent), m_base(std::move(members)), m_token(std::move(token)), m_search(std::move(search)),
      m_setAdmin(std::move(setAdmin)), m_nameOf(std::move(nameOf))
{
    setObjectName(QStringLiteral("group-admins-dialog-body"));
    setFixedSize(GroupsStyle::Dialogs::kAdmins);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(GroupsStyle::Dialogs::kAdminsSpacing);
    m_field = new AppSearchField(boxedSearchLook(), this);
    m_field->setObjectName(QStringLiteral("group-admins-search"));
    m_field->setHint([] { return AppStrings::s(QStringLiteral("group.adminSearchHint")); });
    m_field->setFixedHeight(GroupsStyle::Dialogs::kAdminsSearch);
    column->addWidget(m_field);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    // The list and the empty label have the same stretch, and rebuildRows() shows exactly one of
    // them, so the visible one takes the remaining height.
    column->addWidget(scroll, 1);
    m_list = scroll;
    m_empty = AppLabel::plain(QString(), GroupsStyle::Dialogs::kAdminsEmpty, this);
    m_empty->setObjectName(QStringLiteral("group-admins-empty"));
    static_cast<AppLabel *>(m_empty)->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // The query is read when the timer fires, not when it is started, so the search runs with the
    // text of the last edit.
    connect(m_timer, &QTimer::timeout, this, [this] { runSearch(m_pendingQuery); });
    connect(m_field, &AppSearchField::textChanged, this, &AdminSwitchDialog::onSearchChanged);
    rebuildRows();
}

void AdminSwitchDialog::onSearchChanged(const QString &text)
{
    // Each edit cancels the waiting search first. Typing "a" and then "an" within the delay
    // searches only for "an".
    m_timer->stop();
    const QString q = text.trimmed();
    if (q.isEmpty()) {
        // Raising the sequence makes the answer of a search still in flight stale, so it cannot
        // bring results back after the field was cleared. Text of spaces only is trimmed to empty
        // and takes this path too.
        ++m_searchSeq;
        m_query.clear();
        m_searchResults.clear();
        m_searching = false;
        rebuildRows();
        return;
    }
    m_pendingQuery = q;
    // The delay is read at each edit, so a value set on debounceMs after construction applies from
    // the next edit.
    m_timer->start(debounceMs);
}

QCoro::Task<void> AdminSwitchDialog::runSearch(QString query)
{
    QPointer<AdminSwitchDialog> self(this);
    // Each search takes its own number. If "a" got 1 and "an" got 2, a late answer for "a"
    // compares 1 with 2 and is dropped.
    const int seq = ++m_searchSeq;
    m_query = query;
    m_searching = true;
    // The former results stay in place while the new query waits; after a cleared field they are
    // empty, so the list gives way to a blank label.
    rebuildRows();
    QList<GroupMemberInfo> results;
    if (m_search)
        results = co_await m_search(query);
    // The object must be checked before its counter is read, as the dialog may have closed during
    // the search. A stale run also leaves m_searching alone, because the newer run or the clearing
    // edit has already set it.
    if (!self || seq != m_searchSeq)
        co_return;
    m_searchResults = results;
    m_searching = false;
    rebuildRows();
}

QCoro::Task<void> AdminSwitchDialog::switchChanged(GroupMemberInfo row, bool value)
{
    QPointer<AdminSwitchDialog> self(this);
    // One change runs at a time for the whole dialog, not one per member.
    if (m_busyUid || !m_setAdmin)
        co_return;
    m_busyUid = row.userUid;
    // Rebuilding while busy gives each switch an empty callback, which is what disables them.
    rebuildRows();
    const std::optional<QString> reply = co_await m_setAdmin(row, value);
    if (!self)
        co_return;
    m_busyUid.reset();
    // No reply and any reply other than kDone are failures: the lists stay as they were, and the
    // rebuild below puts the switch back to its former position.
    if (reply && *reply == QLatin1String(GroupRules::kDone)) {
        // The mark is never taken back, so switching a member on and then off again still counts
        // as changed.
        m_changed = true;
        // The member can be in both lists, and both are updated so that clearing the search does
        // not bring back the old state.
        for (QList<GroupMemberInfo> *list : {&m_base, &m_searchResults})
            for (GroupMemberInfo &m : *list)
                if (m.userUid == row.userUid)
                    m.isAdmin = value;
    }
    rebuildRows();
}

void AdminSwitchDialog::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (item->widget()) {
            // A rebuild can start inside the callback of a switch in one of these rows, so the row
            // is deleted later, from the event loop. Hiding it keeps it from showing next to the
            // new rows until then.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so the item is deleted here. The
        // stretch at the end is an item without a widget.
        delete item;
    }
    const QList<GroupMemberInfo> &rows = visibleRows();
    m_empty->setVisible(rows.isEmpty());
    m_list->setVisible(!rows.isEmpty());
    // While a search runs the label is blank, so "nothing found" appears only once an answer is
    // in.
    static_cast<AppLabel *>(m_empty)->setTextSource([searching = m_searching] {
        return searching ? QString() : AppStrings::s(QStringLiteral("group.adminSearchEmpty"));
    });
    QPointer<AdminSwitchDialog> self(this);
    for (const GroupMemberInfo &m : rows) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("group-admin-row-") + m.userUid);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(GroupsStyle::Dialogs::kAdminRowPadding);
        line->setSpacing(GroupsStyle::Dialogs::kRowSpacing);
        UserAvatarInfo info;
        info.id = m.userUid;
        const QString shown = m_nameOf ? m_nameOf(m) : GroupRules::displayName(m);
        info.name = shown;
        info.avatarFileName = m.userAvatarFileName;
        info.authToken = m_token;
        info.size = GroupsStyle::Dialogs::kAdminAvatar;
        line->addWidget(new UserAvatar(info));
        auto *name = new ChromeText(shown, GroupsStyle::Dialogs::kRowName);
        // Ignoring the width hint lets a long name shrink to the space left instead of pushing the
        // switch out of the row.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        line->addWidget(name, 1);
        AppSwitch::OnChanged onChanged;
        // The callback keeps its own copy of the member, since the lists may be replaced while the
        // row still exists, and a weak pointer to the dialog.
        if (!m_busyUid)
            onChanged = [self, m](bool v) {
                if (self)
                    self->switchChanged(m, v);
            };
        auto *toggle = new AppSwitch(m.isAdmin, onChanged);
        toggle->setObjectName(QStringLiteral("group-admin-switch-") + m.userUid);
        line->addWidget(toggle);
        m_rows->addWidget(row);
    }
    // The stretch takes the spare height, so a short list stays at the top.
    m_rows->addStretch(1);
}

QCoro::Task<std::optional<bool>> showAdminSwitchDialog(QWidget *context, QList<GroupMemberInfo> members, QString token,
                                                       AdminSwitchDialog::Search search,
                                                       AdminSwitchDialog::SetAdmin setAdmin,
                                                       AdminSwitchDialog::NameOf nameOf, int debounceMs)
{
    // The answer is shared between the button's handler and this coroutine. It starts as none and
    // stays so unless "Done" is clicked.
    auto result = std::make_shared<std::optional<bool>>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(GroupsStyle::Dialogs::kAdminsPadding);
    auto *dialog = new AdminSwitchDialog(std::move(members), std::move(token), std::move(search), std::move(setAdmin),
                                         std::move(nameOf));
    dialog->debounceMs = debounceMs;
    column->addWidget(dialog);
    auto *done = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.done")); });
    done->setObjectName(QStringLiteral("group-admins-done"));
    QPointer<ProfileChromeDialogFrame> frame =
        ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("group.admins")), body, 400, 0, {done});
    frame->setObjectName(QStringLiteral("group-admins-dialog"));
    // The mark is read before the frame is closed, because closing ends the wait below.
    QObject::connect(done, &AppButton::clicked, frame, [result, dialog, frame] {
        *result = dialog->changed();
        if (frame)
            frame->closeDialog();
    });
    // A frame that is already closed would not send the signal again, so it is waited for only
    // while open.
    if (frame && !frame->isClosed()) {
        auto signalled = qv::signalOrGone(frame.data(), &ProfileChromeDialogFrame::closed);
        co_await signalled;
    }
    co_return *result;
}
