/*
 * Shows one picture of a message list at a time and lets the user zoom, pan, turn and page through
 * it. The constructor, paging and retry all start load(), which clears the view state, waits for
 * the file and its decoding, then fills either the picture fields or m_error. pictureShown()
 * condenses those fields into the one condition that painting and mouse handling test. Input
 * changes m_transform, m_quarterTurns or m_actualSize and asks for a repaint, and centre()
 * recomputes the placement after a load, a resize, a reset or a fit toggle. layoutChrome() places
 * the child controls by hand.
 */
#include "app/chat/pages/image_viewer_page.h"

#include "app/chat/chat_media_files.h"
#include "app/chat/pages/chat_qr_scan.h"
#include "app/chat/pages/pages_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_fill.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "platform/sent_copies.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// An icon button of the viewer: a Material icon by name, optionally on a
// round scrim.
AppIconButton *viewerIconButton(const QString &icon, int iconSize, int side, bool round, const QString &tipKey,
                                QWidget *parent = nullptr)
{
    auto *button = new AppIconButton(icon, iconSize, QSize(side, side), parent);
    button->setColor(&ChatStyle::Pages::whiteText);
    if (round)
        button->setFill(&ChatStyle::Pages::scrim);
    button->setToolTipKey(tipKey);
    return button;
}

class Divider : public QWidget
{
public:
    Divider()
    {
        setFixedSize(ChatStyle::Pages::kToolbarDivider);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The 1 px rule sits in the middle of the 16 px wide widget: 7.5 on the left, 1 for the
        // rule, 7.5 on the right.
        p.fillRect(QRectF(7.5, 0, 1, 20), QColor::fromRgba(ChatStyle::Pages::whiteRule()));
    }
};

// What one run of load() has gathered. It stays local until the run is known to be current, so the
// result of a superseded run never reaches the page's fields.
struct Loaded
{
    QImage image;
    QString error;
};

} // namespace

