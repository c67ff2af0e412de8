/*
 * Runs an image editor over the window and hands back the edited bytes, or no value if it was
 * given up. The editing state is in m_state, shared by the tool buttons and EditCanvas: a pointer
 * drag or a button changes it, then refresh() decodes working() into m_shown and brings bars,
 * buttons and canvas in line. Captions are stamped on a worker thread while m_busy disables the
 * tools and Send. showChatImageEditPage() wraps the page in a coroutine, which relies on
 * finished() being emitted before the page closes.
 */
#include "app/chat/pages/chat_image_edit_page.h"

#include "app/chat/editor/chat_image_crop_math.h"
#include "app/chat/editor/chat_image_pixel_ops.h"
#include "app/chat/pages/pages_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/media/chat_image_encode.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_text_field.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_fill.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

QColor accentBlue()
{
    return QColor::fromRgba(ChatStyle::blue());
}

// Takes the role function, not its value, so callers that use it inside a paint callback get the
// current colour at that repaint.
QColor ink(QRgb (*role)())
{
    return QColor::fromRgba(role());
}

// A pen colour: a disc, ringed in the accent blue while chosen.
AppTapArea *swatch(QColor colour, std::function<bool()> selected)
{
    auto *area = new AppTapArea;
    area->setFixedSize(ChatStyle::Pages::kSwatch, ChatStyle::Pages::kSwatch);
    area->setContent([area, colour, selected = std::move(selected)](QPainter &p) {
        const QRectF box = area->boxRect();
        // The choice is asked for at paint time, so a change of pen colour shows up when the
        // swatch is next updated.
        const bool on = selected();
        p.setBrush(colour);
        p.setPen(QPen(on ? accentBlue() : ink(&ChatStyle::Pages::whiteRule), on ? 2 : 1));
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    });
    return area;
}

// A tool button: icon above a label, accent blue when active.
AppTapArea *toolButton(QString icon, QString key, std::function<bool()> active)
{
    auto *area = new AppTapArea;
    // The name takes what follows the first dot, so edit.pen gives edit-tool-pen; this must run
    // before key is moved into the paint callback.
    area->setObjectName(QStringLiteral("edit-tool-") + key.section('.', 1));
    area->setFixedSize(ChatStyle::Pages::kEditTool);
    area->setContent([area, icon = std::move(icon), key = std::move(key), active = std::move(active)](QPainter &p) {
        const QRectF box = area->boxRect();
        // Tools without a lasting mode pass an empty function, and calling one would throw, hence
        // the test first.
        const bool on = active && active();
        const bool enabled = area->isEnabled();
        const QColor iconInk = !enabled ? ink(&ChatStyle::Pages::whiteFaint) : on ? accentBlue() : ink(&ChatStyle::Pages::white);
        const QColor textInk = !enabled ? ink(&ChatStyle::Pages::whiteFaint) : on ? accentBlue() : ink(&ChatStyle::Pages::whiteText);
        const qreal side = ChatStyle::Pages::kEditToolIcon;
        AppIcons::paintNamed(p, QRectF(box.center().x() - side / 2, box.top() + ChatStyle::Pages::kEditToolIconTop, side, side),
                             icon, iconInk);
        p.setFont(ChatStyle::Pages::kEditToolLabel.font());
        p.setPen(textInk);
        p.drawText(QRectF(box.left(), box.top() + ChatStyle::Pages::kEditToolLabelTop, box.width(), ChatStyle::Pages::kEditToolLabelHeight),
                   Qt::AlignHCenter | Qt::AlignTop,
                   AppStrings::s(key));
    });
    return area;
}

} // namespace

// The canvas: the picture fitted and centred, the crop overlay and the stroke
// preview, and the pointer input of the active tool.
class EditCanvas : public QWidget
{
public:
    explicit EditCanvas(ChatImageEditPage *page)
        : QWidget(page)
        , m_page(page)
    {
        setObjectName(QStringLiteral("edit-canvas"));
        // Without tracking, moves would arrive only with a button down and the crop cursor could
        // not follow the hovering pointer.
        setMouseTracking(true);
    }

