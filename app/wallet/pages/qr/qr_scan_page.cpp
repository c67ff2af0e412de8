/*
 * Runs the scanner page: pictures from the source or from a chosen file meet in onFrame(), which
 * shows them as the preview and has a worker thread read them with readQrTexts(). The texts come
 * back to the UI thread in onDetected(), and the first non-empty one goes to finish(), which stops
 * the source and closes the route with the result show() is waiting for. Two flags steer this:
 * m_reading lets camera frames pass unread while a reading runs, and m_closed, once set, makes
 * late results and repeated closings do nothing.
 */
#include "app/wallet/pages/qr/qr_scan_page.h"

#include "app/wallet/pages/qr/qr_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_file_dialog.h"
#include "app/ui/app_folders.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/qr/qr_frame_reader.h"
#include "app/wallet/pages/qr/qr_scan_source.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrentRun>

namespace qv::wallet {

namespace {

constexpr int kWindowSide = WalletStyle::Qr::kWindowSide;
constexpr int kBarHeight = WalletStyle::Qr::kBarHeight;
const QColor kBlue(0x32, 0x5A, 0xFF);

// The page's ink over the camera picture (white in both themes) at `alpha`.
QColor overCamera(qreal alpha)
{
    QColor ink = MobileTone::color(&MobileTone::onAccent);
    ink.setAlphaF(alpha);
    return ink;
}

ColorRef overCameraRef(qreal alpha)
{
    return withAlpha(&MobileTone::onAccent, alpha);
}

// A round button over the camera picture: its icon on a faint veil.
AppIconButton *roundButton(const QString &icon, int iconSize, int side, QWidget *parent)
{
    auto *button = new AppIconButton(icon, iconSize, QSize(side, side), parent);
    button->setFixedSize(side, side);
    button->setColor(&MobileTone::onAccent);
    button->setFill(overCameraRef(WalletStyle::Qr::kVeil));
    button->setHoverFill(overCameraRef(WalletStyle::Qr::kVeilHover), -1);
    return button;
}

// A text over the camera picture in `look`'s size and weight (pixels, as the
// picture does not scale with the fonts).
QLabel *whiteLabel(const QString &text, const TextLook &look, QColor color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(int(look.size));
    f.setWeight(QFont::Weight(look.weight));
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QImage loadPicture(const QString &path)
{
    // Applies the orientation stored in the file, so a photo taken sideways previews upright. A
    // failed read gives a null image, which readImageFile() reports.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

QRScanPage::QRScanPage(std::unique_ptr<QrScanSource> source, QWidget *parent)
    : QWidget(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("qr-scan-page"));
    // Qt no longer clears the background before painting, so paintEvent() has to cover the whole
    // page itself; its black fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_curve = QEasingCurve(QEasingCurve::BezierSpline);
    // The control points are symmetric, so the line eases out of one edge and into the other, and
    // passes the middle at half time.
    m_curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    // One loop runs down and back up again (2 s each way).
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    m_anim.setDuration(4000);
    m_anim.setLoopCount(-1);
    // Only the scan window and a small margin are repainted for each step, as nothing farther out
    // moves with the animation.
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this] { update(scanWindow().adjusted(-8, -8, 8, 8)); });

    auto *back = roundButton(QStringLiteral("arrow_back"), WalletStyle::Qr::kBackIcon, WalletStyle::Qr::kBackButton, this);
    back->setObjectName(QStringLiteral("qr-scan-back"));
    connect(back, &QAbstractButton::clicked, this, &QRScanPage::goBack);
    m_back = back;
    m_title = whiteLabel(wt(u"scan_qr_code"), WalletStyle::Qr::kTitle, MobileTone::color(&MobileTone::onAccent), this);

