/*
 * Holds the edited picture as encoded bytes and carries out each edit on it. Strokes, crops and
 * rotations decode the working bytes, change the pixels, then call pushUndo() and replaceWorking()
 * in that order, because the second overwrites what the first must save. Decoding comes before
 * both, so a picture that can't be decoded leaves the bytes and the history as they were.
 */
#include "app/chat/editor/chat_image_edit_state.h"

#include "app/media/chat_image_encode.h"
#include "app/chat/editor/chat_image_pixel_ops.h"

#include <cmath>

ChatImageEditState::ChatImageEditState(const QByteArray &input)
{
    if (auto jpeg = ChatImageEncode::toJpeg(input)) {
        m_original = *jpeg;
    } else {
        m_original = input;
        m_error = QStringLiteral("edit.cannotRead");
    }
    // Both byte arrays now share one buffer through Qt's implicit sharing; reset() depends on this
    // when it compares their data pointers.
    m_working = m_original;
    readSize();
}

void ChatImageEditState::readSize()
{
    if (auto img = ChatImageEncode::decode(m_working))
        m_imageSize = QSizeF(img->size());
    else
        m_imageSize.reset();
}

// Stroke points and the crop frame refer to the old picture's geometry, so they go with it, and
// the size is read anew.
void ChatImageEditState::replaceWorking(const QByteArray &bytes)
{
    m_working = bytes;
    m_points.clear();
    m_cropNorm.reset();
    readSize();
}

// Beyond the limit the oldest state is dropped; the opened picture stays reachable through
// reset().
void ChatImageEditState::pushUndo()
{
    m_undoStack.append(m_working);
    while (m_undoStack.size() > kUndoLimit)
        m_undoStack.removeFirst();
}

void ChatImageEditState::setTool(ChatImageEditTool tool)
{
    m_tool = tool;
    if (tool == ChatImageEditTool::crop && !m_cropNorm)
        m_cropNorm = ChatImageCropMath::defaultFrame();
}

// Worked out in pixels, because equal fractions are a square only on a square picture: 400 × 300
// gives a side of 252, stored as 0.63 wide and 0.84 high.
void ChatImageEditState::squareCropBox()
{
    if (!m_imageSize)
        return;
    const QRectF p(QPointF(0, 0), *m_imageSize);
    m_cropNorm = ChatImageCropMath::toNorm(ChatImageCropMath::centeredSquare(p), p);
}

// A single point is discarded for the mosaic too, although applyMosaic() could draw it. Tools
// other than the mosaic draw with the pen.
bool ChatImageEditState::commitStroke()
{
    if (m_points.size() < 2) {
        m_points.clear();
        return false;
    }
    auto decoded = ChatImageEncode::decode(m_working);
    if (!decoded) {
        m_points.clear();
        return false;
    }
    QImage copy = decoded->convertToFormat(QImage::Format_RGB32);
    if (m_tool == ChatImageEditTool::mosaic)
        ChatImagePixelOps::applyMosaic(copy, m_points);
    else
        ChatImagePixelOps::drawPen(copy, m_points, m_penColor);
    pushUndo();
    replaceWorking(ChatImageEncode::encode(copy));
    return true;
}

// A default frame on a picture 1000 wide gives x = 80 and w = 840. Results under 8 pixels on a
// side are refused, with frame and tool kept so the user can go on adjusting.
bool ChatImageEditState::commitCrop()
{
    const QRectF n = cropNormOrDefault();
    auto decoded = ChatImageEncode::decode(m_working);
    if (!decoded)
        return false;
    const double W = decoded->width(), H = decoded->height();
    const int x = int(std::lround(n.left() * W));
    const int y = int(std::lround(n.top() * H));
    const int w = int(std::lround((n.right() - n.left()) * W));
    const int h = int(std::lround((n.bottom() - n.top()) * H));
    if (w < 8 || h < 8)
        return false;
    pushUndo();
    replaceWorking(ChatImageEncode::encode(ChatImageEncode::crop(*decoded, x, y, w, h)));
    m_tool = ChatImageEditTool::none;
    return true;
}

bool ChatImageEditState::rotate()
{
    auto decoded = ChatImageEncode::decode(m_working);
    if (!decoded)
        return false;
    pushUndo();
    replaceWorking(ChatImageEncode::encode(ChatImageEncode::rotateCcw90(*decoded)));
    return true;
}

// The replaced picture is not saved anywhere, so an undo can't be redone.
bool ChatImageEditState::undo()
{
    if (m_undoStack.isEmpty())
        return false;
    replaceWorking(m_undoStack.takeLast());
    return true;
}

bool ChatImageEditState::reset()
{
    // "Unchanged" is identity with the opened picture, as after a reset or
    // after undoing back to it; equal bytes from other edits do not count.
    if (m_working.constData() == m_original.constData() && m_undoStack.isEmpty())
        return false;
    pushUndo();
    replaceWorking(m_original);
    return true;
}

bool ChatImageEditState::applyStamped(const QByteArray &jpeg)
{
    if (jpeg.isEmpty())
        return false;
    pushUndo();
    replaceWorking(jpeg);
    return true;
}

// A successful crop here is a normal edit: it can be undone, and it switches the tool off, so
// sending again does not crop twice.
std::optional<QByteArray> ChatImageEditState::sendBytes()
{
    if (m_tool == ChatImageEditTool::crop)
        commitCrop();
    return ChatImageEncode::toJpeg(m_working);
}