    // Gives the crop handle under a canvas point, for presses and for the hover cursor. The frame
    // is compared in canvas coordinates, and a new box may not start outside the picture, so
    // create becomes none there.
    ChatImageCropHandle hitTest(const QPointF &p) const
    {
        if (m_page->m_state.tool() != ChatImageEditTool::crop)
            return ChatImageCropHandle::none;
        const QRectF r = m_page->pictureRect();
        const QRectF frame = ChatImageCropMath::fromNorm(m_page->m_state.cropNormOrDefault(), r);
        const auto h = ChatImageCropMath::detectHandle(frame, p);
        if (h == ChatImageCropHandle::create && !ChatImageCropMath::contains(r, p))
            return ChatImageCropHandle::none;
        return h;
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        auto &s = m_page->m_state;
        const QPointF p = e->position();
        m_last = p;
        if (m_page->m_busy || !s.imageSize())
            return;
        if (s.tool() == ChatImageEditTool::brush || s.tool() == ChatImageEditTool::mosaic) {
            addPoint(p);
        } else if (s.tool() == ChatImageEditTool::crop) {
            m_drag = hitTest(p);
            if (m_drag == ChatImageCropHandle::create) {
                m_anchor = p;
                const QRectF r = m_page->pictureRect();
                // The new box replaces the old one at once, built from the same point twice; the
                // moves then stretch it from m_anchor.
                s.setCropNorm(ChatImageCropMath::toNorm(ChatImageCropMath::createFromPoints(p, p, r), r));
            }
        }
        update();
    }
    // Moves without the left button just set the hover cursor. With it, pen and mosaic collect
    // points, while a crop drag turns the stored box into canvas coordinates, changes it and
    // stores it back relative to the picture, so it keeps its place when the window is resized.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        auto &s = m_page->m_state;
        const QPointF p = e->position();
        const QPointF delta = p - m_last;
        m_last = p;
        if (!(e->buttons() & Qt::LeftButton)) {
            if (m_drag == ChatImageCropHandle::none)
                setCursorFor(hitTest(p));
            return;
        }
        if (s.tool() == ChatImageEditTool::brush || s.tool() == ChatImageEditTool::mosaic) {
            addPoint(p);
        } else if (s.tool() == ChatImageEditTool::crop && m_drag != ChatImageCropHandle::none) {
            const QRectF r = m_page->pictureRect();
            QRectF frame;
            // A new box is rebuilt from its fixed anchor every time, while a move or resize adds
            // the step since the last event to the current box.
            if (m_drag == ChatImageCropHandle::create)
                frame = ChatImageCropMath::createFromPoints(m_anchor, p, r);
            else
                frame = ChatImageCropMath::apply(ChatImageCropMath::fromNorm(s.cropNormOrDefault(), r), delta, m_drag, r);
            s.setCropNorm(ChatImageCropMath::toNorm(frame, r));
            setCursorFor(m_drag);
        }
        update();
    }
    // Ends the drag. A stroke is committed before clearPoints() drops its points, and refresh()
    // runs when commitStroke() reports a change, since the bytes must then be decoded again. The
    // points go even when nothing was committed.
    void mouseReleaseEvent(QMouseEvent *) override
    {
        auto &s = m_page->m_state;
        if (s.tool() == ChatImageEditTool::brush || s.tool() == ChatImageEditTool::mosaic) {
            if (!m_page->m_busy && s.commitStroke())
                m_page->refresh();
        } else if (s.tool() == ChatImageEditTool::crop && m_drag == ChatImageCropHandle::create) {
            // A freshly drawn box is clamped here, since a plain click leaves one built from a
            // single point.
            const QRectF r = m_page->pictureRect();
            const QRectF frame = ChatImageCropMath::fromNorm(s.cropNormOrDefault(), r);
            s.setCropNorm(ChatImageCropMath::toNorm(ChatImageCropMath::clampToImage(frame, r, 56), r));
        }
        s.clearPoints();
        m_drag = ChatImageCropHandle::none;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        // A crop drag may leave the canvas and go on, so its cursor is kept until the release.
        if (m_drag == ChatImageCropHandle::none)
            setCursorFor(ChatImageCropHandle::none);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        auto &s = m_page->m_state;
        if (s.error()) {
            p.setFont(ChatStyle::Pages::kEditFailure.font());
            p.setPen(ChatStyle::Pages::kEditFailure.ink());
            p.drawText(rect(), Qt::AlignCenter, AppStrings::s(QStringLiteral("edit.cannotRead")));
            return;
        }
        const QRectF r = m_page->pictureRect();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, m_page->m_shown);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_page->m_busy) {
            AppSpinner::paintRing(p, QRectF(width() / 2.0 - 17.5, height() / 2.0 - 17.5, 35, 35), 0, accentBlue(), 3);
        }
        if (s.tool() == ChatImageEditTool::crop) {
            const QRectF f = ChatImageCropMath::fromNorm(s.cropNormOrDefault(), r);
            QPainterPath shade;
            shade.addRect(r);
            QPainterPath hole;
            hole.addRect(f);
            // Cutting the box out of the shade darkens the picture around it and leaves the part
            // to keep clear.
            p.fillPath(shade.subtracted(hole), ink(&ChatStyle::Pages::scrim));
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(f);
            p.setPen(QPen(ink(&ChatStyle::Pages::cropGrid), 0.8));
            for (int i = 1; i <= 2; ++i) {
                p.drawLine(QPointF(f.left() + f.width() * i / 3, f.top()), QPointF(f.left() + f.width() * i / 3, f.bottom()));
                p.drawLine(QPointF(f.left(), f.top() + f.height() * i / 3), QPointF(f.right(), f.top() + f.height() * i / 3));
            }
            // An arm is 22 long but at most a third of the shorter side, so arms from two corners
            // do not meet: a 300 by 45 box gets 15.
            const double arm = std::min(22.0, std::min(f.width(), f.height()) / 3);
            p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap));
            const QPointF corners[] = {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()};
            for (const QPointF &c : corners) {
                // The arms run along the box's own edges: dx is positive at the left edge and
                // negative at the right. Exact comparison works because the corners are taken from
                // f itself.
                const double dx = c.x() == f.left() ? arm : -arm;
                const double dy = c.y() == f.top() ? arm : -arm;
                p.drawLine(c, c + QPointF(dx, 0));
                p.drawLine(c, c + QPointF(0, dy));
            }
        }
        // Points are kept in picture coordinates and converted back for this preview, so it lines
        // up with the picture at the current fit. A single point draws no line.
        if (s.points().size() >= 2 && s.imageSize()) {
            QPolygonF line;
            for (const QPointF &pt : s.points())
                line << ChatImageCropMath::pictureToView(pt, r, *s.imageSize());
            p.setPen(QPen(s.penColor(), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(line);
        }
    }

private:
    // Converts at the current fit, so strokes do not depend on the canvas size. A point that
    // viewToPicture() refuses is dropped, and the preview line then joins its neighbours.
    void addPoint(const QPointF &view)
    {
        auto &s = m_page->m_state;
        QPointF pic;
        if (ChatImageCropMath::viewToPicture(view, m_page->pictureRect(), *s.imageSize(), &pic))
            s.addPoint(pic);
    }
    void setCursorFor(ChatImageCropHandle h)
    {
        using H = ChatImageCropHandle;
        switch (h) {
        case H::none: unsetCursor(); break;
        case H::move: setCursor(Qt::SizeAllCursor); break;
        case H::create: setCursor(Qt::CrossCursor); break;
        case H::left:
        case H::right: setCursor(Qt::SizeHorCursor); break;
        case H::top:
        case H::bottom: setCursor(Qt::SizeVerCursor); break;
        case H::topLeft:
        case H::bottomRight: setCursor(Qt::SizeFDiagCursor); break;
        case H::topRight:
        case H::bottomLeft: setCursor(Qt::SizeBDiagCursor); break;
        }
    }

    ChatImageEditPage *m_page;
    // Stays none between drags; the hover cursor and leaveEvent() rely on that.
    ChatImageCropHandle m_drag = ChatImageCropHandle::none;
    // Canvas coordinates of the press that began a new box; meaningful while m_drag is create.
    QPointF m_anchor;
    QPointF m_last;
};

