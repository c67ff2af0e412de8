/*
 * Collects a post's text, its pictures or one video, and its audience, and hands them to a
 * MomentPublisher. The state sits in plain members; methods change these and then call sync, which
 * brings the widgets in line. Picking, probing and publishing are coroutines, so after an await
 * they first make sure that the page still exists. While m_busy is set a layer covers the page and
 * requests to close are refused. closed() is emitted both for a cancel and after a successful
 * post, and it is up to the listener to remove the page.
 */
#include "app/social/moments/compose_moment_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/compose_moment_widgets.h"
#include "app/social/moments/moment_file_dialog.h"
#include "app/social/moments/moment_publisher.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_port.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_folders.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_text_field.h"
#include "app/ui/theme_fill.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Type 0 has no case of its own: it and any unknown number read as friends.
QString visibilityKey(int type)
{
    switch (type) {
    case 1: return QStringLiteral("moments.visPrivate");
    case 2: return QStringLiteral("moments.visPartial");
    case 3: return QStringLiteral("moments.visExclude");
    default: return QStringLiteral("moments.visFriends");
    }
}

// The layer over the page while busy: absorbs every input, shows a ring and the status.
class BusyLayer : public QWidget
{
public:
    // The layer belongs to no layout, so the page sizes it in resizeEvent. It has no key handler:
    // an Escape pressed over it passes on to the page, where requestClose refuses while busy.
    explicit BusyLayer(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("compose-busy"));
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor::fromRgba(MomentsStyle::Compose::kBusyScrim));
        const qreal ring = MomentsStyle::Compose::kBusyRing;
        // Centred, then raised by kBusyRingRise to leave room for the status below. In a layer 400
        // wide, a ring of 40 starts at x = 200 - 20 = 180.
        AppSpinner::paintRing(p, QRectF(width() / 2.0 - ring / 2, height() / 2.0 - ring / 2 - MomentsStyle::Compose::kBusyRingRise, ring, ring),
                              0, QColor::fromRgba(MomentsStyle::onScrim()), MomentsStyle::Compose::kBusyRingWidth);
    }
    // QWidget's own handlers ignore these events; accepting them ends them at the layer.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }
};

// A friend of the audience list: a click anywhere on the row ticks it, not
// only on the box and the name.
class AudienceRow : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // The button asks this on press and again on release, so both must fall inside the row for it
    // to tick.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace

// The build order is the order on screen. wire and sync touch widgets from all the build methods
// and must follow them. loadDefaultVisibility comes last because it can lead to setVisibility,
// which needs the audience widgets.
ComposeMomentPage::ComposeMomentPage(MomentsController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    setObjectName(QStringLiteral("compose-moment"));
    // These three are replaceable members, tested before use, so an empty one turns its action
    // off. inspectVideo captures nothing of the page, which lets a running probe outlast it.
    pickImageFiles = [this] { return chooseMomentFiles(this, AppFolders::imageFilter(), true); };
    pickVideoFile = [this] { return chooseMomentFile(this, AppFolders::videoFilter()); };
    inspectVideo = [](QString path) { return MomentVideoProbe::inspect(std::move(path)); };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *page = new ThemeFill(&AppTheme::pageGray);
    root->addWidget(page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(MomentsStyle::Compose::kBodyPadding);
    body->setSpacing(0);
    buildEditor(*body);
    buildMedia(*body);
    body->addSpacing(MomentsStyle::Compose::kSectionGap);
    buildVisibility(*body);
    buildAudience(*body);
    buildBanner(*body);
    // Takes up the spare height, so that the sections stay together at the top.
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    buildBusyLayer();
    wire(controller);
    sync();
    loadDefaultVisibility();
}

// The navigation bar (below the window's title-bar buttons): cancel, title, publish.
QWidget *ComposeMomentPage::buildBar()
{
    auto *bar = new QWidget;
    bar->setFixedHeight(MomentsStyle::Compose::kBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(MomentsStyle::Compose::kBarPadding);
    m_cancel = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); });
    m_cancel->setObjectName(QStringLiteral("compose-cancel"));
    row->addWidget(m_cancel);
    row->addStretch(1);
    row->addWidget(AppLabel::key(QStringLiteral("moments.composeTitle"), MomentsStyle::Compose::kTitle));
    row->addStretch(1);
    m_publish = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("moments.publish")); });
    m_publish->setObjectName(QStringLiteral("compose-publish"));
    m_publish->setBackground(&AppTheme::filledButtonBg);
    row->addWidget(m_publish);
    return bar;
}

