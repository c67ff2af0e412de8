/*
 * Shows a video with its controls painted and laid out over the picture. Frames come straight from
 * the backend into m_frame and are drawn by paintEvent, while playback state lives in the
 * VideoPlayerState session. Clicks, drags and keys are passed to the session; when it signals a
 * change, sync() reads its state back into the widgets, so the widgets hold no playback state of
 * their own. The session must exist before the page is painted or synced, and it is torn down
 * before the rest of the page.
 */
#include "app/chat/pages/desktop_video_player_page.h"

#include "app/chat/pages/pages_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/media/media_cache.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

// A thin slider 0..1: white active track and thumb, white-at-30 % rest.
class VideoSlider : public QWidget
{
    Q_OBJECT
public:
    // `thumb` is the radius of the knob, not its diameter, and it also sets the inset of the track
    // at both ends.
    VideoSlider(int thumb, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_thumb(thumb)
    {
        const int diameter = 2 * thumb;
        setFixedHeight(diameter + ChatStyle::Pages::kSliderPadding);
        setCursor(Qt::PointingHandCursor);
    }
    // Emits no signal, so sync() can push the session's position or volume in here without it
    // coming back as a user's drag.
    void setValue(double v)
    {
        m_value = std::clamp(v, 0.0, 1.0);
        update();
    }
    double value() const { return m_value; }

signals:
    // dragged comes on the press and on each move while the button is held, released once at the
    // end. Neither changes m_value: the knob moves when the owner calls setValue.
    void dragged(double value);
    void released(double value);

protected:
    // Turns a mouse position into 0..1 along the inset track. With a width of 212 and a thumb of 6
    // the track is 200 long, so x = 56 gives 0.25 and x = 2 is clamped to 0. A widget with no room
    // for a track gives 0 instead of dividing by zero.
    double at(const QPointF &p) const
    {
        const double w = width() - 2.0 * m_thumb;
        return w <= 0 ? 0.0 : std::clamp((p.x() - m_thumb) / w, 0.0, 1.0);
    }
    // A plain click already counts as a drag, so the value jumps to the pointer at once. The event
    // stays accepted and does not go on to the page, where a left press would toggle play.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (!isEnabled())
            return;
        m_dragging = true;
        emit dragged(at(e->position()));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_dragging)
            emit dragged(at(e->position()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release that did not start with a press on an enabled slider must not end a seek.
        if (!m_dragging)
            return;
        m_dragging = false;
        emit released(at(e->position()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double y = height() / 2.0;
        // The same inset as in at(), so the knob sits under the pointer and stays inside the
        // widget at both 0 and 1.
        const double x0 = m_thumb, x1 = width() - m_thumb;
        const double x = x0 + (x1 - x0) * m_value;
        p.fillRect(QRectF(x0, y - 1, x1 - x0, 2), QColor::fromRgba(ChatStyle::Pages::sliderRest()));
        p.fillRect(QRectF(x0, y - 1, x - x0, 2), Qt::white);
        // A disabled slider keeps its track but loses the knob, which shows that it cannot be
        // dragged.
        if (isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(x, y), m_thumb, m_thumb);
        }
    }

private:
    int m_thumb;
    double m_value = 0;
    bool m_dragging = false;
};

namespace {

// A white icon with room around it.
AppIconButton *iconButton(const QString &icon, int size)
{
    // The padding counts on both sides: an icon of 24 with a padding of 8 would give a square of
    // 40.
    const int side = size + 2 * ChatStyle::Pages::kVideoIconPadding;
    auto *button = new AppIconButton(icon, size, QSize(side, side));
    button->setColor(&ChatStyle::Pages::white);
    return button;
}

// A Material icon by name at a fixed size.
class NamedIcon : public QWidget
{
public:
    NamedIcon(QString name, int size, QColor colour)
        : m_name(std::move(name))
        , m_colour(colour)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paintNamed(p, QRectF(rect()), m_name, m_colour);
    }

private:
    QString m_name;
    QColor m_colour;
};

// A bar over the video with a vertical gradient from black at 87 % at `dark`.
class GradientBar : public QWidget
{
public:
    // The dark end lies on the page's edge, at the top for the title bar and at the bottom for the
    // controls, and fades to clear towards the picture.
    GradientBar(bool darkAtTop, QWidget *parent)
        : QWidget(parent)
        , m_top(darkAtTop)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(m_top ? 0 : 1, QColor::fromRgba(ChatStyle::Pages::barShade()));
        g.setColorAt(m_top ? 1 : 0, QColor(Qt::transparent));
        p.fillRect(rect(), g);
    }

private:
    bool m_top;
};

// The playback rate ("1.0x"), white on the dark bar.
AppButton *speedButton()
{
    AppButton::Style style;
    style.foreground = &ChatStyle::Pages::white; // the player is dark in both themes
    style.textSize = ChatStyle::Pages::kSpeedText;
    style.weight = 400;
    auto *button = new AppButton(style, {});
    // The label function returns the button's current text, so the rate that sync() writes with
    // setText is what it yields. The captured pointer is the button that holds the function.
    button->setLabel([button] { return button->text(); });
    button->setHorizontalPadding(ChatStyle::Pages::kSpeedPadding);
    button->setMinimumExtent(QSize(0, ChatStyle::Pages::kSpeedHeight));
    button->setFixedHeight(ChatStyle::Pages::kSpeedHeight);
    return button;
}

// Plain text keeps markup in an error message from being interpreted. The colour comes from
// `look`, so a caller can get something other than white.
QLabel *whiteLabel(const QString &text, const TextLook &look)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(look.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, look.ink());
    label->setPalette(pal);
    return label;
}