// The bars are stacked around the canvas, which takes the spare height. refresh() comes last
// because it uses the canvas, both bars, Send and the tool list, which the builders fill in.
ChatImageEditPage::ChatImageEditPage(const QByteArray &input, QWidget *parent)
    : FullWindowPage(parent)
    , m_state(input)
{
    setObjectName(QStringLiteral("image-editor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(buildTopBar());
    m_canvas = new EditCanvas(this);
    column->addWidget(m_canvas, 1);
    column->addWidget(buildColourBar());
    column->addWidget(buildCropBar());
    column->addWidget(buildToolBar());
    refresh();
}

// Cancel, the title and Send.
QHBoxLayout *ChatImageEditPage::buildTopBar()
{
    auto *top = new QHBoxLayout;
    top->setContentsMargins(ChatStyle::Pages::kEditTopMargins);
    top->setSpacing(ChatStyle::Pages::kEditTopSpacing);
    auto *cancelButton = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); });
    cancelButton->setObjectName(QStringLiteral("edit-cancel"));
    cancelButton->setForeground(&ChatStyle::Pages::whiteText);
    connect(cancelButton, &AppButton::clicked, this, &ChatImageEditPage::cancel);
    top->addWidget(cancelButton);
    top->addStretch(1);
    top->addWidget(AppLabel::key(QStringLiteral("edit.preview"), ChatStyle::Pages::kEditTitle));
    top->addStretch(1);
    m_send = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.send")); });
    m_send->setObjectName(QStringLiteral("edit-send"));
    m_send->setBackground([] { return accentBlue().rgba(); });
    connect(m_send, &AppButton::clicked, this, &ChatImageEditPage::send);
    top->addWidget(m_send);
    return top;
}