// The text and its counter.
void ComposeMomentPage::buildEditor(QVBoxLayout &body)
{
    // The post's text sits on the page itself: no box around it.
    AppTextFieldLook editorLook;
    editorLook.fill = {};
    editorLook.border = {};
    editorLook.focusBorder = {};
    editorLook.padding = 0;
    editorLook.paddingV = 0;
    editorLook.fontSize = MomentsStyle::Compose::kEditorText;
    m_editor = new AppTextArea(editorLook);
    m_editor->setObjectName(QStringLiteral("compose-editor"));
    m_editor->setHint([] { return AppStrings::s(QStringLiteral("moments.hint")); });
    // The minimum is counted in lines of the editor's font: with a line spacing of 20 and six
    // lines it would be 120. It is worked out once, here.
    m_editor->setMinimumHeight(int(QFontMetrics(ThemeLook::font(MomentsStyle::Compose::kEditorText)).lineSpacing() * MomentsStyle::Compose::kEditorLines));
    body.addWidget(m_editor);
    // A placeholder: sync puts in the real count and limit before the constructor ends.
    m_counter = AppLabel::plain(QStringLiteral("0/2000"), MomentsStyle::Compose::kCounter);
    m_counter->setAlignment(Qt::AlignRight);
    body.addWidget(m_counter);
    body.addSpacing(MomentsStyle::Compose::kCounterGap);
}

// The pictures, or the video and the button that adds one.
void ComposeMomentPage::buildMedia(QVBoxLayout &body)
{
    // Grid and preview both exist from the start, and sync shows the one that fits: the preview
    // when there is a video, otherwise the grid.
    m_grid = new ComposeImageGrid;
    body.addWidget(m_grid);
    m_preview = new ComposeVideoPreview;
    body.addWidget(m_preview, 0, Qt::AlignLeft);
    m_addVideo = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("moments.addVideo")); });
    m_addVideo->setObjectName(QStringLiteral("compose-add-video"));
    auto *videoRow = new QHBoxLayout;
    videoRow->addWidget(m_addVideo);
    videoRow->addStretch(1);
    body.addLayout(videoRow);
}

// Who can see it: the row that opens the choice.
void ComposeMomentPage::buildVisibility(QVBoxLayout &body)
{
    auto *visibilityRow = AppTapArea::holder([this] { showVisibilityMenu(); }, nullptr);
    visibilityRow->setObjectName(QStringLiteral("compose-visibility"));
    auto *vis = new QHBoxLayout(visibilityRow);
    vis->setContentsMargins(MomentsStyle::Compose::kVisibilityPadding);
    vis->addWidget(new AppIconView(0xE6BD, MomentsStyle::Compose::kVisibilityIcon, &AppTheme::textPrimary));
    vis->addSpacing(MomentsStyle::Compose::kVisibilityIconGap);
    vis->addWidget(AppLabel::key(QStringLiteral("moments.whoCanSee"), MomentsStyle::Compose::kVisibilityLabel));
    vis->addStretch(1);
    // The label reads m_visibility whenever it is refreshed, so a change of type needs no new text
    // passed in; sync does the refresh.
    m_visibilityValue = new AppLabel(MomentsStyle::Compose::kVisibilityValue,
                                     [this] { return AppStrings::s(visibilityKey(m_visibility)); });
    vis->addWidget(m_visibilityValue);
    vis->addSpacing(MomentsStyle::Compose::kVisibilityValueGap);
    vis->addWidget(new AppIconView(0xE15F, MomentsStyle::Compose::kVisibilityChevron, &AppTheme::textSecondary));
    body.addWidget(visibilityRow);
}