    m_torchButton = roundButton(QStringLiteral("flashlight_off"), WalletStyle::Qr::kTorchIcon, WalletStyle::Qr::kTorchButton, this);
    m_torchButton->setObjectName(QStringLiteral("qr-scan-torch"));
    connect(m_torchButton, &QAbstractButton::clicked, this, &QRScanPage::toggleTorch);
    m_torchLabel = whiteLabel(wt(u"tap_to_light"), WalletStyle::Qr::kLine, overCamera(WalletStyle::Qr::kTorchLabelInk), this);
    m_hint = whiteLabel(wt(u"scan_desc"), WalletStyle::Qr::kLine, overCamera(WalletStyle::Qr::kHintInk), this);

    // The picture choice: an outlined pill on the veil.
    AppButton::Style pickLook;
    pickLook.fill = overCameraRef(WalletStyle::Qr::kVeil);
    pickLook.hoverFill = overCameraRef(WalletStyle::Qr::kVeilHover);
    pickLook.pressedFill = overCameraRef(WalletStyle::Qr::kVeilPressed);
    pickLook.border = overCameraRef(WalletStyle::Qr::kPickInk);
    pickLook.foreground = overCameraRef(WalletStyle::Qr::kPickInk);
    pickLook.radius = WalletStyle::Qr::kPickRadius;
    auto *pick = new AppButton(pickLook, [] { return AppStrings::s(QStringLiteral("walletManage.pickImage")); }, this);
    pick->setObjectName(QStringLiteral("qr-scan-pick"));
    pick->setMinimumExtent(WalletStyle::Qr::kPick);
    pick->setHorizontalPadding(WalletStyle::Qr::kPickPadding);
    connect(pick, &QAbstractButton::clicked, this, &QRScanPage::pickImage);
    m_pick = pick;
    m_noticeLabel = whiteLabel(QString(), WalletStyle::Qr::kLine, overCamera(WalletStyle::Qr::kNoticeInk), this);

    if (m_source) {
        // Camera frames are marked as not coming from a file, so a frame without a code passes
        // silently instead of raising a toast.
        connect(m_source.get(), &QrScanSource::frameReady, this, [this](const QImage &f) { onFrame(f, false); });
        connect(m_source.get(), &QrScanSource::failed, this, [this](const QString &) {
            m_notice = AppStrings::s(QStringLiteral("walletManage.noCamera"));
            m_noticeLabel->setText(m_notice);
            update();
        });
    } else {
        m_notice = AppStrings::s(QStringLiteral("walletManage.noCamera"));
    }
    m_noticeLabel->setText(m_notice);
    m_torchButton->setEnabled(m_source != nullptr);
}

QRScanPage::~QRScanPage()
{
    // Covers a page destroyed without finish(): the source is still stopped before it is released.
    m_closed = true;
    if (m_source)
        m_source->stop();
}

QCoro::Task<std::optional<QString>> QRScanPage::show(QWidget *context)
{
    // The wallet host's source (a test's still picture), else the camera.
    WalletHost *host = WalletHost::of(context);
    std::unique_ptr<QrScanSource> source = host && host->qrScanSource ? host->qrScanSource() : makeCameraScanSource();
    auto *page = new QRScanPage(std::move(source));
    const QVariant result = co_await pushWalletPage(context, page, QStringLiteral("/qr_scan"));
    // Going back closes the route with an invalid QVariant, whose type is not QString, so it
    // becomes nullopt here.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

QRect QRScanPage::scanWindow() const
{
    // With the 250 px side, a 400 x 800 page puts the window's top left corner at (75, 200).
    return QRect((width() - kWindowSide) / 2, height() / 4, kWindowSide, kWindowSide);
}

qreal QRScanPage::lineOffset() const
{
    const qreal t = m_anim.currentValue().toReal();
    // Folds one loop into a way down and a way up: t = 0.25 and t = 0.75 both give phase 0.5,
    // which the curve maps to 0.5, an offset of 123.5. The factor 247 is the 250 px window less
    // the 3 px line, so the line stops flush with the lower edge.
    const qreal phase = t < 0.5 ? t * 2 : 2 - t * 2;
    return m_curve.valueForProgress(phase) * 247.0;
}

void QRScanPage::showEvent(QShowEvent *)
{
    if (m_closed)
        return;
    if (m_anim.state() != QAbstractAnimation::Running)
        m_anim.start();
    // The source is started once, at the first showing; m_started keeps a page that is hidden and
    // shown again from starting it twice.
    if (m_source && !m_started) {
        m_started = true;
        m_source->start();
    }
}

void QRScanPage::hideEvent(QHideEvent *)
{
    m_anim.pause();
}

void QRScanPage::resizeEvent(QResizeEvent *)
{
    m_back->move(WalletStyle::Qr::kBackLeft, (kBarHeight - m_back->height()) / 2);
    m_title->setGeometry(WalletStyle::Qr::kTitleInset, 0, width() - 2 * WalletStyle::Qr::kTitleInset, kBarHeight);
    const QRect win = scanWindow();
    // The controls stack downwards from the window in fixed steps. With the window's top at 200,
    // bottom() is 449, so the torch sits at 489, its label at 547, the hint at 575 and the picture
    // choice at 625.
    int y = win.bottom() + 40;
    m_torchButton->move((width() - WalletStyle::Qr::kTorchButton) / 2, y);
    y += 58;
    m_torchLabel->setGeometry(20, y, width() - 40, 20);
    y += 28;
    m_hint->setGeometry(30, y, width() - 60, 40);
    y += 50;
    // A long translation may widen the button only until 20 px are left on each side.
    const int pickWidth = std::min(m_pick->sizeHint().width(), width() - 40);
    m_pick->setGeometry((width() - pickWidth) / 2, y, pickWidth, WalletStyle::Qr::kPick.height());
    m_noticeLabel->setGeometry(win.adjusted(16, 60, -16, -60));
    m_noticeLabel->setVisible(!m_notice.isEmpty() && m_preview.isNull());
}

void QRScanPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::black);
    if (!m_preview.isNull()) {
        // Cover fit.
        const QSize scaled = m_preview.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 400 x 300 picture on a 400 x 600 page grows to 800 x 600 and starts at x = -200, so
        // the sides are cut off evenly.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, m_preview);
    }
    const QRect win = scanWindow();
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath hole;
    hole.addRect(QRectF(win));
    // Only the area around the window is dimmed; inside it the picture keeps its full brightness.
    p.fillPath(outside.subtracted(hole), QColor(0, 0, 0, 153));

