/*
 * Lets the user pick friends from a searchable list and hands the result back once through a
 * callback. open() puts the picker in a dialog frame and joins confirm, cancel and frame closing
 * into one finish step. The picks live in m_selection, apart from the rows, so a search can drop
 * and recreate rows without losing them. Each search edit runs rebuild(), which makes rows from
 * filtered(); each row click runs toggle(), which changes m_selection and then sets every shown
 * row's check state from it.
 */
#include "app/live/lobby/live_invitee_picker.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/live_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace {

// The row label and the search share this, so a friend without a nickname is found by id, while
// one with a nickname is found by the nickname alone.
QString displayName(const MeetingInvitee &f)
{
    return f.nickname.isEmpty() ? f.userId : f.nickname;
}

// One friend: avatar, name, a check mark while selected; a click toggles.
class InviteeRow : public AppTapArea
{
public:
    InviteeRow(const MeetingInvitee &f, bool selected, QWidget *parent) : AppTapArea(rowStyle(), parent)
    {
        // toggle() reads the user id back out of this name, so the prefix here and the one
        // stripped there must stay equal.
        setObjectName(QStringLiteral("invitee-") + f.userId);
        setCheckable(true);
        setChecked(selected);
        setFixedHeight(LiveStyle::Lobby::kInviteeRowHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(LiveStyle::Lobby::kInviteeRowPadding);
        row->setSpacing(LiveStyle::Lobby::kInviteeRowSpacing);
        UserAvatarInfo info;
        info.id = f.userId;
        info.name = displayName(f);
        info.size = LiveStyle::Lobby::kInviteeAvatar;
        info.circle = true;
        auto *avatar = new UserAvatar(info, this);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *name = new QLabel(displayName(f), this);
        // Nicknames are shown literally, so one holding markup such as <b> is not rendered as rich
        // text.
        name->setTextFormat(Qt::PlainText);
        name->setFont(LiveStyle::Lobby::kInviteeName.font());
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(avatar);
        row->addWidget(name, 1);
        // Keeps the name clear of the strip at the right edge where paintContent draws the mark,
        // which is painted and has no widget in the layout.
        row->addSpacing(LiveStyle::Lobby::kInviteeMarkRoom);
    }

protected:
    void paintContent(QPainter &p) override
    {
        const qreal side = LiveStyle::Lobby::kInviteeMark;
        // Right-aligned and vertically centred: in a row 400 wide and 48 high, a mark of 20 with
        // an inset of 12 would start at x = 368, y = 14.
        const QRectF mark(width() - side - LiveStyle::Lobby::kInviteeMarkInset, (height() - side) / 2.0, side, side);
        if (isChecked())
            AppIcons::paintNamed(p, mark, QStringLiteral("check_circle"), ThemeLook::color(&AppTheme::accent));
        else
            AppIcons::paintNamed(p, mark, QStringLiteral("radio_button_unchecked"),
                                 ThemeLook::color(&AppTheme::textSecondary));
    }

private:
    // The row lights under the pointer.
    static Style rowStyle()
    {
        Style style;
        style.hoverFill = &AppTheme::listRowHover;
        return style;
    }
};

} // namespace

QList<MeetingInvitee> LiveInviteePicker::filtered(const QList<MeetingInvitee> &friends, const QString &search)
{
    // Outer blanks and case are ignored, so " AN " finds "Dana"; a search of blanks alone gives
    // back the whole list. Matches keep the order of the friends list.
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return friends;
    QList<MeetingInvitee> out;
    for (const MeetingInvitee &f : friends) {
        if (displayName(f).toLower().contains(needle))
            out.append(f);
    }
    return out;
}

LiveInviteePicker *LiveInviteePicker::open(QWidget *context, QList<MeetingInvitee> friends,
                                           QList<MeetingInvitee> current, Done done)
{
    auto *picker = new LiveInviteePicker(std::move(friends), std::move(current));
    ProfileChromeDialogFrame *frame =
        ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("live.inviteFriends")), picker, 400, 520,
                                       {picker->m_cancel, picker->m_confirm});
    // Shared by pointer because each connection below holds its own copy of finish; a plain bool
    // would be copied with it and done could run more than once.
    auto finished = std::make_shared<bool>(false);
    // The flag is set before done and closeDialog run, so the closed signal that follows from
    // closing comes back here and returns at once. An empty list means confirmed with nobody
    // picked; nullopt means cancelled.
    auto finish = [frame, finished, done](std::optional<QList<MeetingInvitee>> result) {
        if (*finished)
            return;
        *finished = true;
        if (done)
            done(std::move(result));
        frame->closeDialog();
    };
    connect(picker, &LiveInviteePicker::confirmed, frame, [finish](const QList<MeetingInvitee> &s) { finish(s); });
    connect(picker, &LiveInviteePicker::cancelled, frame, [finish]() { finish(std::nullopt); });
    // Closing the frame in some other way than the two buttons counts as a cancel.
    connect(frame, &ProfileChromeDialogFrame::closed, frame, [finish]() { finish(std::nullopt); });
    return picker;
}