// The friends who may (or may not) see it, for the partial types.
void ComposeMomentPage::buildAudience(QVBoxLayout &body)
{
    // Under type 3 the ticked friends are those who must not see the post, so the same list needs
    // the opposite heading.
    m_audienceTitle = new AppLabel(MomentsStyle::Compose::kAudienceTitle, [this] {
        return AppStrings::s(m_visibility == 3 ? QStringLiteral("moments.pickHidden") : QStringLiteral("moments.pickVisible"));
    });
    body.addWidget(m_audienceTitle);
    body.addSpacing(MomentsStyle::Compose::kAudienceTitleGap);
    m_audienceBox = new ThemeFill(&AppTheme::surface, MomentsStyle::Compose::kAudienceRadius);
    m_audienceBox->setObjectName(QStringLiteral("compose-audience"));
    // rebuildAudience reads this maximum back to cap the minimum height it sets.
    m_audienceBox->setMaximumHeight(MomentsStyle::Compose::kAudienceMaxHeight);
    auto *audienceColumn = new QVBoxLayout(m_audienceBox);
    audienceColumn->setContentsMargins(0, 0, 0, 0);
    auto *audienceScroll = new QScrollArea;
    audienceScroll->setFrameShape(QFrame::NoFrame);
    audienceScroll->setWidgetResizable(true);
    audienceScroll->viewport()->setAutoFillBackground(false);
    auto *audienceList = new QWidget;
    audienceList->setAutoFillBackground(false);
    // The rows go into this inner layout, which rebuildAudience empties and refills; the box
    // around it holds just the scroll area.
    m_audienceRows = new QVBoxLayout(audienceList);
    m_audienceRows->setContentsMargins(MomentsStyle::Compose::kAudiencePadding);
    m_audienceRows->setSpacing(0);
    audienceScroll->setWidget(audienceList);
    audienceColumn->addWidget(audienceScroll);
    body.addWidget(m_audienceBox);
}

