#pragma once

// The wallet's centred yes/no dialog: white, radius 12, 32 from the sides;
// the title (the given one, else "tips"), the content (left-aligned 14,
// #1A1A1A) and either the caller's footer or Cancel (#999999 on #F0F0F0) and
// Confirm (white on #1E40AF). A press outside does not close it. show()
// gives true only for Confirm.

#include <QString>
#include <QWidget>

#include <QCoroTask>

namespace qv::wallet {

class CommonTipDialog : public QWidget
{
    Q_OBJECT
public:
    CommonTipDialog(QString content, QString title = {}, QWidget *footer = nullptr, QWidget *parent = nullptr);

    QWidget *cancelButton() const { return m_cancel; }
    QWidget *confirmButton() const { return m_confirm; }

    static QCoro::Task<bool> show(QWidget *context, QString content, QString title = {}, QWidget *footer = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {340, heightForWidth(340)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_cancel = nullptr;
    QWidget *m_confirm = nullptr;
};

} // namespace qv::wallet
