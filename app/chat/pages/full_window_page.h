#pragma once

#include <QPointer>
#include <QWidget>

// A page that covers its whole window, above everything else in it, until it
// closes. It takes the keyboard focus when opened and deletes itself after
// closed().
class FullWindowPage : public QWidget
{
    Q_OBJECT
public:
    explicit FullWindowPage(QWidget *parent = nullptr);
    // A page deleted without closePage() (its window went first) still emits
    // closed(), so nobody waits for it forever.
    ~FullWindowPage() override;

    // Puts the page over the window of `context` and shows it.
    void openOver(QWidget *context);
    // Emits closed() once and deletes the page.
    void closePage();
    bool isClosing() const { return m_closing; }

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_closing = false;
};

// `text` wrapped at `width` into at most `maxLines` lines, the last one cut
// with an ellipsis when the text needs more.
QString elidedLines(const QString &text, const QFont &font, qreal width, int maxLines);

// The window's transient message (the kit's snack bar), 4 s unless said otherwise.
void showChatToast(QWidget *context, const QString &text, int milliseconds = 4000);
// Hides the transient message the window of `context` shows.
void hideChatToast(QWidget *context);