// Why the last attempt failed.
void ComposeMomentPage::buildBanner(QVBoxLayout &body)
{
    m_banner = new ThemeFill(&AppTheme::dangerBg, MomentsStyle::Compose::kBannerRadius);
    m_banner->setObjectName(QStringLiteral("compose-error"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(MomentsStyle::Compose::kBannerPadding);
    bannerRow->addWidget(new AppIconView(0xE238, MomentsStyle::Compose::kBannerIcon, &MomentsStyle::errorRed));
    bannerRow->addSpacing(MomentsStyle::Compose::kBannerIconGap);
    // Reads m_error when refreshed. Without an error the text is empty, and sync hides the whole
    // banner.
    m_bannerText = new AppLabel(MomentsStyle::Compose::kBannerText, [this] { return m_error.value_or(QString()); });
    m_bannerText->setWordWrap(true);
    bannerRow->addWidget(m_bannerText, 1);
    body.addSpacing(MomentsStyle::Compose::kBannerGap);
    body.addWidget(m_banner);
}

// The layer over the page while publishing: a ring and the status under it.
void ComposeMomentPage::buildBusyLayer()
{
    // A child of the page but in none of its layouts, so that it can lie over everything else.
    m_overlay = new BusyLayer(this);
    auto *overlayColumn = new QVBoxLayout(m_overlay);
    overlayColumn->addStretch(1);
    // The gap is part of the group centred between the two stretches, so it pushes the status
    // below the middle, away from the raised ring.
    overlayColumn->addSpacing(MomentsStyle::Compose::kBusyTextGap);
    m_overlayText = new AppLabel(MomentsStyle::Compose::kBusyText, [this] { return m_status; });
    m_overlayText->setAlignment(Qt::AlignHCenter);
    overlayColumn->addWidget(m_overlayText);
    overlayColumn->addStretch(1);
    m_overlay->hide();
}

void ComposeMomentPage::wire(MomentsController &controller)
{
    connect(m_editor, &AppTextArea::textChanged, this, [this] {
        const QString current = m_editor->toPlainText();
        // size() counts UTF-16 units, so a character outside the basic plane, such as many emoji,
        // uses up two.
        if (current.size() > kMaxLength) {
            // Further input is cut off.
            const QSignalBlocker block(m_editor);
            // The signals are blocked because this would otherwise call the handler again from
            // within itself; the sync below then runs once, on the shortened text.
            m_editor->setPlainText(current.left(kMaxLength));
            // Setting the text puts the cursor at the start, and further typing would go in there.
            m_editor->moveCursor(QTextCursor::End);
        }
        sync();
    });
    connect(m_cancel, &AppButton::clicked, this, &ComposeMomentPage::requestClose);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Lets Escape work while a child such as the editor has the focus, even if that child keeps
    // the key to itself.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ComposeMomentPage::requestClose);
    // The task's handle is dropped and the task runs on; publish itself turns away a second start
    // through m_busy.
    connect(m_publish, &AppButton::clicked, this, [this] { publish(); });
    connect(m_addVideo, &AppButton::clicked, this, [this] { pickVideo(); });
    connect(m_grid, &ComposeImageGrid::addClicked, this, [this] { pickImages(); });
    connect(m_grid, &ComposeImageGrid::removeClicked, this, &ComposeMomentPage::removeImage);
    connect(m_preview, &ComposeVideoPreview::removeClicked, this, &ComposeMomentPage::removeVideo);
    // The audience list follows the user's friends as the window learns them.
    connect(&controller, &MomentsController::changed, this, [this] {
        // Rows are rebuilt when the friends differ from those they were made from, so other
        // changes leave the rows and the scroll position alone.
        if (m_controller && (m_visibility == 2 || m_visibility == 3) && m_controller->friends() != m_audienceFriends)
            rebuildAudience();
    });
}

// A probe still running at this point is not covered here: useVideo discards its poster when it
// finds the page gone.
ComposeMomentPage::~ComposeMomentPage()
{
    // Published or dropped, the post is done with its poster.
    if (m_video)
        MomentVideoProbe::discardPoster(m_video->posterPath);
}

QCoro::Task<void> ComposeMomentPage::loadDefaultVisibility()
{
    if (!m_controller)
        co_return;
    QPointer<ComposeMomentPage> guard(this);
    const MomentsResult<Json> settings = co_await m_controller->api().settings();
    // A type the user chose already stays; an unreadable setting leaves "friends".
    if (!guard || m_visibilityChosen || !settings.ok())
        co_return;
    // Of the stored values, 1 alone is applied; any other result leaves the type as it is.
    if (qv::json::integer(*settings, {"defaultVisibility"}) == 1) {
        setVisibility(1);
        // setVisibility marks the type as the user's choice, which a stored default is not, so the
        // mark is taken back.
        m_visibilityChosen = false;
    }
}

// Also runs while the layer is hidden, so it already has the right size when it appears.
void ComposeMomentPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void ComposeMomentPage::focusEditor()
{
    m_editor->setFocus();
}

QString ComposeMomentPage::text() const
{
    return m_editor->toPlainText();
}

// Passes through the same textChanged handler as typing, so a text over kMaxLength is cut and the
// counter follows.
void ComposeMomentPage::setText(const QString &text)
{
    m_editor->setPlainText(text);
}

// Blanks alone are no text; one picture or a video is enough without any. A missing audience does
// not count here: publish reports it when the button is pressed.
bool ComposeMomentPage::canPublish() const
{
    return !text().trimmed().isEmpty() || !m_images.isEmpty() || m_video.has_value();
}

// Derives visibility, enabling and texts from the members and changes none of these, so it can
// follow any change and be repeated freely.
void ComposeMomentPage::sync()
{
    // Counts the text as typed: three blanks show as 3, though canPublish trims them and the
    // button stays disabled.
    m_counter->setTextSource([n = text().size()] { return QStringLiteral("%1/%2").arg(n).arg(kMaxLength); });
    m_publish->setEnabled(canPublish() && !m_busy);
    m_publish->setBusy(m_busy);
    // A post has pictures or a video, not both, so a video hides the grid as well as the button
    // that would add another.
    m_grid->setVisible(!m_video);
    m_addVideo->setVisible(!m_video);
    m_addVideo->setEnabled(!m_busy);
    m_preview->setVisible(m_video.has_value());
    const bool audience = m_visibility == 2 || m_visibility == 3;
    m_audienceTitle->setVisible(audience);
    m_audienceBox->setVisible(audience);
    m_audienceTitle->refresh();
    m_visibilityValue->refresh();
    m_banner->setVisible(m_error.has_value());
    m_bannerText->refresh();
    m_overlayText->refresh();
    m_overlay->setVisible(m_busy);
    if (m_busy) {
        // Raised above the page's other children and given the focus, so that typing no longer
        // goes to the editor.
        m_overlay->raise();
        m_overlay->setFocus();
    }
}

// Sets flag and status with a single sync. A status given here does not enter m_statusHistory,
// unlike one passed to setStatus.
void ComposeMomentPage::setBusy(bool busy, const QString &status)
{
    m_busy = busy;
    m_status = status;
    sync();
}

// Receives the publisher's progress. An empty status blanks the shown text but is not recorded in
// the history.
void ComposeMomentPage::setStatus(const QString &status)
{
    m_status = status;
    if (!status.isEmpty())
        m_statusHistory.append(status);
    sync();
}

// No value hides the banner. useVideo and publish write m_error directly instead, because a
// setBusy call follows there and does the sync.
void ComposeMomentPage::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    sync();
}

// Empty paths and paths already held are skipped without using up a place: with two places left,
// [a, a, b, c] adds a and b. Paths are compared as text, so two spellings of one file count as two
// pictures.
void ComposeMomentPage::addImages(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (m_images.size() >= kMaxImages)
            break;
        if (path.isEmpty() || m_images.contains(path))
            continue;
        m_images.append(path);
    }
    m_images = m_images.mid(0, kMaxImages);
    m_grid->setImages(m_images);
    sync();
}

