/*
 * Builds the form for a new meeting, turns its fields into a request and sends it. The constructor
 * lays out the widgets and wires the rules between them: the slider settles on five-minute steps,
 * and the public switch hides the invitation list. request() reads the widgets afresh at each
 * call, so it can be used without sending anything. submit() takes one such request, locks the
 * create button while the service answers, and then either reports the failure and leaves the form
 * open or emits created() and closes.
 */
#include "app/live/live_create_dialog.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_snack_bar.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>

namespace {

// Reads the text once, so a label built with it keeps the language that was current when the
// dialog was made.
QString s(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// A text of the string table, read again when the language changes.
std::function<QString()> keyText(const char *key)
{
    // The key is copied into the closure, because the button keeps the function and calls it
    // later.
    return [k = QString::fromLatin1(key)]() { return AppStrings::s(k); };
}

} // namespace

// Adding 2 before the integer division rounds to the nearest step: 62 becomes 60 and 63 becomes
// 65. The clamp comes last, so 3 gives 15 and 500 gives 480.
int LiveCreateDialog::snapDuration(int minutes)
{
    return std::clamp((minutes + 2) / 5 * 5, 15, 480);
}

// Picks one of three texts: 45 shows minutes only, 120 shows 2 hours, and 90 shows 1 hour and 30
// minutes, so a zero part is left out.
QString LiveCreateDialog::durationText(int minutes)
{
    if (minutes < 60)
        return AppStrings::f(QStringLiteral("live.minutes"), {{QStringLiteral("n"), QString::number(minutes)}});
    if (minutes % 60 == 0)
        return AppStrings::f(QStringLiteral("live.hours"), {{QStringLiteral("n"), QString::number(minutes / 60)}});
    return AppStrings::f(QStringLiteral("live.hoursMinutes"),
                         {{QStringLiteral("h"), QString::number(minutes / 60)}, {QStringLiteral("m"), QString::number(minutes % 60)}});
}

LiveCreateDialog::LiveCreateDialog(LivePaneUser user, MeetingApi *api, const QString &initialName, QWidget *parent)
    : QDialog(parent), m_user(std::move(user)), m_api(api)
{
    setObjectName(QStringLiteral("live-create-dialog"));
    // Closing deletes the dialog, also while a request is still running; submit() guards against
    // that after its wait.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(s("live.create"));
    resize(460, 580);
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(s("live.type"), this));
    auto *types = new QHBoxLayout;
    auto *voice = new QRadioButton(s("live.voicePlus") + QStringLiteral("  (") + s("live.recommend") + QStringLiteral(")"), this);
    voice->setToolTip(s("live.voicePlusDesc"));
    voice->setObjectName(QStringLiteral("live-type-voice"));
    auto *video = new QRadioButton(s("live.videoPlus"), this);
    video->setToolTip(s("live.videoPlusDesc"));
    video->setObjectName(QStringLiteral("live-type-video"));
    // Checked before the handlers are connected, so no handler runs here; m_type already starts as
    // the voice room.
    voice->setChecked(true);
    connect(voice, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_type = QStringLiteral("voice_room");
    });
    connect(video, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_type = QStringLiteral("video_live_room");
    });
    types->addWidget(voice);
    types->addWidget(video);
    column->addLayout(types);
    column->addWidget(new QLabel(s("live.basic"), this));
    column->addWidget(new QLabel(s("live.nameRequired"), this));
    m_name = new QLineEdit(initialName, this);
    m_name->setObjectName(QStringLiteral("live-create-name"));
    m_name->setPlaceholderText(s("live.nameHint"));
    column->addWidget(m_name);
    column->addWidget(new QLabel(s("live.introOptional"), this));
    m_description = new QTextEdit(this);
    m_description->setPlaceholderText(s("live.introHint"));
    m_description->setFixedHeight(52);
    column->addWidget(m_description);
    column->addWidget(new QLabel(s("live.timeDuration"), this));
    m_start = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(60), this);
    m_start->setCalendarPopup(true);
    m_start->setMinimumDate(QDate::currentDate());
    m_start->setMaximumDate(QDate::currentDate().addDays(365));
    m_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    column->addWidget(m_start);
    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(new QLabel(s("live.duration"), this));
    m_durationText = new QLabel(this);
    durationRow->addWidget(m_durationText);
    durationRow->addStretch(1);
    column->addLayout(durationRow);
    m_duration = new QSlider(Qt::Horizontal, this);
    m_duration->setObjectName(QStringLiteral("live-create-duration"));
    m_duration->setRange(15, 480);
    m_duration->setSingleStep(5);
    m_duration->setPageStep(5);
    // A value off the grid is replaced, which raises valueChanged again with the snapped value,
    // and that second call writes the label. Dragging to 47 thus sets 45 and then shows 45. It
    // ends there because snapping a snapped value changes nothing.
    connect(m_duration, &QSlider::valueChanged, this, [this](int v) {
        const int snapped = snapDuration(v);
        if (snapped != v) {
            m_duration->setValue(snapped);
            return;
        }
        m_durationText->setText(durationText(snapped));
    });
    // Needs both the slider and the label to exist, since it writes to each.
    setDuration(60);
    column->addWidget(m_duration);
    auto *ticks = new QHBoxLayout;
    for (const char *key : {"live.min15", "live.hour1", "live.hour4", "live.hour8"}) {
        ticks->addWidget(new QLabel(s(key), this));
        ticks->addStretch(1);
    }
    column->addLayout(ticks);
    column->addWidget(new QLabel(s("live.visibility"), this));
    m_public = new QCheckBox(s("live.showPublic"), this);
    m_public->setObjectName(QStringLiteral("live-create-public"));
    m_public->setToolTip(s("live.showPublicHint"));
    column->addWidget(m_public);
    auto *inviteLabel = new QLabel(s("live.invitePrivate"), this);
    column->addWidget(inviteLabel);
    m_invitees = new QListWidget(this);
    m_invitees->setObjectName(QStringLiteral("live-create-invitees"));
    // The friends callback is optional; without it the list is treated as empty.
    const QList<MeetingInvitee> friends = m_user.friends ? m_user.friends() : QList<MeetingInvitee>{};
    for (const MeetingInvitee &f : friends) {
        auto *item = new QListWidgetItem(f.nickname.isEmpty() ? f.userId : f.nickname, m_invitees);
        // The three data roles carry the id, the nickname and the avatar. request() reads them
        // back by the same numbers, so both places must change together. The id is also the
        // visible text when the nickname is empty.
        item->setData(Qt::UserRole, f.userId);
        item->setData(Qt::UserRole + 1, f.nickname);
        item->setData(Qt::UserRole + 2, f.avatar);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (friends.isEmpty())
        new QListWidgetItem(s("live.noFriends"), m_invitees);
    column->addWidget(m_invitees, 1);
    // Ticks cleared by going public do not return when the switch is turned off again; the friends
    // have to be chosen anew.
    connect(m_public, &QCheckBox::toggled, this, [this, inviteLabel](bool on) {
        // Public: nobody needs an invitation, and the list empties.
        if (on) {
            for (int i = 0; i < m_invitees->count(); ++i) {
                if (m_invitees->item(i)->flags() & Qt::ItemIsUserCheckable)
                    m_invitees->item(i)->setCheckState(Qt::Unchecked);
            }
        }
        m_invitees->setVisible(!on);
        inviteLabel->setVisible(!on);
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new AppButton(AppButton::Kind::Text, keyText("common.cancel"), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_create = new AppButton(AppButton::Kind::Filled, keyText("live.create"), this);
    m_create->setObjectName(QStringLiteral("live-create-submit"));
    // The returned task is dropped on purpose: the coroutine starts at once and runs on by itself
    // across its wait.
    connect(m_create, &QAbstractButton::clicked, this, [this]() { submit(); });
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    if (initialName.isEmpty())
        m_name->setFocus();
}

void LiveCreateDialog::setDuration(int minutes)
{
    m_duration->setValue(snapDuration(minutes));
    // The label is written here too, because the slider emits nothing when its value does not
    // change. A new slider already stands at 15, so setDuration(15) would otherwise leave the
    // label blank.
    m_durationText->setText(durationText(snapDuration(minutes)));
}

// Nothing is checked here: the name may come back empty, and submit() is what refuses it. The
// start is given in milliseconds since the epoch, the duration in minutes.
CreateMeetingRequest LiveCreateDialog::request() const
{
    CreateMeetingRequest r;
    r.name = m_name->text().trimmed();
    r.description = m_description->toPlainText().trimmed();
    r.hostId = m_user.id;
    r.hostName = m_user.nickname.isEmpty() ? m_user.id : m_user.nickname;
    r.hostAvatar = m_user.avatarUrl ? m_user.avatarUrl(m_user.id) : QString();
    r.startTime = m_start->dateTime().toMSecsSinceEpoch();
    r.duration = snapDuration(m_duration->value());
    r.showToPublic = m_public->isChecked();
    r.meetingType = m_type;
    // Only voice rooms name an engine; for other types the field keeps the request's own default.
    if (m_type == QLatin1String("voice_room"))
        r.rtcEngine = QStringLiteral("livekit");
    // A public meeting carries no invitees, whatever the list holds.
    if (!r.showToPublic) {
        for (int i = 0; i < m_invitees->count(); ++i) {
            const QListWidgetItem *item = m_invitees->item(i);
            if (item->checkState() != Qt::Checked)
                continue;
            const QString uid = item->data(Qt::UserRole).toString();
            // The avatar lookup wins when the user record provides one; the avatar stored with the
            // row is used only without it.
            r.invitees.append({uid, item->data(Qt::UserRole + 1).toString(),
                               m_user.avatarUrl ? m_user.avatarUrl(uid) : item->data(Qt::UserRole + 2).toString()});
        }
    }
    return r;
}

QCoro::Task<void> LiveCreateDialog::submit()
{
    // The button is disabled during a request, but submit() can also be called directly, so the
    // flag is what stops a second meeting from being created.
    if (m_submitting)
        co_return;
    // Taken before the wait, so edits made while the request runs do not affect what is sent.
    const CreateMeetingRequest r = request();
    if (r.name.isEmpty()) {
        AppSnackBar::show(this, s("live.needName"));
        co_return;
    }
    QPointer<LiveCreateDialog> self(this);
    m_submitting = true;
    m_create->setBusy(true);
    m_create->setEnabled(false);
    // m_api is used without a check, so the dialog needs a valid one by the time a named meeting
    // is submitted.
    const std::optional<MeetingSummary> created = co_await m_api->createMeeting(r);
    if (!self)
        co_return;
    // Unlocked before the result is looked at, so a failed attempt can be repeated with the fields
    // as they were.
    m_submitting = false;
    m_create->setBusy(false);
    m_create->setEnabled(true);
    // An answer without an id counts as a failure as well.
    if (!created || created->id.isEmpty()) {
        AppSnackBar::show(this, s("live.createFailed"));
        co_return;
    }
    // The local result has the same name as the signal, hence the explicit this. It is emitted
    // before accept(), so listeners receive the meeting while the dialog is still open.
    emit this->created(*created);
    accept();
}