// The pen's colours on a pill (shown with the pen).
QWidget *ChatImageEditPage::buildColourBar()
{
    m_colourBar = new QWidget;
    auto *colourRow = new QHBoxLayout(m_colourBar);
    colourRow->setContentsMargins(ChatStyle::Pages::kColourBarMargins);
    auto *pill = new ThemeFill(&ChatStyle::Pages::scrim, ChatStyle::Pages::kSwatchPillRadius);
    auto *swatches = new QHBoxLayout(pill);
    swatches->setContentsMargins(ChatStyle::Pages::kSwatchPillMargins);
    swatches->setSpacing(ChatStyle::Pages::kSwatchSpacing);
    for (const QRgb rgba : ChatStyle::Pages::kSwatches) {
        const QColor c = QColor::fromRgba(rgba);
        auto *sw = swatch(c, [this, c]() { return m_state.penColor() == c; });
        connect(sw, &QAbstractButton::clicked, this, [this, c]() {
            m_state.setPenColor(c);
            m_colourBar->update();
            // The ring is drawn from m_state and not held by the swatches, so the one that lost
            // the choice must be repainted as well as the new one.
            for (auto *child : m_colourBar->findChildren<QWidget *>())
                child->update();
        });
        swatches->addWidget(sw);
    }
    colourRow->addStretch(1);
    colourRow->addWidget(pill);
    colourRow->addStretch(1);
    return m_colourBar;
}

// The crop's hint over its actions (shown with the crop tool).
QWidget *ChatImageEditPage::buildCropBar()
{
    m_cropBar = new QWidget;
    auto *cropColumn = new QVBoxLayout(m_cropBar);
    cropColumn->setContentsMargins(ChatStyle::Pages::kCropBarMargins);
    cropColumn->setSpacing(ChatStyle::Pages::kCropBarSpacing);
    auto *hint = AppLabel::key(QStringLiteral("edit.cropHint"), ChatStyle::Pages::kCropHint);
    hint->setAlignment(Qt::AlignCenter);
    cropColumn->addWidget(hint);
    auto *cropRow = new QHBoxLayout;
    cropRow->setSpacing(ChatStyle::Pages::kCropButtonSpacing);
    cropRow->addStretch(1);
    auto *resetBox = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("edit.resetBox")); });
    resetBox->setForeground(&ChatStyle::Pages::whiteStrong); // the editor is dark in both themes
    // Changing the box leaves the picture as it is, so a canvas repaint is enough; a committed
    // crop below goes through refresh() to show the new picture.
    connect(resetBox, &AppButton::clicked, this, [this]() { m_state.resetCropBox(); m_canvas->update(); });
    auto *square = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("edit.square")); });
    square->setForeground(&ChatStyle::Pages::whiteStrong);
    connect(square, &AppButton::clicked, this, [this]() { m_state.squareCropBox(); m_canvas->update(); });
    auto *done = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("edit.doneCrop")); });
    done->setObjectName(QStringLiteral("edit-done-crop"));
    done->setBackground(&ChatStyle::Pages::cropDone); // deep enough for its white label
    connect(done, &AppButton::clicked, this, [this]() {
        if (m_state.commitCrop())
            refresh();
    });
    cropRow->addWidget(resetBox);
    cropRow->addWidget(square);
    cropRow->addWidget(done);
    cropRow->addStretch(1);
    cropColumn->addLayout(cropRow);
    return m_cropBar;
}

