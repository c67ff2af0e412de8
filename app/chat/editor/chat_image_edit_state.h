#pragma once

#include "app/chat/editor/chat_image_crop_math.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

enum class ChatImageEditTool { brush, crop, mosaic, none };

// The image editor's document: the picture as opened, the working JPEG, its
// undo history (at most 12 encoded pictures) and the input in progress. Every
// committed operation decodes the working JPEG, changes its pixels and
// re-encodes it with ChatImageEncode; no decoded bitmap is kept between them.
// No widgets here: the page forwards input and repaints on the results.
class ChatImageEditState
{
public:
    static constexpr int kUndoLimit = 12;

    // Opens `input` (any format the codecs read). Unreadable input keeps the
    // raw bytes and sets error().
    explicit ChatImageEditState(const QByteArray &input);

    const QByteArray &original() const { return m_original; }
    const QByteArray &working() const { return m_working; }
    const std::optional<QSizeF> &imageSize() const { return m_imageSize; }
    const QList<QByteArray> &undoStack() const { return m_undoStack; }
    const std::optional<QString> &error() const { return m_error; }
    ChatImageEditTool tool() const { return m_tool; }
    QColor penColor() const { return m_penColor; }
    const QList<QPointF> &points() const { return m_points; }
    const std::optional<QRectF> &cropNorm() const { return m_cropNorm; }
    QRectF cropNormOrDefault() const { return m_cropNorm.value_or(ChatImageCropMath::defaultFrame()); }

    // The Pen, Mosaic and Crop buttons; Crop stores the default frame when none is stored.
    void setTool(ChatImageEditTool tool);
    void setPenColor(const QColor &color) { m_penColor = color; }
    void setCropNorm(const QRectF &norm) { m_cropNorm = norm; }
    // "Reset box".
    void resetCropBox() { m_cropNorm = ChatImageCropMath::defaultFrame(); }
    // "Square": a centred square of side 0.84 × min(W, H) picture pixels.
    void squareCropBox();

    // A point of the stroke in progress, in picture pixels.
    void addPoint(const QPointF &picturePoint) { m_points.append(picturePoint); }
    void clearPoints() { m_points.clear(); }

    // Each returns true when the working picture changed (and an undo state was pushed).
    bool commitStroke();
    bool commitCrop();
    bool rotate();
    bool undo();
    bool reset();
    // A stamped picture (already converted to JPEG) becomes the working one.
    bool applyStamped(const QByteArray &jpeg);

    // Send: crops first while the crop tool is active; none when the final
    // conversion fails.
    std::optional<QByteArray> sendBytes();

private:
    void replaceWorking(const QByteArray &bytes);
    void pushUndo();
    void readSize();

    QByteArray m_original;
    QByteArray m_working;
    std::optional<QSizeF> m_imageSize;
    QList<QByteArray> m_undoStack;
    ChatImageEditTool m_tool = ChatImageEditTool::brush;
    QColor m_penColor{0xFF, 0x38, 0x2E};
    QList<QPointF> m_points;
    std::optional<QRectF> m_cropNorm;
    std::optional<QString> m_error;
};
