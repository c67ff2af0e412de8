#pragma once

// A QR code drawn from libqrencode's module matrix (error correction H, so a
// picture in its centre does not stop it from being read): data modules as
// rounded squares, the three finder patterns as rounded rings with a rounded
// core, dark on white with a two-module quiet zone.

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

namespace qv::wallet {

class WalletQrView : public QWidget
{
    Q_OBJECT
public:
    WalletQrView(QString payload, int size, QWidget *parent = nullptr);

    const QString &payload() const { return m_payload; }
    // Modules per side (0 when the text could not be encoded).
    int side() const { return m_side; }
    QSize sizeHint() const override { return {m_size, m_size}; }

    // The module matrix of `payload` (row by row), side in `side`.
    static QList<bool> encode(const QString &payload, int *side);
    // Paints the code into `box`.
    static void paintCode(QPainter &p, const QRectF &box, const QList<bool> &modules, int side);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_payload;
    int m_size;
    QList<bool> m_modules;
    int m_side = 0;
};

} // namespace qv::wallet