// The title, elided to the width the label has each time it gets a new one
// (the bar's layout settles after the page's own resize).
class ElidedTitle : public QLabel
{
public:
    // The label starts empty and gets its first text from the first resize.
    explicit ElidedTitle(QString text) : m_full(std::move(text)) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Elides from m_full each time, because text() may already be cut and could not grow back
        // when the label widens. Setting text here does not cause another resize, since
        // buildTopBar gives the label an Ignored width policy.
        setText(QFontMetrics(font()).elidedText(m_full, Qt::ElideRight, std::max(0, width())));
    }

private:
    QString m_full;
};

} // namespace

DesktopVideoPlayerPage::DesktopVideoPlayerPage(QString url, QString title, QString cacheKind, QString ext,
                                               std::unique_ptr<VideoPlayerBackend> backend,
                                               VideoPlayerState::Fetch fetch, QWidget *parent)
    : FullWindowPage(parent)
    , m_title(std::move(title))
{
    Q_UNUSED(url);
    Q_UNUSED(cacheKind);
    Q_UNUSED(ext);
    setObjectName(QStringLiteral("video-player"));
    // Without tracking, Qt sends moves only while a button is held, and resting or moving the
    // mouse could not bring the controls back.
    setMouseTracking(true);
    // The raw pointer is taken for the connection, as ownership of the backend moves into the
    // session just below.
    auto *b = backend.get();
    connect(b, &VideoPlayerBackend::videoFrame, this, [this](const QImage &frame) {
        m_frame = frame;
        update();
    });
    // The session keeps this callback, so it holds a QPointer and does nothing once the page is
    // gone. Full screen applies to the top-level window, because the page itself is normally a
    // child filling it.
    QPointer<DesktopVideoPlayerPage> self(this);
    m_session = std::make_unique<VideoPlayerState>(std::move(backend), std::move(fetch), [self](bool on) {
        if (!self || !self->window())
            return;
        if (on)
            self->window()->showFullScreen();
        else
            self->window()->showNormal();
    });
    m_session->hideDelayMs = 3000;

    buildTopBar();
    buildBottomBar();
    buildFailure();

    connect(m_session.get(), &VideoPlayerState::changed, this, &DesktopVideoPlayerPage::sync);
    connect(m_session.get(), &VideoPlayerState::closeRequested, this, &FullWindowPage::closePage);
    // The first sync needs the widgets of all three build methods, so it comes after them.
    sync();
}

