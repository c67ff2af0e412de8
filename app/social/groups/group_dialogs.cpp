/*
 * Builds four dialogs, each a coroutine that opens a frame, suspends until the frame closes and
 * returns what was chosen. Each keeps its answer in a shared optional that starts as none: a
 * button or row handler fills it and then closes the frame, and answerOf reads it afterwards.
 * Filling before closing is the order the dialogs depend on, since the closing is what wakes the
 * waiting coroutine. Cancelling leaves the optional untouched, so the caller gets none. Handlers
 * reach the frame through a QPointer, because it can be destroyed while they still exist.
 */
#include "app/social/groups/group_dialogs.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/groups/group_rules.h"
#include "app/social/groups/groups_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_text_field.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QCoroSignal>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace {

// Waits for the frame to close, then returns the answer. A frame that is already closed has its
// signal behind it, so the check skips a wait that might not end. Both parameters are taken by
// value: the suspended coroutine keeps its own copies, so the result outlives the dialog and the
// handlers that wrote it.
template <typename T>
QCoro::Task<std::optional<T>> answerOf(QPointer<ProfileChromeDialogFrame> frame, std::shared_ptr<std::optional<T>> result)
{
    if (frame && !frame->isClosed()) {
        auto signalled = qv::signalOrGone(frame.data(), &ProfileChromeDialogFrame::closed);
        co_await signalled;
    }
    co_return *result;
}

AppButton *textButton(const QString &key, const QString &name)
{
    // The button gets a function instead of finished text, so the string is looked up when the
    // button asks for it.
    auto *b = new AppButton(AppButton::Kind::Text, [key] { return AppStrings::s(key); });
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The area takes ownership of `content`. The content is resized with the area and there is no
// horizontal bar, so rows have to fit the width they are given.
QScrollArea *scrollOf(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // QScrollArea::setWidget switches autoFillBackground on for the widget it takes, so this must
    // come after it. Set earlier, it would be undone and the list would paint its own background
    // over the dialog.
    content->setAutoFillBackground(false);
    return scroll;
}

UserAvatar *avatarOf(const QString &uid, const QString &name, const std::optional<QString> &file, const QString &token,
                     int size = 32)
{
    UserAvatarInfo info;
    info.id = uid;
    info.name = name;
    info.avatarFileName = file;
    info.authToken = token;
    info.size = size;
    return new UserAvatar(info);
}

// A row that takes a click anywhere on it, with the list's hover colour.
AppTapArea *pickRow(std::function<void()> onClick)
{
    AppTapArea::Style style;
    style.hoverFill = &AppTheme::listRowHover;
    return AppTapArea::holder(std::move(onClick), nullptr, style);
}

// A line one pixel high that starts `indent` pixels from the left. With an indent of 56 in a
// widget 400 wide it fills 344 pixels, from x = 56 to the right edge. The colour is looked up at
// each paint, so a repaint after a theme change uses the new one.
class Divider : public QWidget
{
public:
    explicit Divider(int indent) : m_indent(indent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(m_indent, 0, width() - m_indent, 1), ThemeLook::color(&AppTheme::listSep));
    }

private:
    int m_indent;
};

} // namespace

// The strings come by value because the coroutine outlives the call that started it. Saving an
// empty field answers an empty string, which differs from none: the caller can tell "clear the
// text" from "cancelled".
QCoro::Task<std::optional<QString>> promptGroupText(QWidget *context, QString title, QString hint, QString initial,
                                                    int maxLength, int maxLines)
{
    auto result = std::make_shared<std::optional<QString>>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(GroupsStyle::Dialogs::kPromptPadding);
    QWidget *field = nullptr;
    // Hides which of the two field types was built, so the save handler below serves both.
    std::function<QString()> read;
    AppTextFieldLook look;
    look.fontSize = GroupsStyle::Dialogs::kPromptText;
    if (maxLines <= 1) {
        auto *line = new AppTextField(look);
        line->setMaxLength(maxLength);
        // The starting text is cut to the limit as well: with maxLength 5, "abcdefg" opens as
        // "abcde".
        line->setText(initial.left(maxLength));
        line->setPlaceholderText(hint);
        field = line;
        read = [line] { return line->text(); };
    } else {
        auto *text = new AppTextArea(look);
        text->setMaxLength(maxLength);
        text->setText(initial.left(maxLength));
        text->setPlaceholderText(hint);
        text->setLines(maxLines);
        field = text;
        read = [text] { return text->text(); };
    }
    field->setObjectName(QStringLiteral("group-prompt-field"));
    column->addWidget(field);
    auto *cancel = textButton(QStringLiteral("common.cancel"), QStringLiteral("group-prompt-cancel"));
    auto *save = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.save")); });
    save->setObjectName(QStringLiteral("group-prompt-save"));
    QPointer<ProfileChromeDialogFrame> frame = ProfileChromeDialogFrame::open(context, title, body, 400, 0, {cancel, save});
    frame->setObjectName(QStringLiteral("group-prompt"));
    QObject::connect(cancel, &AppButton::clicked, frame, &ProfileChromeDialogFrame::closeDialog);
    // Reads the field before closing the frame, while the field still exists. The frame is also
    // the receiver of the connections below, so they end with it.
    const auto accept = [result, read, frame] {
        *result = read().trimmed();
        if (frame)
            frame->closeDialog();
    };
    QObject::connect(save, &AppButton::clicked, frame, accept);
    // The cast gives null for the multi-line field, so there the Save button is the way to accept.
    if (auto *line = qobject_cast<AppTextField *>(field))
        QObject::connect(line, &AppTextField::submitted, frame, accept);
    field->setFocus();
    co_return co_await answerOf(frame, result);
}