// The tools: a strip whose row scrolls sideways when the window is narrow.
QWidget *ChatImageEditPage::buildToolBar()
{
    auto *tools = new ThemeFill(&ChatStyle::Pages::toolStrip);
    auto *strip = new QHBoxLayout(tools);
    strip->setContentsMargins(ChatStyle::Pages::kToolStripMargins);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the viewport's width, where the stretches at both ends centre the
    // tools; when the row needs more, it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedHeight(ChatStyle::Pages::kEditTool.height());
    auto *rowHost = new QWidget;
    scroll->setWidget(rowHost);
    rowHost->setAutoFillBackground(false); // after setWidget, which turns it on
    strip->addWidget(scroll);
    auto *toolRow = new QHBoxLayout(rowHost);
    toolRow->setContentsMargins(ChatStyle::Pages::kToolRowMargins);
    toolRow->setSpacing(ChatStyle::Pages::kToolRowSpacing);
    toolRow->addStretch(1);
    // Builds a button, wires its click and adds it to m_tools, the list through which refresh()
    // disables the tools during a caption stamp. An empty active function means the button is
    // never highlighted.
    auto addTool = [&](const char *icon, const char *key, std::function<bool()> active, std::function<void()> act) {
        auto *b = toolButton(QString::fromLatin1(icon), QString::fromLatin1(key), std::move(active));
        connect(b, &QAbstractButton::clicked, this, act);
        toolRow->addWidget(b);
        m_tools << b;
    };
    // Makes the highlight test for a tool. The returned function holds t by value because it is
    // called at paint time, after this builder has returned.
    auto is = [this](ChatImageEditTool t) { return [this, t]() { return m_state.tool() == t; }; };
    addTool("edit", "edit.pen", is(ChatImageEditTool::brush), [this]() { chooseTool(ChatImageEditTool::brush); });
    addTool("rotate_left", "edit.rotate", {}, [this]() { rotate(); });
    addTool("crop", "edit.crop", is(ChatImageEditTool::crop), [this]() { chooseTool(ChatImageEditTool::crop); });
    addTool("blur_on", "edit.mosaic", is(ChatImageEditTool::mosaic), [this]() { chooseTool(ChatImageEditTool::mosaic); });
    addTool("text_fields", "edit.text", {}, [this]() { askCaption(); });
    addTool("undo", "edit.undo", {}, [this]() { undo(); });
    addTool("restart_alt", "edit.reset", {}, [this]() { reset(); });
    toolRow->addStretch(1);
    return tools;
}

// The one place that fits the picture, so painting, hit tests and stroke points agree. The result
// is in canvas coordinates with the origin at the canvas's top left, and it changes with the
// canvas size and the picture's size, so it is asked for anew at each use.
QRectF ChatImageEditPage::pictureRect() const
{
    const QSizeF size = m_state.imageSize().value_or(QSizeF());
    return ChatImageCropMath::containRect(size, QRectF(QPointF(0, 0), QSizeF(m_canvas->size())));
}

// Brings the widgets in line with m_state and m_busy, and has to follow a change of either that
// they show. It decodes the working bytes on the GUI thread each time, even for a mere tool
// change.
void ChatImageEditPage::refresh()
{
    // If decoding fails, the previous picture stays in m_shown.
    if (auto img = ChatImageEncode::decode(m_state.working()))
        m_shown = *img;
    m_colourBar->setVisible(m_state.tool() == ChatImageEditTool::brush);
    m_cropBar->setVisible(m_state.tool() == ChatImageEditTool::crop);
    m_send->setEnabled(!m_busy && !m_state.error());
    for (auto *b : m_tools) {
        b->setEnabled(!m_busy);
        b->update();
    }
    m_canvas->update();
    update();
}

void ChatImageEditPage::chooseTool(ChatImageEditTool tool)
{
    m_state.setTool(tool);
    refresh();
}

// Like undo() and reset(), refreshes only if the state reports that something changed, which
// spares a needless decode.
void ChatImageEditPage::rotate()
{
    if (!m_busy && m_state.rotate())
        refresh();
}

void ChatImageEditPage::undo()
{
    if (!m_busy && m_state.undo())
        refresh();
}

void ChatImageEditPage::reset()
{
    if (!m_busy && m_state.reset())
        refresh();
}

void ChatImageEditPage::send()
{
    if (m_busy || m_state.error())
        return;
    // On failure the page stays open with a notice, so the edits are not lost.
    const auto out = m_state.sendBytes();
    if (!out) {
        refresh();
        showChatToast(this, AppStrings::s(QStringLiteral("edit.processFailed")));
        return;
    }
    m_sent = true;
    // finished() has to precede closePage(): showChatImageEditPage() stores the bytes on the first
    // signal and delivers them on closed().
    emit finished(*out);
    closePage();
}