// Back and the title, room on the left for the window's own buttons; the
// whole bar moves the frameless window.
void DesktopVideoPlayerPage::buildTopBar()
{
    m_top = new GradientBar(true, this);
    m_dragArea = WindowChrome::dragArea();
    m_dragArea->setParent(m_top);
    // The drag area lies under the bar's other children, so the back button still gets its clicks.
    // It is not in the row's layout; layoutBars() stretches it over the bar.
    m_dragArea->lower();
    auto *topRow = new QHBoxLayout(m_top);
    topRow->setContentsMargins(ChatStyle::Pages::kVideoTopMargins);
    topRow->setSpacing(ChatStyle::Pages::kVideoTopSpacing);
    auto *back = iconButton(QStringLiteral("arrow_back"), ChatStyle::Pages::kVideoIcon);
    back->setObjectName(QStringLiteral("video-back"));
    connect(back, &QAbstractButton::clicked, this, &FullWindowPage::closePage);
    topRow->addWidget(back);
    m_titleLabel = new ElidedTitle(m_title);
    m_titleLabel->setFont(ChatStyle::Pages::kVideoTitle.font());
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(titlePalette);
    m_titleLabel->setObjectName(QStringLiteral("video-title"));
    // The title takes what width is left and its length has no say in the layout, so a long title
    // cannot push the bar wider than the page.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents); // presses reach the drag area
    topRow->addWidget(m_titleLabel, 1);
}

// The seek bar over a row of controls.
void DesktopVideoPlayerPage::buildBottomBar()
{
    m_bottom = new GradientBar(false, this);
    auto *column = new QVBoxLayout(m_bottom);
    column->setContentsMargins(ChatStyle::Pages::kVideoBottomMargins);
    column->setSpacing(0);
    m_seek = new VideoSlider(ChatStyle::Pages::kSeekThumb);
    m_seek->setObjectName(QStringLiteral("video-seek"));
    // Dragging and letting go are separate steps for the session: dragSeek may run many times,
    // endSeek closes the drag with the final position.
    connect(m_seek, &VideoSlider::dragged, this, [this](double v) { m_session->dragSeek(v); });
    connect(m_seek, &VideoSlider::released, this, [this](double v) { m_session->endSeek(v); });
    column->addWidget(m_seek);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_play = iconButton(QStringLiteral("play_arrow"), ChatStyle::Pages::kVideoIcon);
    m_play->setObjectName(QStringLiteral("video-play"));
    connect(m_play, &QAbstractButton::clicked, this, [this]() { m_session->togglePlay(); });
    row->addWidget(m_play);
    // The volume mark beside the slider is not a control: full white, room around it.
    row->addSpacing(ChatStyle::Pages::kVolumeGap);
    row->addWidget(new NamedIcon(QStringLiteral("volume_up"), ChatStyle::Pages::kVolumeIcon, Qt::white));
    row->addSpacing(ChatStyle::Pages::kVolumeGap);
    m_volume = new VideoSlider(ChatStyle::Pages::kVolumeThumb);
    m_volume->setFixedWidth(ChatStyle::Pages::kVolumeWidth);
    m_volume->setObjectName(QStringLiteral("video-volume"));
    // Only dragged is needed: the press and each move have already passed on the volume.
    connect(m_volume, &VideoSlider::dragged, this, [this](double v) { m_session->changeVolume(v); });
    row->addWidget(m_volume);
    row->addSpacing(ChatStyle::Pages::kVolumeGap);
    m_time = whiteLabel(QString(), ChatStyle::Pages::kVideoTime);
    m_time->setObjectName(QStringLiteral("video-time"));
    row->addWidget(m_time);
    row->addStretch(1);
    m_speed = speedButton();
    m_speed->setObjectName(QStringLiteral("video-speed"));
    m_speed->setToolTip(AppStrings::s(QStringLiteral("video.speed")));
    connect(m_speed, &QAbstractButton::clicked, this, &DesktopVideoPlayerPage::chooseSpeed);
    row->addWidget(m_speed);
    m_full = iconButton(QStringLiteral("fullscreen"), ChatStyle::Pages::kVideoIcon);
    m_full->setObjectName(QStringLiteral("video-fullscreen"));
    connect(m_full, &QAbstractButton::clicked, this, [this]() { m_session->toggleFullscreen(); });
    row->addWidget(m_full);
    column->addLayout(row);
}

