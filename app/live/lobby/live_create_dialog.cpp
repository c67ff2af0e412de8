/*
 * Builds a form in code and turns what it holds into a meeting request that is sent to the lobby
 * service. The constructor stacks the sections in a scrolling column, then open() hands the form
 * and its two buttons to a dialog frame. Name, description, duration and the public switch live in
 * their widgets, while type, start and invitees are members that the setters keep in step with
 * what is shown. request() gathers both kinds of state, and submit() sends the result as a
 * coroutine, with setSubmitting() locking the inputs until the answer arrives. The pickers answer
 * later through callbacks, so each checks that the form still exists and is not submitting before
 * it changes anything.
 */
#include "app/live/lobby/live_create_dialog.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/lobby/live_invitee_picker.h"
#include "app/live/live_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_switch.h"
#include "app/ui/app_text_field.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"

#include <QFontMetrics>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLocale>
#include <QTextCharFormat>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>

namespace {

// The duration with the longest text (hours and minutes of two digits).
constexpr int kLongestDuration = 475;
// The days a month page of the calendar shows (six weeks).
constexpr int kCalendarCells = 42;

// Looks the key up once, at the call: a label made from the result keeps that text, unlike one fed
// by keyText().
QString s(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// A text of the string table, read again when the language changes.
std::function<QString()> keyText(const char *key)
{
    // The key is copied into the closure, which therefore does not depend on the caller's pointer
    // when it is called later.
    return [k = QString::fromLatin1(key)]() { return AppStrings::s(k); };
}

// A label whose colour is set now and again through ThemeLook::follow(); the text itself stays as
// passed in.
QLabel *text(const QString &t, const TextLook &look, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setFont(look.font());
    // `look` is captured by copy, because the closure runs again long after the caller's reference
    // has ended.
    const auto paint = [l, look]() {
        // Starts from the label's own palette, so that the other colour roles stay as they are.
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, look.ink());
        l->setPalette(pal);
    };
    paint();
    ThemeLook::follow(l, paint);
    return l;
}

QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A room type: icon, title, description and an optional badge; selected
// tiles are outlined and tinted in the accent colour.
class TypeTile : public AppTapArea
{
public:
    // The three keys are kept as bare pointers and looked up at each paint, so they must outlive
    // the tile; string literals do. A null badge means no badge.
    TypeTile(QString icon, const char *title, const char *description, const char *badge, QWidget *parent)
        : AppTapArea(LiveStyle::kTypeTile, parent), m_icon(std::move(icon)), m_title(title), m_description(description),
          m_badge(badge)
    {
        setCheckable(true);
        // Exclusive among siblings: the two tiles must share one parent for checking one to
        // uncheck the other. A click on the chosen tile leaves it chosen.
        setAutoExclusive(true);
        setCheckedTapStyle(LiveStyle::kTypeTileChosen);
        setMinimumHeight(LiveStyle::kTileSize.height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return LiveStyle::kTileSize; }

protected:
    void paintContent(QPainter &p) override
    {
        using namespace LiveStyle;
        const QRectF box = boxRect().adjusted(0.75, 0.75, -0.75, -0.75);
        const qreal pad = kTilePadding;
        const QColor accent = ThemeLook::color(&AppTheme::accentBright);
        AppIcons::paintNamed(p, QRectF(box.left() + pad, box.top() + pad, kTileIcon, kTileIcon), m_icon,
                             isChecked() ? accent : ThemeLook::color(&AppTheme::textSecondary));
        p.setFont(kTileTitle.font());
        p.setPen(kTileTitle.ink());
        const QString title = AppStrings::s(QString::fromLatin1(m_title));
        p.drawText(QRectF(box.left() + kTileTitleLeft, box.top() + pad, box.width() - kTileTitleLeft - pad, kTileIcon),
                   Qt::AlignLeft | Qt::AlignVCenter, title);
        if (m_badge) {
            const QString badge = AppStrings::s(QString::fromLatin1(m_badge));
            // The badge font has to be set before measuring, since the painter's metrics are those
            // of its current font.
            p.setFont(kTileBadge.font());
            const qreal w = p.fontMetrics().horizontalAdvance(badge) + kTileBadgePadding;
            // Laid out from the right edge: the pill grows to the left with its text and keeps the
            // same inset. A radius of half its height makes the ends round.
            const QRectF pill(box.right() - w - kTileBadgeInset, box.top() + kTileBadgeTop, w, kTileBadgeHeight);
            // A copy of the ink colour, made translucent for the fill; the text on top uses the
            // ink at its full strength.
            QColor bg = kTileBadge.ink();
            bg.setAlphaF(kTileBadgeTint);
            p.fillPath(rounded(pill, kTileBadgeHeight / 2), bg);
            p.setPen(kTileBadge.ink());
            p.drawText(pill, Qt::AlignCenter, badge);
        }
        p.setFont(kTileDescription.font());
        p.setPen(kTileDescription.ink());
        p.drawText(QRectF(box.left() + pad, box.top() + kTileDescriptionTop, box.width() - 2 * pad,
                          box.height() - kTileDescriptionTop - 8),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, AppStrings::s(QString::fromLatin1(m_description)));
    }

private:
    QString m_icon;
    const char *m_title;
    const char *m_description;
    const char *m_badge;
};

// The clickable start line: a calendar icon, the start (the area's text) and
// a chevron, on the field's fill and border (faded while disabled).
AppTapArea *startRow(std::function<void()> onTap, QWidget *parent)
{
    auto *row = AppTapArea::holder(std::move(onTap), parent, LiveStyle::kStartRow);
    row->setFixedHeight(LiveStyle::kStartRowHeight);
    // Width, height and text are read from the row at each paint, so a new start needs just
    // setText() and a repaint.
    row->setContent([row](QPainter &p) {
        using namespace LiveStyle;
        const qreal icon = kStartRowIcon;
        const int width = row->width();
        const int height = row->height();
        const qreal top = height / 2.0 - icon / 2;
        AppIcons::paintNamed(p, QRectF(12, top, icon, icon), QStringLiteral("calendar_today"),
                             ThemeLook::color(&AppTheme::accentBright));
        p.setFont(kStartRowText.font());
        p.setPen(kStartRowText.ink());
        // The text starts at 40 and leaves 32 on the right. In a row 400 wide it spans 40 to 368,
        // and the chevron begins at 370.
        p.drawText(QRectF(40, 0, width - 72, height), Qt::AlignLeft | Qt::AlignVCenter, row->text());
        AppIcons::paintNamed(p, QRectF(width - 30, top, icon, icon), QStringLiteral("chevron_right"),
                             ThemeLook::color(&AppTheme::textSecondary));
    });
    return row;
}

// An invited friend: the name and a remove icon on an accent-tinted pill; a click removes.
class InviteeChip : public AppTapArea
{
public:
    InviteeChip(const MeetingInvitee &f, QWidget *parent) : AppTapArea(LiveStyle::kInviteeChip, parent)
    {
        setObjectName(QStringLiteral("invitee-chip-") + f.userId);
        // The area's text is both what sizeHint() measures and what paintContent() draws; a friend
        // without a nickname shows the user id.
        setText(f.nickname.isEmpty() ? f.userId : f.nickname);
    }
    QSize sizeHint() const override
    {
        using namespace LiveStyle;
        return {QFontMetrics(kChipText.font()).horizontalAdvance(text()) + kChipExtra, kChipHeight};
    }

protected:
    void paintContent(QPainter &p) override
    {
        using namespace LiveStyle;
        p.setFont(kChipText.font());
        p.setPen(kChipText.ink());
        // The text box is 34 narrower than the chip and the remove icon starts 24 from the right
        // edge, so kChipExtra has to cover the padding and the icon's room or the name is cut.
        p.drawText(QRectF(kChipPadding, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        AppIcons::paintNamed(p, QRectF(width() - 24, height() / 2.0 - kChipMark / 2, kChipMark, kChipMark),
                             QStringLiteral("close"), ThemeLook::color(&AppTheme::textSecondary));
    }
};

// Chips placed left to right, wrapping onto new rows; as high as its rows.
class ChipFlow : public QWidget
{
public:
    using QWidget::QWidget;
    void relayout()
    {
        // Sets the height only when it differs from the one already fixed. Fixing a height can
        // cause another resize, which comes back here, and the test ends that round.
        const int h = place(width());
        if (h != minimumHeight() || h != maximumHeight())
            setFixedHeight(h);
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    // Places the chips and returns the height they need, 0 without chips. Say the gap is 8 and the
    // width 200: chips 90, 90 and 50 wide, each 30 high, start at 0, 98 and 196. The third would
    // end at 246, so it moves to x 0, y 38, and the result is 68.
    int place(int width)
    {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QObject *o : children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // isHidden() rather than !isVisible(): a chip that was shown counts even while the
            // form around it is not on screen yet. A new child counts as hidden until show() is
            // called.
            if (!w || w->isHidden())
                continue;
            const QSize size = w->sizeHint();
            // The test for x > 0 keeps a chip wider than the whole flow from wrapping before it is
            // placed; it gets a row to itself and is cut to the flow's width below.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + LiveStyle::kChipGap;
                rowHeight = 0;
            }
            w->setGeometry(x, y, std::min(size.width(), width), size.height());
            x += size.width() + LiveStyle::kChipGap;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }
};

// Closes `frame` when given, else hides the form (a form shown on its own).
void closeForm(ProfileChromeDialogFrame *frame, QWidget *form)
{
    // Hiding does not delete the form, so a form without a frame stays with its owner.
    if (frame)
        frame->closeDialog();
    else
        form->hide();
}

} // namespace

int LiveCreateDialog::snapDuration(int minutes)
{
    // Adding 2 before the integer division rounds to the nearest step: 62 gives 64 / 5 * 5 = 60,
    // and 63 gives 65. The clamp comes last, so 10 becomes 15 and 600 becomes 480.
    return std::clamp((minutes + 2) / 5 * 5, 15, 480);
}

QString LiveCreateDialog::durationText(int minutes)
{
    // Three forms so that no zero part is shown: 45 is minutes alone, 120 is 2 hours, 95 is 1 hour
    // and 35 minutes.
    if (minutes < 60)
        return AppStrings::f(QStringLiteral("live.minutes"), {{QStringLiteral("n"), QString::number(minutes)}});
    if (minutes % 60 == 0)
        return AppStrings::f(QStringLiteral("live.hours"), {{QStringLiteral("n"), QString::number(minutes / 60)}});
    return AppStrings::f(QStringLiteral("live.hoursMinutes"),
                         {{QStringLiteral("h"), QString::number(minutes / 60)}, {QStringLiteral("m"), QString::number(minutes % 60)}});
}

QString LiveCreateDialog::startText(const QDateTime &start)
{
    return AppStrings::f(QStringLiteral("live.startTime"),
                         {{QStringLiteral("date"), start.toString(QStringLiteral("yyyy-MM-dd"))},
                          {QStringLiteral("time"), start.toString(QStringLiteral("HH:mm"))}});
}

LiveCreateDialog *LiveCreateDialog::open(QWidget *context, LivePaneUser user, MeetingLobbyService *lobby, const QString &initialName)
{
    // The constructor has to run first, because it makes the two buttons handed to the frame.
    // m_frame is therefore still null during construction, and code there must not rely on it.
    auto *dialog = new LiveCreateDialog(std::move(user), lobby, initialName);
    dialog->m_frame = ProfileChromeDialogFrame::open(context, s("live.create"), dialog,
                                                     LiveStyle::kCreateDialog.width(), LiveStyle::kCreateDialog.height(),
                                                     {dialog->m_cancel, dialog->m_create});
    return dialog;
}

// The start defaults to one minute from now. `lobby` is kept as a plain pointer that submit()
// uses, so it must outlive the form's use of it.
LiveCreateDialog::LiveCreateDialog(LivePaneUser user, MeetingLobbyService *lobby, const QString &initialName, QWidget *parent)
    : QWidget(parent), m_user(std::move(user)), m_lobby(lobby), m_start(QDateTime::currentDateTime().addSecs(60))
{
    setObjectName(QStringLiteral("live-create-dialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(LiveStyle::kFormMargins);
    column->setSpacing(LiveStyle::kFormSpacing);
    // The order of these calls is the order on screen.
    buildTypeTiles(*column, content);
    buildBasics(*column, content, initialName);
    buildTiming(*column, content);
    buildVisibility(*column, content);
    buildInvitees(*column, content);
    column->addStretch(1);
    // QScrollArea::setWidget() turns the widget's background filling on, so it must come before
    // the lines that turn it off.
    scroll->setWidget(content);
    // The frame's background shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    buildActions();
    // Needs the public switch, the invite section and the chip flow, so it has to follow
    // buildVisibility() and buildInvitees().
    rebuildInvitees();
    // Focus waits for the event loop, since the form is not in its window yet. With the field as
    // the timer's context, the call is dropped if the field is gone by then.
    if (initialName.isEmpty())
        QTimer::singleShot(0, m_name, [name = m_name]() { name->setFocus(); });
}

void LiveCreateDialog::addSection(QVBoxLayout &column, QWidget *content, const char *key)
{
    column.addSpacing(LiveStyle::kSectionGap);
    column.addWidget(text(s(key), LiveStyle::kSectionTitle, content));
}

// The room type: voice (chosen at first) or video.
void LiveCreateDialog::buildTypeTiles(QVBoxLayout &column, QWidget *content)
{
    addSection(column, content, "live.type");
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(LiveStyle::kTilesSpacing);
    m_voiceTile = new TypeTile(QStringLiteral("mic"), "live.voicePlus", "live.voicePlusDesc", "live.recommend", content);
    m_voiceTile->setObjectName(QStringLiteral("live-type-voice"));
    m_videoTile = new TypeTile(QStringLiteral("videocam"), "live.videoPlus", "live.videoPlusDesc", nullptr, content);
    m_videoTile->setObjectName(QStringLiteral("live-type-video"));
    // Matches the initial value of m_type. setChecked() does not emit clicked(), so setType() is
    // not run here.
    m_voiceTile->setChecked(true);
    // Connected to clicked() rather than toggled(): setType() checks a tile itself, and that must
    // not call it again.
    connect(m_voiceTile, &QAbstractButton::clicked, this, [this]() { setType(QStringLiteral("voice_room")); });
    connect(m_videoTile, &QAbstractButton::clicked, this, [this]() { setType(QStringLiteral("video_live_room")); });
    tiles->addWidget(m_voiceTile);
    tiles->addWidget(m_videoTile);
    column.addLayout(tiles);
}

// The name and the description.
void LiveCreateDialog::buildBasics(QVBoxLayout &column, QWidget *content, const QString &initialName)
{
    addSection(column, content, "live.basic");
    column.addWidget(text(s("live.nameRequired"), LiveStyle::kFieldLabel, content));
    AppTextFieldLook nameLook;
    nameLook.height = LiveStyle::kNameHeight;
    m_name = new AppTextField(nameLook, content);
    m_name->setText(initialName);
    m_name->setObjectName(QStringLiteral("live-create-name"));
    // The hint is given as a function that looks the text up, not as a finished string.
    m_name->setHint([] { return AppStrings::s(QStringLiteral("live.nameHint")); });
    column.addWidget(m_name);
    column.addWidget(text(s("live.introOptional"), LiveStyle::kFieldLabel, content));
    m_description = new AppTextArea({}, content);
    m_description->setObjectName(QStringLiteral("live-create-intro"));
    m_description->setHint([] { return AppStrings::s(QStringLiteral("live.introHint")); });
    m_description->setFixedHeight(LiveStyle::kIntroHeight);
    column.addWidget(m_description);
}

// The start line and the duration slider with its value and ticks.
void LiveCreateDialog::buildTiming(QVBoxLayout &column, QWidget *content)
{
    addSection(column, content, "live.timeDuration");
    m_startRow = startRow([this]() { pickStart(); }, content);
    m_startRow->setObjectName(QStringLiteral("live-create-start"));
    m_startRow->setText(startText(m_start));
    column.addWidget(m_startRow);
    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(text(s("live.duration"), LiveStyle::kFieldLabel, content));
    durationRow->addStretch(1);
    m_durationText = text(QString(), LiveStyle::kDurationValue, content);
    m_durationText->setObjectName(QStringLiteral("live-create-duration-text"));
    // Room for the longest duration, so that no value is cut while the row
    // has not yet been laid out again for a new one.
    const QString longest = durationText(kLongestDuration);
    m_durationText->setMinimumWidth(QFontMetrics(m_durationText->font()).horizontalAdvance(longest) + LiveStyle::kDurationSlack);
    durationRow->addWidget(m_durationText);
    column.addLayout(durationRow);
    m_duration = new QSlider(Qt::Horizontal, content);
    m_duration->setObjectName(QStringLiteral("live-create-duration"));
    // The same limits as in snapDuration(); if they differed, the ends of the slider could not be
    // reached or would jump.
    m_duration->setRange(15, 480);
    m_duration->setSingleStep(5);
    m_duration->setPageStep(5);
    // Dragging can give any whole minute. For 62 the handler sets 60, which calls it again with
    // 60, and that second pass writes the text. It stops there because snapping a snapped value
    // changes nothing.
    connect(m_duration, &QSlider::valueChanged, this, [this](int v) {
        const int snapped = snapDuration(v);
        if (snapped != v) {
            m_duration->setValue(snapped);
            return;
        }
        m_durationText->setText(durationText(snapped));
    });
    // Must come after the label and the connection exist, as it writes to both the slider and the
    // text.
    setDuration(60);
    column.addWidget(m_duration);
    auto *ticks = new QHBoxLayout;
    const char *tickKeys[] = {"live.min15", "live.hour1", "live.hour4", "live.hour8"};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            ticks->addStretch(1);
        ticks->addWidget(text(s(tickKeys[i]), LiveStyle::kDurationTick, content));
    }
    column.addLayout(ticks);
}

// Whether anyone may join, with its hint.
void LiveCreateDialog::buildVisibility(QVBoxLayout &column, QWidget *content)
{
    addSection(column, content, "live.visibility");
    auto *visibility = new QHBoxLayout;
    auto *visibilityText = new QVBoxLayout;
    visibilityText->setSpacing(LiveStyle::kSwitchTextSpacing);
    visibilityText->addWidget(text(s("live.showPublic"), LiveStyle::kSwitchTitle, content));
    auto *hint = text(s("live.showPublicHint"), LiveStyle::kSwitchHint, content);
    hint->setWordWrap(true);
    visibilityText->addWidget(hint);
    visibility->addLayout(visibilityText, 1);
    // Starts private, so the invite section shows at first. A user's change goes through
    // setPublic(), the same path as a call from code.
    m_public = new AppSwitch(false, [this](bool on) { setPublic(on); }, content);
    m_public->setObjectName(QStringLiteral("live-create-public"));
    visibility->addWidget(m_public, 0, Qt::AlignVCenter);
    column.addLayout(visibility);
}

// A private meeting's invited friends: the add button and the chips.
void LiveCreateDialog::buildInvitees(QVBoxLayout &column, QWidget *content)
{
    // One widget around the label, button and chips, so that rebuildInvitees() can show or hide
    // them together.
    m_inviteSection = new QWidget(content);
    auto *invite = new QVBoxLayout(m_inviteSection);
    invite->setContentsMargins(LiveStyle::kInviteMargins);
    invite->setSpacing(LiveStyle::kInviteSpacing);
    auto *inviteHeader = new QHBoxLayout;
    inviteHeader->addWidget(text(s("live.invitePrivate"), LiveStyle::kFieldLabel, m_inviteSection), 1);
    m_add = new AppButton(AppButton::Kind::Text, keyText("live.inviteFriends"), m_inviteSection);
    m_add->setObjectName(QStringLiteral("live-create-add-invitees"));
    connect(m_add, &QAbstractButton::clicked, this, &LiveCreateDialog::pickInvitees);
    inviteHeader->addWidget(m_add);
    invite->addLayout(inviteHeader);
    // Held as a plain QWidget, because ChipFlow is local to this source and the header cannot name
    // it; rebuildInvitees() casts it back.
    m_chips = new ChipFlow(m_inviteSection);
    m_chips->setObjectName(QStringLiteral("live-create-invitees"));
    invite->addWidget(m_chips);
    column.addWidget(m_inviteSection);
}

// Cancel and create, placed by the dialog frame.
void LiveCreateDialog::buildActions()
{
    m_cancel = new AppButton(AppButton::Kind::Text, keyText("common.cancel"), this);
    m_cancel->setObjectName(QStringLiteral("live-create-cancel"));
    m_cancel->setForeground(&AppTheme::textPrimary);
    // m_frame is read at the click, not here, where it is still null.
    connect(m_cancel, &QAbstractButton::clicked, this, [this]() { closeForm(m_frame, this); });
    m_create = new AppButton(AppButton::Kind::Filled, keyText("live.create"), this);
    m_create->setObjectName(QStringLiteral("live-create-submit"));
    m_create->setMinimumExtent(LiveStyle::kCreateButton);
    // The returned task is dropped: a QCoro task starts at the call and runs on to its end without
    // being held.
    connect(m_create, &QAbstractButton::clicked, this, [this]() { submit(); });
}

void LiveCreateDialog::setType(const QString &type)
{
    // The string is stored as given and goes into the request unchanged. Any value other than
    // "video_live_room" selects the voice tile.
    m_type = type;
    (type == QLatin1String("video_live_room") ? m_videoTile : m_voiceTile)->setChecked(true);
}

void LiveCreateDialog::setPublic(bool on)
{
    // The switch is set before rebuildInvitees(), which reads it to decide whether the section
    // shows. As going public empties the list, going back to private starts without invitees.
    m_public->setValue(on);
    // Public: nobody needs an invitation, and the list empties.
    if (on)
        m_invitees.clear();
    rebuildInvitees();
}

void LiveCreateDialog::setDuration(int minutes)
{
    m_duration->setValue(snapDuration(minutes));
    // Written here too, because a slider set to the value it already has emits no valueChanged().
    m_durationText->setText(durationText(snapDuration(minutes)));
}

void LiveCreateDialog::setStart(const QDateTime &start)
{
    m_start = start;
    m_startRow->setText(startText(start));
    m_startRow->update();
}

void LiveCreateDialog::setInvitees(QList<MeetingInvitee> invitees)
{
    // The list is taken as given, even while the meeting is public; request() leaves it out in
    // that case.
    m_invitees = std::move(invitees);
    rebuildInvitees();
}

void LiveCreateDialog::removeInvitee(const QString &userId)
{
    // Removes each entry with this id, so duplicates go together; an unknown id changes nothing.
    m_invitees.removeIf([&](const MeetingInvitee &f) { return f.userId == userId; });
    rebuildInvitees();
}

void LiveCreateDialog::rebuildInvitees()
{
    m_inviteSection->setVisible(!m_public->value());
    // The old chips are deleted at once. Direct children only: a nested widget dies with its chip
    // and would otherwise be deleted twice.
    qDeleteAll(m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    for (const MeetingInvitee &f : m_invitees) {
        auto *chip = new InviteeChip(f, m_chips);
        // setSubmitting() reaches just the chips that exist when it runs, so one made during a
        // request has to start disabled.
        chip->setEnabled(!m_submitting);
        // Deleting the chip from its own click: remove once the click has returned.
        connect(chip, &QAbstractButton::clicked, this, [this, id = f.userId]() {
            // The id is copied, as the chip is deleted by the rebuild. With the form as context,
            // the timer's call is dropped if the form goes first.
            QTimer::singleShot(0, this, [this, id]() { removeInvitee(id); });
        });
        chip->show();
    }
    m_chips->setVisible(!m_invitees.isEmpty());
    // Runs after the chips were shown, since hidden ones are skipped. It is called directly
    // because a new set of chips does not resize the flow by itself.
    static_cast<ChipFlow *>(m_chips)->relayout();
}

void LiveCreateDialog::pickStart()
{
    if (m_submitting)
        return;
    // The pickers stay open after this method returns, and the form may be destroyed before they
    // answer.
    QPointer<LiveCreateDialog> self(this);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("live-create-date-picker"));
    calendar->setMinimumDate(QDate::currentDate());
    calendar->setMaximumDate(QDate::currentDate().addDays(365));
    calendar->setSelectedDate(m_start.date());
    // Days that cannot be chosen (before today, after the last day offered)
    // read as unavailable, as the days of the next and last month do; else
    // they look like any other day and a click on them does nothing.
    QTextCharFormat unavailable;
    unavailable.setForeground(calendar->palette().color(QPalette::Disabled, QPalette::Text));
    // Covers a full page on each side of the allowed range: 1 to 42 days before today, and 366 to
    // 407 days after it. A page that holds one allowed day has at most 41 others.
    for (int day = 1; day <= kCalendarCells; ++day) {
        calendar->setDateTextFormat(calendar->minimumDate().addDays(-day), unavailable);
        calendar->setDateTextFormat(calendar->maximumDate().addDays(day), unavailable);
    }
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Month and weekday names in the interface's language, not the system's.
    calendar->setLocale(AppStrings::language() == u"en" ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                        : QLocale(QLocale::Chinese, QLocale::China));
    auto *cancel = new AppButton(AppButton::Kind::Text, keyText("common.cancel"));
    cancel->setForeground(&AppTheme::textPrimary);
    auto *ok = new AppButton(AppButton::Kind::Filled, keyText("common.confirm"));
    ProfileChromeDialogFrame *dates = ProfileChromeDialogFrame::open(this, startText(m_start), calendar,
                                                                     LiveStyle::kDatePickerWidth, 0, {cancel, ok});
    connect(cancel, &QAbstractButton::clicked, dates, &ProfileChromeDialogFrame::closeDialog);
    // The second step opens from the first one's confirm button. Cancelling either dialog leaves
    // m_start as it was, because setStart() is called at the end alone.
    connect(ok, &QAbstractButton::clicked, dates, [self, dates, calendar]() {
        // Read before the frame closes, so that the calendar is not touched afterwards.
        const QDate date = calendar->selectedDate();
        dates->closeDialog();
        if (!self)
            return;
        // Then the time of that day.
        auto *time = new QTimeEdit(self->m_start.time());
        time->setObjectName(QStringLiteral("live-create-time-picker"));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        time->setMinimumHeight(LiveStyle::kTimeFieldHeight);
        auto *timeCancel = new AppButton(AppButton::Kind::Text, keyText("common.cancel"));
        timeCancel->setForeground(&AppTheme::textPrimary);
        auto *timeOk = new AppButton(AppButton::Kind::Filled, keyText("common.confirm"));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(LiveStyle::kTimeMargins);
        column->addWidget(time);
        ProfileChromeDialogFrame *times = ProfileChromeDialogFrame::open(
            self, date.toString(QStringLiteral("yyyy-MM-dd")), body, LiveStyle::kTimePickerWidth, 0,
            {timeCancel, timeOk});
        connect(timeCancel, &QAbstractButton::clicked, times, &ProfileChromeDialogFrame::closeDialog);
        connect(timeOk, &QAbstractButton::clicked, times, [self, times, time, date]() {
            // Also read before closing. Hour and minute alone are used below, so the default
            // start's seconds are dropped: confirming an unchanged 10:15:37 gives 10:15:00.
            const QTime t = time->time();
            times->closeDialog();
            if (self && !self->m_submitting)
                self->setStart(QDateTime(date, QTime(t.hour(), t.minute())));
        });
    });
}

void LiveCreateDialog::pickInvitees()
{
    if (m_submitting)
        return;
    QPointer<LiveCreateDialog> self(this);
    // The friends function is optional; without it the picker opens with an empty list.
    const QList<MeetingInvitee> friends = m_user.friends ? m_user.friends() : QList<MeetingInvitee>{};
    LiveInviteePicker::open(this, friends, m_invitees, [self](std::optional<QList<MeetingInvitee>> picked) {
        // The state is checked again at the answer, as the form may have closed, begun submitting
        // or become public meanwhile. No value keeps the invitees, while an empty list clears
        // them.
        if (self && picked && !self->m_submitting && !self->m_public->value())
            self->setInvitees(*picked);
    });
}

CreateMeetingRequest LiveCreateDialog::request() const
{
    CreateMeetingRequest r;
    // Trimming turns a name of spaces into an empty one, which submit() then refuses.
    r.name = m_name->text().trimmed();
    r.description = m_description->text().trimmed();
    r.hostId = m_user.id;
    r.hostName = m_user.nickname.isEmpty() ? m_user.id : m_user.nickname;
    r.hostAvatar = m_user.avatarUrl ? m_user.avatarUrl(m_user.id) : QString();
    // Milliseconds since the epoch in UTC, so the value does not depend on the reader's time zone.
    r.startTime = m_start.toMSecsSinceEpoch();
    r.duration = snapDuration(m_duration->value());
    r.showToPublic = m_public->value();
    r.meetingType = m_type;
    // Set for voice rooms alone; for another type the field keeps its default.
    if (m_type == QLatin1String("voice_room"))
        r.rtcEngine = QStringLiteral("livekit");
    // Invitees go out just for a private meeting, with the user id standing in for an empty
    // nickname. The avatar function, when set, wins over the avatar stored with the friend.
    if (!r.showToPublic) {
        for (const MeetingInvitee &f : m_invitees)
            r.invitees.append({f.userId, f.nickname.isEmpty() ? f.userId : f.nickname,
                               m_user.avatarUrl ? m_user.avatarUrl(f.userId) : f.avatar});
    }
    return r;
}

void LiveCreateDialog::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    for (QWidget *w : std::initializer_list<QWidget *>{m_voiceTile, m_videoTile, m_name, m_description, m_startRow,
                                                       m_duration, m_add, m_cancel})
        w->setEnabled(!submitting);
    // The switch is not in the list above. It gets an empty callback during a request and the
    // setPublic() one again afterwards.
    m_public->setOnChanged(submitting ? AppSwitch::OnChanged{} : [this](bool on) { setPublic(on); });
    for (QWidget *chip : m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        chip->setEnabled(!submitting);
    m_create->setBusy(submitting);
    m_create->setEnabled(!submitting);
    // A form shown on its own has no frame to lock. During a request the frame holds a close
    // handler that does nothing; afterwards it gets an empty function, which means no handler.
    if (m_frame) {
        m_frame->titleBar()->closeButton()->setEnabled(!submitting);
        m_frame->setOnClose(submitting ? std::function<void()>([] {}) : std::function<void()>{});
    }
}

QCoro::Task<void> LiveCreateDialog::submit()
{
    // Stops a second call while the first one waits for its answer.
    if (m_submitting)
        co_return;
    // A copy held by the coroutine, so what is sent stays fixed through the wait. The name is
    // checked before setSubmitting(), so refusing it leaves nothing to undo.
    const CreateMeetingRequest r = request();
    if (r.name.isEmpty()) {
        AppSnackBar::show(this, s("live.needName"));
        co_return;
    }
    QPointer<LiveCreateDialog> self(this);
    setSubmitting(true);
    const std::optional<MeetingSummary> created = co_await m_lobby->create(r);
    // The event loop runs during the wait and the form may be deleted in it. In that case no
    // member may be touched, so this test comes before anything else.
    if (!self)
        co_return;
    // Unlocks first: after a failure the form is ready for another try, and on success the frame
    // has lost its do-nothing close handler before closeForm() runs.
    setSubmitting(false);
    // An answer without an id counts as a failure, just like no answer.
    if (!created || created->id.isEmpty()) {
        AppSnackBar::show(this, s("live.createFailed"));
        co_return;
    }
    // `this->` is needed because the local `created` hides the signal. The form is used again on
    // the next line, so a directly connected slot must not delete it.
    emit this->created(*created);
    closeForm(m_frame, this);
}