    // Dashed grey edges, then the blue corner brackets.
    QPen dash(QColor(255, 255, 255, 110), 1, Qt::DashLine);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    // The half pixel inset centres the 1 px pen on whole pixels, which keeps the thin edge sharp
    // under antialiasing.
    p.drawRect(QRectF(win).adjusted(0.5, 0.5, -0.5, -0.5));
    QPen corner(kBlue, 4, Qt::SolidLine, Qt::SquareCap);
    p.setPen(corner);
    const int c = 22;
    // Half the 4 px pen width, so the brackets' strokes lie just inside the window's edge.
    const QRectF w = QRectF(win).adjusted(2, 2, -2, -2);
    p.drawLine(w.topLeft(), w.topLeft() + QPointF(c, 0));
    p.drawLine(w.topLeft(), w.topLeft() + QPointF(0, c));
    p.drawLine(w.topRight(), w.topRight() + QPointF(-c, 0));
    p.drawLine(w.topRight(), w.topRight() + QPointF(0, c));
    p.drawLine(w.bottomLeft(), w.bottomLeft() + QPointF(c, 0));
    p.drawLine(w.bottomLeft(), w.bottomLeft() + QPointF(0, -c));
    p.drawLine(w.bottomRight(), w.bottomRight() + QPointF(-c, 0));
    p.drawLine(w.bottomRight(), w.bottomRight() + QPointF(0, -c));

