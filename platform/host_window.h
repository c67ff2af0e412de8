#pragma once

#include <QPointer>
#include <QWidget>

class WindowContext;

// The top-level widget of one window. The application fills it with its pages;
// the host decides what closing it means. When closing is prevented, a close
// request (title-bar button, window manager, close()) is refused and reported
// through closeRequested(); otherwise the window closes and closing() fires
// first.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HostWindow(WindowContext *context);
    ~HostWindow() override;
    Q_DISABLE_COPY(HostWindow)

    WindowContext *context() const { return m_context; }

    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool preventsClose() const { return m_preventClose; }

    // Shows the window, raises it and gives it the focus.
    void showAndFocus();

    // Puts `page` in the window as its only content (the previous one is deleted).
    void setPage(QWidget *page);
    QWidget *page() const { return m_page; }

signals:
    void closeRequested(); // closing was refused
    void closing();        // the window is about to close

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<WindowContext> m_context;
    QPointer<QWidget> m_page;
    bool m_preventClose = false;
};