// Later pictures move down by one, so the grid gets the whole list again; otherwise its next index
// would point at the wrong picture.
void ComposeMomentPage::removeImage(int index)
{
    if (index < 0 || index >= m_images.size() || m_busy)
        return;
    m_images.removeAt(index);
    m_grid->setImages(m_images);
    sync();
}

QCoro::Task<void> ComposeMomentPage::pickImages()
{
    if (m_busy || !pickImageFiles)
        co_return;
    // Tested before the dialog opens, to spare the user a choice that would be refused, and once
    // more after it.
    if (m_video) {
        setError(AppStrings::s(QStringLiteral("moments.videoWithPhotos")));
        co_return;
    }
    QPointer<ComposeMomentPage> guard(this);
    QCoro::Task<QStringList> picking = pickImageFiles();
    const QStringList picked = co_await picking;
    // The page may have closed, or taken a video, while the dialog was open.
    if (!guard || picked.isEmpty() || m_busy)
        co_return;
    if (m_video) {
        setError(AppStrings::s(QStringLiteral("moments.videoWithPhotos")));
        co_return;
    }
    // addImages applies the limit, so the user may pick more files than there is room for.
    addImages(picked);
}

// Turns down a page that is busy, has pictures or already has a video, the last two with a message
// of their own, before any dialog opens.
QCoro::Task<void> ComposeMomentPage::pickVideo()
{
    if (m_busy)
        co_return;
    if (!m_images.isEmpty()) {
        setError(AppStrings::s(QStringLiteral("moments.videoWithPhotos")));
        co_return;
    }
    if (m_video) {
        setError(AppStrings::s(QStringLiteral("moments.oneVideo")));
        co_return;
    }
    if (!pickVideoFile)
        co_return;
    QPointer<ComposeMomentPage> guard(this);
    QCoro::Task<std::optional<QString>> picking = pickVideoFile();
    const std::optional<QString> path = co_await picking;
    // m_busy is left out of this test because useVideo checks it before doing anything.
    if (!guard || !path || path->isEmpty())
        co_return;
    // Pictures or a video may have been chosen while the dialog was open.
    if (!m_images.isEmpty() || m_video) {
        setError(AppStrings::s(m_video ? QStringLiteral("moments.oneVideo") : QStringLiteral("moments.videoWithPhotos")));
        co_return;
    }
    const QString chosen = *path;
    QCoro::Task<void> inspecting = useVideo(chosen);
    // Nothing may touch the page after this await, as it can be gone by then and the guard is not
    // tested again.
    co_await inspecting;
}