// `current` is kept as given: someone in it who is not among the friends gets no row but still
// counts and is returned on confirm.
LiveInviteePicker::LiveInviteePicker(QList<MeetingInvitee> friends, QList<MeetingInvitee> current, QWidget *parent)
    : QWidget(parent), m_friends(std::move(friends)), m_selection(std::move(current))
{
    setObjectName(QStringLiteral("live-invitee-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(LiveStyle::Lobby::kPickerPadding);
    column->setSpacing(LiveStyle::Lobby::kPickerSpacing);
    m_search = new AppSearchField(boxedSearchLook(), this);
    m_search->setObjectName(QStringLiteral("invitee-search"));
    m_search->setHint([] { return AppStrings::s(QStringLiteral("live.searchFriends")); });
    m_search->setClearButtonEnabled(true);
    m_search->setFixedHeight(LiveStyle::Lobby::kPickerSearchHeight);
    column->addWidget(m_search);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // the frame's background shows through
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    // Neither button is added to the column here; open() passes both to the frame.
    m_cancel = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); }, this);
    m_cancel->setObjectName(QStringLiteral("invitee-cancel"));
    m_cancel->setForeground(&AppTheme::textPrimary);
    // The label is computed from m_selection when asked for, so whatever changes the selection
    // must also refresh this button, as toggle() does.
    m_confirm = new AppButton(AppButton::Kind::Filled,
                              [this] {
                                  return AppStrings::f(QStringLiteral("createGroup.confirm"),
                                                       {{QStringLiteral("n"), QString::number(m_selection.size())}});
                              },
                              this);
    m_confirm->setObjectName(QStringLiteral("invitee-confirm"));
    connect(m_cancel, &QAbstractButton::clicked, this, &LiveInviteePicker::cancelled);
    connect(m_confirm, &QAbstractButton::clicked, this, [this]() { emit confirmed(m_selection); });
    connect(m_search, &AppSearchField::textChanged, this, &LiveInviteePicker::rebuild);
    rebuild();
}

// Removes a picked friend or appends an unpicked one, which keeps picking order: picking A, then
// B, then A twice more leaves B, A. An id found in neither list changes nothing.
void LiveInviteePicker::toggle(const QString &userId)
{
    const auto picked = std::find_if(m_selection.begin(), m_selection.end(),
                                     [&](const MeetingInvitee &f) { return f.userId == userId; });
    if (picked != m_selection.end()) {
        m_selection.erase(picked);
    } else {
        for (const MeetingInvitee &f : m_friends) {
            if (f.userId == userId) {
                m_selection.append(f);
                break;
            }
        }
    }
    // A clicked row has already flipped its own check state, while a direct call has flipped none.
    // Setting every row from m_selection gives the same result for both, and setChecked emits no
    // clicked signal that would lead back here.
    for (QAbstractButton *row : rows()) {
        // Strips the eight characters of the prefix: "invitee-42" gives "42".
        const QString id = row->objectName().mid(int(qstrlen("invitee-")));
        row->setChecked(
            std::any_of(m_selection.cbegin(), m_selection.cend(), [&](const MeetingInvitee &f) { return f.userId == id; }));
    }
    m_confirm->update();
    // The count can change the label's width, for instance from 9 to 10, so the layout has to ask
    // for the size again.
    m_confirm->updateGeometry();
}

// Walks the layout and not the child widgets, because rows dropped by rebuild() stay children
// until their deferred deletion. The cast skips the empty-list label and the stretch, which has no
// widget.
QList<QAbstractButton *> LiveInviteePicker::rows() const
{
    QList<QAbstractButton *> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *row = qobject_cast<QAbstractButton *>(m_rows->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

void LiveInviteePicker::rebuild()
{
    // Deleting a layout item does not delete its widget, so both are released. The trailing
    // stretch goes too and is added anew at the end, so stretches do not pile up.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QList<MeetingInvitee> shown = filtered(m_friends, m_search->text());
    if (shown.isEmpty()) {
        auto *none = new QLabel(AppStrings::s(QStringLiteral("live.noFriends")), m_list);
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(LiveStyle::Lobby::kPickerEmptyHeight);
        m_rows->addWidget(none);
    }
    for (const MeetingInvitee &f : shown) {
        const bool selected = std::any_of(m_selection.cbegin(), m_selection.cend(),
                                          [&](const MeetingInvitee &s) { return s.userId == f.userId; });
        auto *row = new InviteeRow(f, selected, m_list);
        // The id is captured by value because `shown` ends with this call while the row lives on.
        connect(row, &QAbstractButton::clicked, this, [this, id = f.userId]() { toggle(id); });
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    m_rows->addStretch(1);
}