void ChatImageEditPage::cancel()
{
    m_sent = true;
    emit finished(std::nullopt);
    closePage();
}

void ChatImageEditPage::askCaption()
{
    if (m_busy || m_state.error())
        return;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(ChatStyle::Pages::kCaptionMargins);
    auto *field = new AppTextArea;
    field->setObjectName(QStringLiteral("edit-caption-field"));
    field->setPlaceholderText(AppStrings::s(QStringLiteral("edit.addTextHint")));
    field->setLines(ChatStyle::Pages::kCaptionLines);
    column->addWidget(field);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancelButton = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); });
    auto *ok = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.confirm")); });
    ok->setObjectName(QStringLiteral("edit-caption-ok"));
    actions->addWidget(cancelButton);
    actions->addWidget(ok);
    column->addLayout(actions);
    auto *frame = ProfileChromeDialogFrame::open(this, AppStrings::s(QStringLiteral("edit.addText")), body,
                                                 ChatStyle::Pages::kCaptionDialogWidth);
    frame->setObjectName(QStringLiteral("edit-caption-dialog"));
    connect(cancelButton, &AppButton::clicked, frame, &ProfileChromeDialogFrame::closeDialog);
    QPointer<ChatImageEditPage> self(this);
    // The text is read before the dialog closes, since the field belongs to it. The frame is the
    // connection's context, and self covers a page deleted in the meantime.
    connect(ok, &AppButton::clicked, frame, [self, field, frame]() {
        const QString text = field->text().trimmed();
        frame->closeDialog();
        if (self && !text.isEmpty())
            self->stampCaption(text);
    });
    field->setFocus();
}

// Draws the caption into the working picture off the GUI thread. text is a by-value parameter so
// that it lives in the coroutine across the wait; callers may drop the returned task, and the work
// still runs on.
QCoro::Task<> ChatImageEditPage::stampCaption(QString text)
{
    text = text.trimmed();
    if (text.isEmpty() || m_busy)
        co_return;
    // Set before the first suspension, so a second call returns at the test above instead of
    // stamping the same bytes in parallel.
    m_busy = true;
    refresh();
    QPointer<ChatImageEditPage> guard(this);
    // The worker gets an implicitly shared copy, so it touches neither the page nor m_state.
    const QByteArray working = m_state.working();
    QFuture<std::optional<QByteArray>> stamping = QtConcurrent::run([working, text]() -> std::optional<QByteArray> {
        const auto decoded = ChatImageEncode::decode(working);
        if (!decoded)
            return std::nullopt;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // PNG carries the stamped pixels to toJpeg() without loss, so this detour costs no
        // quality.
        if (!ChatImagePixelOps::stampCaption(*decoded, text).save(&buffer, "PNG"))
            return std::nullopt;
        return ChatImageEncode::toJpeg(png);
    });
    const std::optional<QByteArray> jpeg = co_await stamping;
    if (!guard)
        co_return;
    // Without a result the picture stays as it was; busy is cleared either way, or the tools and
    // Send would stay disabled.
    if (jpeg)
        m_state.applyStamped(*jpeg);
    m_busy = false;
    refresh();
}

void ChatImageEditPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    FullWindowPage::keyPressEvent(event);
}

void ChatImageEditPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

QCoro::Task<std::optional<QByteArray>> showChatImageEditPage(QWidget *context, QByteArray bytes)
{
    // The outcome outlives the page: a signal of the page itself cannot be
    // awaited, its queued delivery would be dropped when the page is deleted.
    auto outcome = std::make_shared<QPromise<std::optional<QByteArray>>>();
    // Starts without a value, so a page closed without finished() counts as cancelled.
    auto sent = std::make_shared<std::optional<QByteArray>>();
    QFuture<std::optional<QByteArray>> closing = outcome->future();
    outcome->start();
    auto *page = new ChatImageEditPage(bytes);
    QObject::connect(page, &ChatImageEditPage::finished, page,
                     [sent](std::optional<QByteArray> jpeg) { *sent = std::move(jpeg); });
    // The result is published on closed(), not on finished(), so the caller does not resume while
    // the page is still closing. addResult() must come before finish(), since nothing can be added
    // to a finished future.
    QObject::connect(page, &FullWindowPage::closed, page, [outcome, sent]() {
        outcome->addResult(*sent);
        outcome->finish();
    });
    page->openOver(context);
    co_await closing;
    const std::optional<QByteArray> result = closing.result();
    co_return result;
}