// The path is taken by value so that it lasts through the await. The outcome goes into m_video or
// m_error first, and the closing setBusy(false) shows it in one sync.
QCoro::Task<void> ComposeMomentPage::useVideo(QString path)
{
    if (m_busy || !inspectVideo)
        co_return;
    // Clears the member alone; the setBusy call that follows syncs and so hides the old banner.
    m_error.reset();
    setBusy(true);
    QPointer<ComposeMomentPage> guard(this);
    const MomentVideoInspection inspection = co_await inspectVideo(path);
    if (!guard) {
        // The page's destructor has already run and knew nothing of this poster, so it is
        // discarded here.
        if (inspection.video)
            MomentVideoProbe::discardPoster(inspection.video->posterPath);
        co_return;
    }
    if (inspection.video) {
        // From here on the page is responsible for the poster file: removeVideo or the destructor
        // discards it.
        m_video = inspection.video;
        m_preview->setVideo(m_video->posterPath, m_video->durationMs);
    } else if (inspection.rejected == MomentVideoRejected::Big) {
        m_error = AppStrings::s(QStringLiteral("moments.videoTooBig"));
    } else if (inspection.rejected == MomentVideoRejected::Long) {
        m_error = AppStrings::s(QStringLiteral("moments.videoTooLong"));
    } else {
        m_error = AppStrings::s(QStringLiteral("moments.videoReadFailed"));
    }
    setBusy(false);
}

void ComposeMomentPage::removeVideo()
{
    if (m_busy)
        return;
    // The discard needs the poster's path, so m_video is reset afterwards.
    if (m_video)
        MomentVideoProbe::discardPoster(m_video->posterPath);
    m_video.reset();
    sync();
}

// A type outside 0 to 3 is ignored. The ticks are dropped even if the same type is picked again:
// friends ticked to see the post under 2 would be shut out by the same ticks under 3. The type
// must be stored before rebuildAudience, which makes rows for 2 and 3 alone.
void ComposeMomentPage::setVisibility(int type)
{
    if (type < 0 || type > 3)
        return;
    m_visibility = type;
    m_visibilityChosen = true;
    m_audience.clear();
    rebuildAudience();
    sync();
}

// One set serves both types: under 2 it holds those who may see the post, under 3 those who may
// not. There is no sync because sync reads nothing from it; publish tests it.
void ComposeMomentPage::setAudienceMember(const QString &uid, bool included)
{
    if (included)
        m_audience.insert(uid);
    else
        m_audience.remove(uid);
}

