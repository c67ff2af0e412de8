#pragma once

// The quote reader: the quoted text over the whole window, centred and
// scrollable; a tap anywhere closes it. With a locate action, a pill at the
// lower right closes it and then locates the quoted message.

#include <QString>
#include <QWidget>

#include <functional>

class QuoteReader : public QWidget
{
    Q_OBJECT
public:
    // Over the window of `context`; deletes itself when closed.
    static QuoteReader *open(QWidget *context, const QString &text, std::function<void()> onLocate);

    QString text() const { return m_text; }
    QWidget *locateButton() const { return m_locate; }
    void closeReader();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QuoteReader(QWidget *window, const QString &text, std::function<void()> onLocate);

    QString m_text;
    QWidget *m_locate = nullptr;
    std::function<void()> m_onLocate;
};
