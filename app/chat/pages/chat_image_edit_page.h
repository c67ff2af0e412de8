#pragma once

#include "app/chat/editor/chat_image_edit_state.h"
#include "app/chat/pages/full_window_page.h"

#include <QByteArray>
#include <QImage>

#include <optional>

#include <qcoro/qcorotask.h>

class AppButton;
class QAbstractButton;
class QHBoxLayout;

// The image editor page: pen, mosaic, crop frame, quarter turn, caption,
// undo and reset on a working JPEG, then Send (JPEG, quality 88) or Cancel.
// The editing itself is ChatImageEditState; this page paints it and turns
// pointer input into its points and frames.
class ChatImageEditPage : public FullWindowPage
{
    Q_OBJECT
public:
    explicit ChatImageEditPage(const QByteArray &input, QWidget *parent = nullptr);

    ChatImageEditState &state() { return m_state; }
    bool isBusy() const { return m_busy; }
    // The picture rectangle in canvas coordinates.
    QRectF pictureRect() const;
    QWidget *canvas() const { return m_canvas; }

    void chooseTool(ChatImageEditTool tool);
    void rotate();
    void undo();
    void reset();
    void send();
    void cancel();
    // Stamps `text` (trimmed; nothing for blanks) off the UI thread.
    QCoro::Task<> stampCaption(QString text);
    void askCaption();

signals:
    // The JPEG on Send; none on Cancel or close.
    void finished(std::optional<QByteArray> jpeg);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *buildTopBar();
    QWidget *buildColourBar();
    QWidget *buildCropBar();
    QWidget *buildToolBar();
    friend class EditCanvas;
    void refresh();

    ChatImageEditState m_state;
    QImage m_shown;
    bool m_busy = false;
    bool m_sent = false;
    QWidget *m_canvas;
    QWidget *m_colourBar;
    QWidget *m_cropBar;
    AppButton *m_send;
    QList<QAbstractButton *> m_tools;
};

// Opens the editor over the window of `context`; the edited JPEG, or none
// when the user cancels.
QCoro::Task<std::optional<QByteArray>> showChatImageEditPage(QWidget *context, QByteArray bytes);