    // The moving line with a soft glow.
    const qreal y = win.top() + lineOffset();
    // The gradient ends 3 px below y while the filled strip stops at y, so the glow reaches 10/13
    // of its last alpha, about 69 of 90, where it meets the line.
    QLinearGradient glow(0, y - 10, 0, y + 3);
    glow.setColorAt(0, QColor(50, 90, 255, 0));
    glow.setColorAt(1, QColor(50, 90, 255, 90));
    p.fillRect(QRectF(win.left() + 6, y - 10, win.width() - 12, 10), glow);
    QColor line = kBlue;
    line.setAlphaF(0.8);
    p.fillRect(QRectF(win.left() + 6, y, win.width() - 12, 3), line);
}

void QRScanPage::onFrame(const QImage &frame, bool fromFile)
{
    if (m_closed || frame.isNull())
        return;
    m_preview = frame;
    m_noticeLabel->setVisible(false);
    update();
    if (m_reading)
        return;
    m_reading = true;
    auto *watcher = new QFutureWatcher<QStringList>(this);
    QPointer<QRScanPage> self(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [self, watcher, fromFile] {
        watcher->deleteLater();
        if (!self)
            return;
        // Runs on the UI thread like the other uses of the flag, so m_reading needs no lock. It is
        // cleared whether or not a code was found, which lets the next frame be read.
        self->m_reading = false;
        const QStringList texts = watcher->result();
        self->onDetected(texts);
        // onDetected() has closed the page if there was a usable text, so a page still open here
        // means the chosen file held none.
        if (!self->m_closed && fromFile)
            manageToast(self, AppStrings::s(QStringLiteral("walletManage.noCodeInImage")));
    });
    // The lambda holds its own QImage, which shares the pixels, so the reading is not disturbed
    // when later frames replace m_preview.
    watcher->setFuture(QtConcurrent::run([frame] { return readQrTexts(frame); }));
}

void QRScanPage::onDetected(const QStringList &texts)
{
    if (m_closed)
        return;
    for (const QString &text : texts) {
        // A code without text gives an empty entry; skipping it lets a later code in the same
        // picture count.
        if (text.isEmpty())
            continue;
        finish(text);
        return;
    }
}

void QRScanPage::finish(const QVariant &result)
{
    if (m_closed)
        return;
    // Set before the source stops and the route closes, so anything that calls back in meanwhile
    // finds the page closed and cannot close it twice.
    m_closed = true;
    m_anim.stop();
    if (m_source)
        m_source->stop();
    closeWalletRoute(this, result);
}

void QRScanPage::goBack()
{
    finish(QVariant());
}

void QRScanPage::toggleTorch()
{
    m_torch = !m_torch;
    syncTorchIcon();
    if (m_source)
        m_source->setTorch(m_torch);
}

void QRScanPage::syncTorchIcon()
{
    m_torchButton->setIcon(m_torch ? QStringLiteral("flashlight_on") : QStringLiteral("flashlight_off"));
}

void QRScanPage::pickImage()
{
    AppFileDialog::Request request;
    request.title = wt(u"scan_qr_code");
    request.folder = AppFolders::pictures();
    request.filters = {AppFolders::imageFilter()};
    QPointer<QRScanPage> self(this);
    AppFileDialog::open(this, request, [self](const QStringList &paths) {
        // The page may be gone by the time the dialog answers; a cancelled choice comes as an
        // empty list.
        if (self && !paths.isEmpty())
            self->readImageFile(paths.first());
    });
}

void QRScanPage::readImageFile(const QString &path)
{
    if (m_closed || path.isEmpty())
        return;
    // Loading is the first of two worker runs; onFrame() starts the second one to read the codes.
    auto *watcher = new QFutureWatcher<QImage>(this);
    QPointer<QRScanPage> self(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher] {
        watcher->deleteLater();
        if (!self)
            return;
        const QImage image = watcher->result();
        if (image.isNull()) {
            manageToast(self, AppStrings::s(QStringLiteral("walletManage.noCodeInImage")));
            return;
        }
        // A chosen picture is read even while a camera frame is being read.
        self->m_reading = false;
        self->onFrame(image, true);
    });
    watcher->setFuture(QtConcurrent::run([path] { return loadPicture(path); }));
}

} // namespace qv::wallet