namespace {

// "Invite (n)": the number of friends ticked.
AppButton *inviteButton(std::shared_ptr<QSet<QString>> selected)
{
    // Reads the shared set each time the label is asked for, so a new count needs a refresh of the
    // button but no new text source.
    auto *invite = new AppButton(AppButton::Kind::Filled, [selected] {
        return AppStrings::f(QStringLiteral("group.inviteBtn"), {{QStringLiteral("n"), QString::number(selected->size())}});
    });
    invite->setObjectName(QStringLiteral("group-invite-ok"));
    return invite;
}

// One friend: avatar, name and a check box; a tap anywhere on the row ticks it.
QWidget *inviteRow(const FriendEntity &f, const QString &token, std::shared_ptr<QSet<QString>> selected,
                   std::function<void()> refresh)
{
    auto *box = new QCheckBox;
    box->setObjectName(QStringLiteral("group-invite-check-") + f.userUid);
    // The row only flips the box; the set is changed in the box's toggled handler. A click on the
    // row and one on the box itself thus take the same path.
    auto *row = pickRow([box] { box->toggle(); });
    row->setObjectName(QStringLiteral("group-invite-row-") + f.userUid);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(GroupsStyle::Dialogs::kInviteRowPadding);
    line->setSpacing(GroupsStyle::Dialogs::kRowSpacing);
    line->addWidget(avatarOf(f.userUid, f.displayName(), f.userAvatarFileName, token));
    auto *name = new ChromeText(f.displayName(), GroupsStyle::Dialogs::kRowName);
    // With the width hint ignored and the stretch below, the name takes the space left between
    // avatar and box, and a long name cannot push the box out of the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->addWidget(name, 1);
    line->addWidget(box);
    // The uid is copied because `f` refers to the caller's list, while this handler lives as long
    // as the box. The set must change before `refresh`, which reads its size.
    QObject::connect(box, &QCheckBox::toggled, box, [selected, uid = f.userUid, refresh](bool on) {
        if (on)
            selected->insert(uid);
        else
            selected->remove(uid);
        refresh();
    });
    return row;
}

QWidget *inviteList(const QList<FriendEntity> &candidates, const QString &token,
                    std::shared_ptr<QSet<QString>> selected, const std::function<void()> &refresh)
{
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const FriendEntity &f : candidates)
        rows->addWidget(inviteRow(f, token, selected, refresh));
    // Takes up the spare height, so a short list stays at the top with its rows unstretched.
    rows->addStretch(1);
    return list;
}

} // namespace

// The building order follows the captures: the set first, then the label and the button that show
// its size, then `refresh` that updates both, and last the rows that call `refresh`.
QCoro::Task<std::optional<QList<FriendEntity>>> pickFriendsToInvite(QWidget *context, QList<FriendEntity> candidates,
                                                                     QString token)
{
    auto result = std::make_shared<std::optional<QList<FriendEntity>>>();
    auto selected = std::make_shared<QSet<QString>>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *count = AppLabel::plain(QString(), GroupsStyle::Dialogs::kInviteCount);
    count->setObjectName(QStringLiteral("group-invite-count"));
    count->setContentsMargins(GroupsStyle::Dialogs::kInviteCountPadding);
    column->addWidget(count);
    auto *cancel = textButton(QStringLiteral("common.cancel"), QStringLiteral("group-invite-cancel"));
    auto *invite = inviteButton(selected);
    // Brings the label and the button in line with the set. The label gets a new source holding
    // the present count, while the button's own source reads the set. The geometry is updated too,
    // since the button's text can change width, as from 9 to 10.
    const std::function<void()> refresh = [selected, count, invite] {
        count->setTextSource([n = selected->size()] {
            return AppStrings::f(QStringLiteral("group.selectedCount"), {{QStringLiteral("n"), QString::number(n)}});
        });
        invite->setEnabled(!selected->isEmpty());
        invite->update();
        invite->updateGeometry();
    };
    column->addWidget(scrollOf(inviteList(candidates, token, selected, refresh)), 1);
    // Run once before the dialog opens, so it starts with a count of 0 and a disabled invite
    // button.
    refresh();
    QPointer<ProfileChromeDialogFrame> frame = ProfileChromeDialogFrame::open(
        context, AppStrings::s(QStringLiteral("group.inviteTitle")), body, 400, 480, {cancel, invite});
    frame->setObjectName(QStringLiteral("group-invite-dialog"));
    QObject::connect(cancel, &AppButton::clicked, frame, &ProfileChromeDialogFrame::closeDialog);
    QObject::connect(invite, &AppButton::clicked, frame, [result, selected, candidates, frame] {
        if (selected->isEmpty())
            return;
        // Walks the candidates, not the set, because a QSet has no order. With A, B and C offered,
        // ticking C and then A still answers A, C.
        QList<FriendEntity> chosen;
        for (const FriendEntity &f : candidates)
            if (selected->contains(f.userUid))
                chosen.append(f);
        *result = chosen;
        if (frame)
            frame->closeDialog();
    });
    co_return co_await answerOf(frame, result);
}