// The count for m_paging comes from m_messages, because the `messages` parameter has already been
// moved from. Members initialise in declaration order, so m_messages must stay declared before
// m_paging.
ImageViewerPage::ImageViewerPage(QList<ChatMessage> messages, int initialIndex, QString userUid, QString token,
                                 ChatMediaFiles &files, QWidget *parent)
    : FullWindowPage(parent)
    , m_messages(std::move(messages))
    , m_userUid(std::move(userUid))
    , m_token(std::move(token))
    , m_files(files)
    , m_paging(int(m_messages.size()), initialIndex)
{
    setObjectName(QStringLiteral("image-viewer"));
    setMouseTracking(true);
    m_prev = viewerIconButton(QStringLiteral("chevron_left"), ChatStyle::Pages::kPagingIcon, ChatStyle::Pages::kPagingButton, true, QStringLiteral("viewer.prev"), this);
    m_next = viewerIconButton(QStringLiteral("chevron_right"), ChatStyle::Pages::kPagingIcon, ChatStyle::Pages::kPagingButton, true, QStringLiteral("viewer.next"), this);
    m_prev->setObjectName(QStringLiteral("image-viewer-prev"));
    m_next->setObjectName(QStringLiteral("image-viewer-next"));
    connect(m_prev, &QAbstractButton::clicked, this, [this]() { page(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this]() { page(1); });

    m_toolbar = new ThemeFill(&ChatStyle::Pages::scrim, ChatStyle::Pages::kToolbarRadius, this);
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(ChatStyle::Pages::kToolbarMargins);
    row->setSpacing(0);
    // The buttons are created without a parent; adding them to the row hands them to m_toolbar.
    // The button is returned so that m_fitButton can be kept for layoutChrome(), which changes its
    // icon later.
    auto add = [&](const char *icon, const char *tip, auto slot) {
        auto *b = viewerIconButton(QString::fromLatin1(icon), ChatStyle::Pages::kToolIcon, ChatStyle::Pages::kToolButton, false, QString::fromLatin1(tip));
        connect(b, &QAbstractButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    add("zoom_out", "viewer.zoomOut", [this]() { zoomBy(ImageViewerMath::kZoomOutStep); });
    add("zoom_in", "viewer.zoomIn", [this]() { zoomBy(ImageViewerMath::kZoomInStep); });
    add("rotate_right", "viewer.rotate", [this]() { rotateView(); });
    m_fitButton = add("fullscreen", "viewer.actual", [this]() { toggleActualSize(); });
    add("restart_alt", "viewer.reset", [this]() { resetView(); });
    add("qr_code_scanner", "viewer.scanQr", [this]() { scanQr(); });
    row->addWidget(new Divider);
    auto *close = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.close")); });
    close->setObjectName(QStringLiteral("image-viewer-close"));
    close->setIcon(0xe16a, ChatStyle::Pages::kCloseIcon);
    close->setForeground(&ChatStyle::Pages::white);
    close->setTextSize(ChatStyle::Pages::kCloseText);
    connect(close, &AppButton::clicked, this, &FullWindowPage::closePage);
    row->addWidget(close);

    m_retry = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.retry")); }, this);
    m_retry->setObjectName(QStringLiteral("image-viewer-retry"));
    connect(m_retry, &AppButton::clicked, this, &ImageViewerPage::reload);

    // The strip across the top moves the frameless window.
    m_dragStrip = WindowChrome::dragArea();
    m_dragStrip->setParent(this);
    // The strip is created last and would cover its siblings; lowered, it leaves the clicks to any
    // control that overlaps it.
    m_dragStrip->lower();
    layoutChrome();
    // This comes last because load() runs at once up to its first wait and calls layoutChrome() on
    // the way, which touches every control created above.
    load();
}

ImageViewerPage *ImageViewerPage::open(QWidget *context, QList<ChatMessage> messages, int initialIndex,
                                       QString userUid, QString token, ChatMediaFiles &files)
{
    // The first load starts before the page has its final size. That does no harm, since
    // resizeEvent() and the end of load() both call centre().
    auto *page = new ImageViewerPage(std::move(messages), initialIndex, std::move(userUid), std::move(token), files);
    page->openOver(context);
    return page;
}

QString ImageViewerPage::counterText() const
{
    // The index counts from zero, so index 2 of 5 messages reads "3 / 5".
    return QStringLiteral("%1 / %2").arg(m_paging.index() + 1).arg(m_paging.count());
}

// Guards each use of *m_natural in painting and double click. `!m_error` asks whether an error is
// set at all, not whether its text is empty.
bool ImageViewerPage::pictureShown() const
{
    return !m_loading && !m_error && !m_file.isEmpty() && m_natural;
}

void ImageViewerPage::reload()
{
    load();
}

// Runs as a coroutine on the page's thread, with the decoding on a worker. Each run takes a
// generation number, and after each wait it gives up if the page is gone or a newer run has begun.
// Paging from picture 3 to 4 and on to 5 thus leaves the run for 4 without effect, however late it
// finishes.
QCoro::Task<> ImageViewerPage::load()
{
    m_loading = true;
    m_error.reset();
    m_file.clear();
    m_image = QImage();
    m_natural.reset();
    m_quarterTurns = 0;
    m_actualSize = false;
    m_transform = QTransform();
    layoutChrome();
    update();
    const quint64 generation = m_paging.beginLoad();
    QPointer<ImageViewerPage> guard(this);
    if (m_messages.isEmpty())
        co_return;
    // A copy in the coroutine's own frame, so it stays valid if the page is deleted during the
    // wait.
    const ChatMessage message = m_messages.at(m_paging.index());
    // A local file of the message, else the authorised download of the picture.
    QCoro::Task<MediaFileResult> resolving = m_files.resolveChatImageFile(m_token, m_userUid, message);
    const MediaFileResult file = co_await resolving;
    // The guard has to be tested first: once the page is deleted, m_paging can no longer be read.
    if (!guard || !m_paging.isCurrent(generation))
        co_return;
    Loaded loaded;
    if (!file.ok()) {
        loaded.error = file.error;
    } else {
        const QString path = file.path;
        // The worker captures the path alone and not the page, so the page may close while the
        // decoding is still running.
        QFuture<QImage> decoding = QtConcurrent::run([path]() {
            QFile source;
            if (!qv::openLocalFile(source, path))
                return QImage();
            QImageReader reader(&source);
            // Applies the orientation stored in the file to the pixels. A photo stored as 4000 x
            // 3000 with a quarter turn yields a 3000 x 4000 image, so m_natural is the upright
            // size and m_quarterTurns holds just the user's own turns.
            reader.setAutoTransform(true);
            return reader.read();
        });
        // Control returns to the event loop here, so the page may have closed or paged on in the
        // meantime; the same check is therefore repeated below.
        co_await decoding;
        loaded.image = decoding.result();
        if (loaded.image.isNull())
            loaded.error = AppStrings::s(QStringLiteral("viewer.loadFailed"));
        if (!guard || !m_paging.isCurrent(generation))
            co_return;
    }
    m_loading = false;
    if (!loaded.error.isEmpty() || loaded.image.isNull()) {
        m_error = loaded.error.isEmpty() ? AppStrings::s(QStringLiteral("viewer.loadFailed")) : loaded.error;
    } else {
        m_file = file.path;
        m_image = loaded.image;
        m_natural = loaded.image.size();
        // Needs m_natural, which is why it follows the assignments.
        centre();
    }
    layoutChrome();
    update();
    // Emitted last, so listeners see the settled fields. A superseded run returns earlier and
    // never emits it.
    emit loadSettled();
}

// Rebuilds m_transform from scratch, which discards any zoom and pan but keeps the quarter turns.
// Without a decoded picture the transform stays as it is.
void ImageViewerPage::centre()
{
    if (m_natural)
        m_transform = ImageViewerMath::centred(QSizeF(*m_natural), QSizeF(size()), m_actualSize);
    update();
}

// Without a focal point the zoom is about the middle of the page. An empty result from zoom()
// leaves the view unchanged. Keys can get here during a load; that has no lasting effect, because
// centre() overwrites the transform when the picture arrives.
void ImageViewerPage::zoomBy(double factor, std::optional<QPointF> focal)
{
    const QPointF p = focal.value_or(QPointF(width() / 2.0, height() / 2.0));
    if (auto t = ImageViewerMath::zoom(m_transform, factor, p)) {
        m_transform = *t;
        update();
    }
}

// Returns to the fitted view. The quarter turns stay; load() is what sets them back to 0.
void ImageViewerPage::resetView()
{
    m_actualSize = false;
    layoutChrome();
    centre();
}

void ImageViewerPage::toggleActualSize()
{
    m_actualSize = !m_actualSize;
    layoutChrome();
    centre();
}

void ImageViewerPage::rotateView()
{
    // Wraps after a full turn, 3 back to 0. m_transform needs no change, because paintEvent()
    // turns the picture about its own centre.
    m_quarterTurns = (m_quarterTurns + 1) % 4;
    update();
}

void ImageViewerPage::page(int step)
{
    if (m_paging.go(step))
        load();
}

void ImageViewerPage::scanQr()
{
    // m_file is empty during a load and after a failure, so there is nothing to scan then.
    // Otherwise the file already resolved for display is passed along.
    if (m_file.isEmpty()) {
        showChatToast(this, AppStrings::s(QStringLiteral("qr.none")));
        return;
    }
    ChatQrScan::scanChatImageQr(m_token, this, m_userUid, m_messages.at(m_paging.index()), &m_files, m_file);
}

// Depends on the page's size, the paging position, m_loading and m_actualSize, so it has to run
// again whenever one of them changes.
void ImageViewerPage::layoutChrome()
{
    m_dragStrip->setGeometry(0, 0, width(), 56);
    m_prev->setVisible(m_paging.hasPrevious());
    m_next->setVisible(m_paging.hasNext());
    m_prev->move(12, (height() - m_prev->height()) / 2);
    m_next->move(width() - 12 - m_next->width(), (height() - m_next->height()) / 2);
    // The cast holds because the constructor's `add` helper stores an AppIconButton here.
    auto *fit = static_cast<AppIconButton *>(m_fitButton);
    fit->setIcon(m_actualSize ? QStringLiteral("fit_screen") : QStringLiteral("fullscreen"));
    fit->setToolTipKey(m_actualSize ? QStringLiteral("viewer.fit") : QStringLiteral("viewer.actual"));
    // The size must be settled before the move, since the centring uses the toolbar's width.
    m_toolbar->adjustSize();
    m_toolbar->move((width() - m_toolbar->width()) / 2, height() - 20 - m_toolbar->height());
    const bool failed = !m_loading && !pictureShown();
    m_retry->setVisible(failed);
    m_retry->adjustSize();
    // Leaves 10 px under the failure text, which paintEvent() draws in the 40 px below the middle.
    m_retry->move((width() - m_retry->width()) / 2, height() / 2 + 50);
}

void ImageViewerPage::resizeEvent(QResizeEvent *event)
{
    FullWindowPage::resizeEvent(event);
    layoutChrome();
    centre();
}

void ImageViewerPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(ChatStyle::Pages::stage()));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF c(width() / 2.0, height() / 2.0);
    if (m_loading) {
        AppSpinner::paintRing(p, QRectF(c.x() - 19.5, c.y() - 19.5, 39, 39), 0, QColor::fromRgba(ChatStyle::Pages::spinner()), 3);
    } else if (!pictureShown()) {
        AppIcons::paintNamed(p, QRectF(c.x() - 24, c.y() - 60, 48, 48), QStringLiteral("broken_image"),
                             QColor::fromRgba(ChatStyle::Pages::whiteMuted()));
        p.setFont(ChatStyle::Pages::kViewerFailure.font());
        p.setPen(ChatStyle::Pages::kViewerFailure.ink());
        const QString text = m_error.value_or(AppStrings::s(QStringLiteral("viewer.loadFailed")));
        p.drawText(QRectF(48, c.y(), width() - 96, 40), Qt::AlignHCenter | Qt::AlignTop,
                   elidedLines(text, p.font(), width() - 96, 2));
    } else {
        const QSizeF shown = ImageViewerMath::displayedSize(QSizeF(*m_natural), QSizeF(size()), m_actualSize);
        p.save();
        // m_transform maps the picture's box to page coordinates. The translate and rotate that
        // follow act inside that box: one of 800 x 600 turned once covers 600 x 800 about the same
        // centre (400, 300).
        p.setTransform(m_transform);
        // The picture's box turned clockwise about its centre.
        p.translate(shown.width() / 2, shown.height() / 2);
        p.rotate(90.0 * m_quarterTurns);
        p.drawImage(QRectF(-shown.width() / 2, -shown.height() / 2, shown.width(), shown.height()), m_image);
        p.restore();
    }
    p.setFont(ChatStyle::Pages::kCounter.font());
    p.setPen(ChatStyle::Pages::kCounter.ink());
    const QPointF counter = ChatStyle::Pages::kCounterAt;
    // drawText() at a point places the baseline, so the ascent is added to make kCounterAt the top
    // left of the text.
    p.drawText(QPointF(counter.x(), counter.y() + QFontMetricsF(p.font()).ascent()), counterText());
}

void ImageViewerPage::keyPressEvent(QKeyEvent *event)
{
    // Holding a key down counts as one press, so a held arrow does not race through the pictures.
    if (event->isAutoRepeat()) {
        FullWindowPage::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Minus:
        zoomBy(ImageViewerMath::kZoomOutStep);
        break;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        zoomBy(ImageViewerMath::kZoomInStep);
        break;
    case Qt::Key_0:
        resetView();
        break;
    case Qt::Key_Left:
        page(-1);
        break;
    case Qt::Key_Right:
        page(1);
        break;
    case Qt::Key_Escape:
        closePage();
        break;
    default:
        FullWindowPage::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ImageViewerPage::wheelEvent(QWheelEvent *event)
{
    if (!pictureShown())
        return;
    // The vertical delta goes in with its sign reversed, +120 as -120, and the pointer's position
    // is the focal point of the zoom.
    zoomBy(ImageViewerMath::wheelFactor(event->angleDelta().y() == 0 ? 0 : -event->angleDelta().y()),
           event->position());
    event->accept();
}

// A left press starts either a pan or a possible close, depending on whether a picture is shown.
// Taking the focus keeps the keyboard shortcuts working after a click.
void ImageViewerPage::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    if (pictureShown())
        m_dragFrom = event->position();
    else
        m_pressedOnBackdrop = true;
}

void ImageViewerPage::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking is on, so moves arrive without a button held too; m_dragFrom is set during a
    // drag alone.
    if (!m_dragFrom)
        return;
    const QPointF d = event->position() - *m_dragFrom;
    // The start point moves along because each step is added to the transform; measuring from the
    // first point would count earlier steps again.
    m_dragFrom = event->position();
    // Multiplying on the right applies the shift after the zoom, so 10 px of mouse travel moves
    // the picture 10 px at any scale.
    m_transform = m_transform * QTransform::fromTranslate(d.x(), d.y());
    update();
}

// Closing takes a press and a release that both happen without a picture. If the load finishes in
// between, the viewer stays open.
void ImageViewerPage::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragFrom.reset();
    // The backdrop closes the viewer while no picture covers it.
    if (m_pressedOnBackdrop && event->button() == Qt::LeftButton && !pictureShown())
        closePage();
    m_pressedOnBackdrop = false;
}

void ImageViewerPage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!pictureShown() || event->button() != Qt::LeftButton)
        return;
    m_transform = ImageViewerMath::doubleClick(m_transform, QSizeF(*m_natural), QSizeF(size()), m_actualSize);
    update();
}
