#pragma once

// Material icons by name for the wallet pages (the design's images are drawn
// from the icon font where no picture is bundled).

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace qv::wallet {

[[nodiscard]] QPixmap walletIcon(const QString &name, int size, const QColor &color, qreal dpr = 2.0);

// One icon at a fixed size.
class WalletIconView : public QWidget
{
    Q_OBJECT
public:
    WalletIconView(QString name, int size, QColor color, QWidget *parent = nullptr);
    void setIcon(const QString &name, const QColor &color);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
};

} // namespace qv::wallet