// The rows are built before the frame exists, yet must close it. They share `frameRef`, a holder
// that is empty at first and gets the frame once it is open.
QCoro::Task<std::optional<GroupMemberInfo>> pickNewOwner(QWidget *context, QList<GroupMemberInfo> candidates,
                                                          QString token,
                                                          std::function<QString(const GroupMemberInfo &)> nameOf)
{
    auto result = std::make_shared<std::optional<GroupMemberInfo>>();
    auto frameRef = std::make_shared<QPointer<ProfileChromeDialogFrame>>();
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < candidates.size(); ++i) {
        // A copy, because the row's click handler keeps the member after this loop step has ended.
        const GroupMemberInfo m = candidates[i];
        // Without a naming function the name comes from the member record alone.
        const QString name = nameOf ? nameOf(m) : GroupRules::displayName(m);
        auto *row = pickRow([result, frameRef, m] {
            *result = m;
            if (*frameRef)
                (*frameRef)->closeDialog();
        });
        row->setObjectName(QStringLiteral("group-owner-row-") + m.userUid);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(GroupsStyle::Dialogs::kOwnerRowPadding);
        line->setSpacing(GroupsStyle::Dialogs::kRowSpacing);
        line->addWidget(avatarOf(m.userUid, name, m.userAvatarFileName, token));
        auto *label = new ChromeText(name, GroupsStyle::Dialogs::kRowName);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        line->addWidget(label, 1);
        // Separates neighbours only: three candidates get two dividers, and none stands above the
        // first.
        if (i > 0)
            rows->addWidget(new Divider(56));
        rows->addWidget(row);
    }
    rows->addStretch(1);
    auto *cancel = textButton(QStringLiteral("common.cancel"), QStringLiteral("group-owner-cancel"));
    QPointer<ProfileChromeDialogFrame> frame = ProfileChromeDialogFrame::open(
        context, AppStrings::s(QStringLiteral("group.pickOwner")), scrollOf(list), 400, 440, {cancel});
    frame->setObjectName(QStringLiteral("group-owner-dialog"));
    *frameRef = frame;
    QObject::connect(cancel, &AppButton::clicked, frame, &ProfileChromeDialogFrame::closeDialog);
    co_return co_await answerOf(frame, result);
}

// There is no cancel button here, so closing the frame is how to leave without a choice. The
// optional keeps that apart from a chosen period of 0 days, which would be a real answer.
QCoro::Task<std::optional<int>> pickAutoClearPeriod(QWidget *context)
{
    auto result = std::make_shared<std::optional<int>>();
    auto frameRef = std::make_shared<QPointer<ProfileChromeDialogFrame>>();
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(GroupsStyle::Dialogs::kPeriodsPadding);
    rows->setSpacing(0);
    for (const int days : GroupRules::autoClearPeriods()) {
        // `days` is captured by value, so each row answers its own period. `frameRef` is filled
        // after the frame opens, as in pickNewOwner.
        auto *row = pickRow([result, frameRef, days] {
            *result = days;
            if (*frameRef)
                (*frameRef)->closeDialog();
        });
        row->setObjectName(QStringLiteral("group-auto-clear-%1").arg(days));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(GroupsStyle::Dialogs::kPeriodPadding);
        line->addWidget(new ChromeText(GroupRules::autoClearLabel(days), GroupsStyle::Dialogs::kPeriod), 1);
        rows->addWidget(row);
    }
    QPointer<ProfileChromeDialogFrame> frame =
        ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("group.autoClear")), list, 320);
    frame->setObjectName(QStringLiteral("group-auto-clear-dialog"));
    *frameRef = frame;
    co_return co_await answerOf(frame, result);
}