// Runs after a change of type or of the friends, and keeps the ticks of friends who are still
// listed. The box grows with its rows up to its maximum: with a maximum of 200, rows that need 120
// give a minimum of 120, and rows that need 500 give 200.
void ComposeMomentPage::rebuildAudience()
{
    // Rows can be deleted at once because a row's own signal leads to setAudienceMember, which
    // does not come back here.
    while (QLayoutItem *item = m_audienceRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Emptied even when no rows follow, so that it matches what the list shows.
    m_audienceFriends.clear();
    if (!m_controller || (m_visibility != 2 && m_visibility != 3))
        return;
    m_audienceFriends = m_controller->friends();
    QSet<QString> listed;
    for (const FriendEntity &f : std::as_const(m_audienceFriends)) {
        listed.insert(f.userUid);
        auto *box = new AudienceRow(f.displayName());
        box->setObjectName(QStringLiteral("audience-") + f.userUid);
        box->setFont(ThemeLook::font(MomentsStyle::Compose::kAudienceText));
        // Set before toggled is connected, so restoring a tick does not call setAudienceMember.
        box->setChecked(m_audience.contains(f.userUid));
        const QString uid = f.userUid;
        connect(box, &QCheckBox::toggled, this, [this, uid](bool on) { setAudienceMember(uid, on); });
        m_audienceRows->addWidget(box);
    }
    // With {u1, u2} ticked and u2 and u3 listed, {u2} remains.
    m_audience.intersect(listed); // friends gone from the list are no audience
    // The box shows its rows whole, up to its maximum (then it scrolls): the
    // page's own layout would squeeze a scroll area down to a sliver.
    m_audienceBox->setMinimumHeight(std::min(m_audienceBox->maximumHeight(), m_audienceRows->sizeHint().height()));
}

void ComposeMomentPage::showVisibilityMenu()
{
    if (m_busy)
        return;
    QList<AppPopupItem> items;
    // The entry's key is the type as a number, turned back by toInt once the menu finishes.
    // Entries other than the current one get blanks in place of the tick to keep the texts in
    // line.
    for (int type = 0; type < 4; ++type)
        items.append(AppPopupItem{QString::number(type),
                                  (type == m_visibility ? QStringLiteral("✓ ") : QStringLiteral("    "))
                                      + AppStrings::s(visibilityKey(type))});
    QWidget *row = findChild<QWidget *>(QStringLiteral("compose-visibility"));
    // Places the menu under the row and flush with its right edge: a row 500 wide and a menu width
    // of 180 give x = 320. The cursor's position serves if the row is not found.
    const QPoint at = row ? row->mapToGlobal(QPoint(row->width() - MomentsStyle::Compose::kVisibilityMenuWidth, row->height())) : QCursor::pos();
    if (AppPopupMenu *menu = AppPopupMenu::open(this, at, items)) {
        QPointer<ComposeMomentPage> guard(this);
        connect(menu, &AppPopupMenu::finished, this, [guard](bool chosen, const QString &key) {
            // A menu closed without a choice leaves both type and ticks as they were.
            if (guard && chosen)
                guard->setVisibility(key.toInt());
        });
    }
}

// Checks the draft, locks the page through setBusy and waits for the publisher. No value back
// means success; a string is the error to show in the banner.
QCoro::Task<void> ComposeMomentPage::publish()
{
    if (m_busy || !m_controller)
        co_return;
    const QString content = text().trimmed();
    // The same rule as canPublish, for a call that does not come from the button.
    if (content.isEmpty() && m_images.isEmpty() && !m_video) {
        setError(AppStrings::s(QStringLiteral("moments.needContent")));
        co_return;
    }
    // Types 0 and 1 need no list, but 2 and 3 mean nothing without one.
    if ((m_visibility == 2 || m_visibility == 3) && m_audience.isEmpty()) {
        setError(AppStrings::s(QStringLiteral("moments.needAudience")));
        co_return;
    }
    m_statusHistory.clear();
    m_error.reset();
    setBusy(true);
    QPointer<ComposeMomentPage> guard(this);
    QPointer<MomentsController> controller = m_controller;
    // A QSet has no fixed order, so the list is sorted to be the same for the same ticks. After a
    // switch to type 0 or 1 it is empty, since setVisibility cleared the set.
    QStringList audience(m_audience.cbegin(), m_audience.cend());
    audience.sort();
    // The page is the parent, so a page destroyed while publishing takes the publisher along. That
    // is why guard is tested before this pointer is used again.
    auto *publisher = new MomentPublisher(*m_controller, this);
    connect(publisher, &MomentPublisher::progress, this, &ComposeMomentPage::setStatus);
    // The draft is a copy; the page keeps its own text, media and ticks for another try.
    MomentDraftInput input{content, m_visibility, audience, m_images, m_video};
    auto publishing = publisher->publish(std::move(input));
    const std::optional<QString> failure = co_await publishing;
    if (!guard || !controller)
        co_return;
    publisher->deleteLater();
    if (!failure) {
        // The flag must be down before closed() goes out, or a listener that calls requestClose
        // would be refused.
        m_busy = false;
        emit closed();
        co_return;
    }
    m_status.clear();
    // The draft is left untouched, so the user can read the error and publish again.
    m_error = failure;
    setBusy(false);
}

// Refusing while busy covers the cancel button and Escape alike, so neither can drop the page in
// the middle of a probe or a post.
void ComposeMomentPage::requestClose()
{
    if (m_busy)
        return;
    emit closed();
}

// Takes an Escape that arrives as an ordinary key event, beside the shortcut set up in wire; other
// keys go on to QWidget.
void ComposeMomentPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}