// What shows when the video cannot be played: the error, Retry and Back.
void DesktopVideoPlayerPage::buildFailure()
{
    // Created after both bars, so it stacks above them when layoutBars() spreads it over the whole
    // page.
    m_failure = new QWidget(this);
    auto *fail = new QVBoxLayout(m_failure);
    fail->setAlignment(Qt::AlignCenter);
    auto *icon = new NamedIcon(QStringLiteral("error"), ChatStyle::Pages::kFailureIcon, QColor::fromRgba(ChatStyle::Pages::whiteMuted()));
    auto *headline = whiteLabel(AppStrings::s(QStringLiteral("video.loadFailed")), ChatStyle::Pages::kFailureTitle);
    headline->setAlignment(Qt::AlignCenter);
    m_errorText = whiteLabel(QString(), ChatStyle::Pages::kFailureText);
    m_errorText->setObjectName(QStringLiteral("video-error"));
    m_errorText->setAlignment(Qt::AlignCenter);
    auto *retry = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("video.retry")); });
    retry->setObjectName(QStringLiteral("video-retry"));
    // Retry opens the media again within the same session, so the page and its connections stay as
    // they are.
    connect(retry, &AppButton::clicked, this, [this]() { m_session->openMedia(); });
    auto *leave = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("video.back")); });
    leave->setForeground(&ChatStyle::Pages::whiteText);
    connect(leave, &AppButton::clicked, this, &FullWindowPage::closePage);
    fail->addWidget(icon, 0, Qt::AlignHCenter);
    fail->addSpacing(ChatStyle::Pages::kFailureIconGap);
    fail->addWidget(headline);
    fail->addSpacing(ChatStyle::Pages::kFailureTitleGap);
    fail->addWidget(m_errorText);
    fail->addSpacing(ChatStyle::Pages::kFailureRetryGap);
    fail->addWidget(retry, 0, Qt::AlignHCenter);
    fail->addSpacing(ChatStyle::Pages::kFailureBackGap);
    fail->addWidget(leave, 0, Qt::AlignHCenter);
}

// The disconnect keeps a change signalled during teardown from running sync(). The explicit reset
// is needed because m_frame is declared after m_session and would otherwise be destroyed first,
// while the backend could still write a frame to it.
DesktopVideoPlayerPage::~DesktopVideoPlayerPage()
{
    // The player goes first, while the page it reports to is whole: stopping
    // it may still deliver a frame.
    disconnect(m_session.get(), nullptr, this, nullptr);
    m_session.reset();
}

DesktopVideoPlayerPage *DesktopVideoPlayerPage::open(QWidget *context, const QString &url, const QString &title,
                                                     const QString &ext)
{
    // The function holds copies of the address and extension, since it is used through the session
    // after open() has returned.
    auto fetch = [url, ext]() { return MediaCache::instance().ensure(url, ext, QStringLiteral("videos")); };
    auto *page = new DesktopVideoPlayerPage(url, title, QStringLiteral("videos"), ext,
                                            std::make_unique<QtVideoPlayerBackend>(), fetch);
    // The page is shown before playback is started. It has no parent until openOver() puts it in
    // the window of `context`, and closePage() later deletes it, so the caller must not.
    page->openOver(context);
    page->start();
    return page;
}

void DesktopVideoPlayerPage::start()
{
    m_session->start();
}

