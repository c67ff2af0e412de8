#pragma once

// The text of a chat message: emoji, mentions (highlighted in group chats)
// and links, laid out once per width with QTextLayout and painted directly
// (a chat shows hundreds of these). The text can be selected with the mouse
// and copied with the copy shortcut; it has no context menu of its own (the
// bubble's menu is used). A clicked link goes to the DApp launcher when it
// is an http or https address and the text is still shown.

#include "app/media/message_rich_text.h"
#include "app/core/models/chat_message.h"

#include <QTextLayout>
#include <QWidget>

#include <memory>

class TextBody : public QWidget
{
    Q_OBJECT
public:
    explicit TextBody(const ChatMessage &message, QWidget *parent = nullptr);
    ~TextBody() override;

    const QList<RichTextSpan> &spans() const { return m_spans; }
    // The text as shown.
    const QString &shownText() const { return m_shown; }
    QString selectedText() const;
    // Where the character at `index` of the shown text is drawn (tests).
    QPoint positionOf(int index) const;
    // The link under `pos`, "" when none.
    QString linkAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // A link was clicked (before the launcher is asked).
    void linkActivated(const QString &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuild();
    // Lays the text out at `width` (cached); returns the height.
    qreal layoutAt(qreal width) const;
    int cursorAt(const QPoint &pos) const;
    void openLink(const QString &url);

    QString m_source;
    bool m_group;
    bool m_outgoing = false;
    QList<RichTextSpan> m_spans;
    QString m_shown;
    std::unique_ptr<QTextLayout> m_layout;
    mutable qreal m_laidWidth = -1;
    mutable qreal m_laidHeight = 0;
    QSize m_natural; // width at the widest, height at that width
    qreal m_lineHeight = 19;

    int m_anchor = -1; // selection
    int m_cursor = -1;
    QString m_pressedLink;
    bool m_selecting = false;
};