// Copies the whole session state into the widgets on each change instead of tracking what changed.
// A failure hides both bars, whatever the session says about the controls.
void DesktopVideoPlayerPage::sync()
{
    const VideoPlayerState &s = *m_session;
    const bool failed = s.error().has_value();
    m_failure->setVisible(failed);
    // Leaves 48 on each side of the centred text: a page 800 wide gives lines of 704. At 96 or
    // less elidedLines returns an empty string.
    m_errorText->setText(elidedLines(s.error().value_or(QString()), m_errorText->font(), width() - 96, 2));
    m_top->setVisible(s.controlsVisible() && !failed);
    m_bottom->setVisible(s.controlsVisible() && !failed);
    m_seek->setEnabled(s.seekEnabled());
    m_seek->setValue(s.seekValue());
    // The session counts volume to 100 and the slider to 1, so 35 becomes 0.35.
    m_volume->setValue(s.volume() / 100.0);
    m_time->setText(s.timeText());
    // The cast holds because iconButton() makes both of these buttons; another widget type here
    // would break it.
    static_cast<AppIconButton *>(m_play)->setIcon(s.playing() ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    static_cast<AppIconButton *>(m_full)->setIcon(s.fullscreen() ? QStringLiteral("fullscreen_exit")
                                                                   : QStringLiteral("fullscreen"));
    m_speed->setText(VideoPlayerState::rateText(s.rate()));
    // The rate's text can change width, so the row has to ask for the button's size again.
    m_speed->updateGeometry();
    // The buffering ring is painted by the page itself, so a state change needs a repaint too.
    update();
}

void DesktopVideoPlayerPage::chooseSpeed()
{
    // exec() runs its own event loop until the menu closes, so the menu can live on the stack.
    // Each action captures its rate by value, as the loop variable is gone by then.
    QMenu menu(this);
    for (double r : VideoPlayerState::kRates) {
        const QString label = r == 1.0 ? AppStrings::s(QStringLiteral("video.normalSpeed")) : VideoPlayerState::rateText(r);
        QAction *a = menu.addAction(label);
        QFont f = (r == m_session->rate() ? ChatStyle::Pages::kSpeedItemChosen : ChatStyle::Pages::kSpeedItem).font();
        a->setFont(f);
        connect(a, &QAction::triggered, this, [this, r]() { m_session->chooseRate(r); });
    }
    // Opens upwards from the button: a menu 200 high starts 200 above the button's top edge, so
    // its bottom meets the button.
    menu.exec(m_speed->mapToGlobal(QPoint(0, -menu.sizeHint().height())));
}

// The bars and the failure view float over the picture and belong to no layout of the page, so
// each resize must place them here.
void DesktopVideoPlayerPage::layoutBars()
{
    m_top->setGeometry(0, 0, width(), m_top->sizeHint().height());
    const int h = m_bottom->sizeHint().height();
    m_bottom->setGeometry(0, height() - h, width(), h);
    m_failure->setGeometry(rect());
    m_dragArea->setGeometry(m_top->rect());
    // Applies the row's layout now, so the title gets its new width and is elided again in this
    // same pass.
    m_top->layout()->activate();
    // The line breaks depend on the page's width, so the error is cut again here as well as in
    // sync().
    if (m_session)
        m_errorText->setText(
            elidedLines(m_session->error().value_or(QString()), m_errorText->font(), width() - 96, 2));
}

void DesktopVideoPlayerPage::resizeEvent(QResizeEvent *event)
{
    FullWindowPage::resizeEvent(event);
    layoutBars();
}

void DesktopVideoPlayerPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(ChatStyle::Pages::stage()));
    if (!m_frame.isNull()) {
        // Scales by the tighter side and centres the rest. A 1920x1080 frame in a 1000x800 page
        // becomes 1000x562.5 with its top at 118.75, leaving black bands above and below.
        const QSizeF fitted = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF box(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.fillRect(rect(), Qt::black);
        p.drawImage(box, m_frame);
    }
    // Drawn after the frame, so the ring shows over the last picture while more data loads. 19.5
    // is half of 39, which centres it.
    if (m_session->buffering() && !m_session->error()) {
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        AppSpinner::paintRing(p, QRectF(c.x() - 19.5, c.y() - 19.5, 39, 39), 0, QColor::fromRgba(ChatStyle::Pages::spinner()), 3);
    }
}

void DesktopVideoPlayerPage::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is kept from the session, so holding a key acts once instead of toggling over
    // and over. Keys the session does not handle go to the base class.
    if (!event->isAutoRepeat() && m_session->handleKey(event->key())) {
        event->accept();
        return;
    }
    FullWindowPage::keyPressEvent(event);
}

void DesktopVideoPlayerPage::mouseMoveEvent(QMouseEvent *event)
{
    m_session->pokeControls();
    FullWindowPage::mouseMoveEvent(event);
}

void DesktopVideoPlayerPage::mousePressEvent(QMouseEvent *event)
{
    // Takes the keyboard back from a control that was used before, so the page's keys work again.
    setFocus();
    // Presses on the picture toggle play, but not on the failure view, where there is nothing to
    // play.
    if (event->button() == Qt::LeftButton && !m_session->error())
        m_session->togglePlay();
}

#include "desktop_video_player_page.moc"
