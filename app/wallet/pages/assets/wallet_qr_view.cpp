/*
 * Turns a text into a QR module matrix once, in the constructor, and draws that matrix from
 * m_modules and m_side on every paint. encode() and paintCode() are static and use no widget
 * state, so a code can also be drawn with another painter into another box. paintCode() keeps the
 * three 7 x 7 corner blocks out of the module loop and draws them as shapes of their own.
 */
#include "app/wallet/pages/assets/wallet_qr_view.h"

#include "app/ui/qr_modules.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::wallet {

namespace {

constexpr int kQuiet = 2;

bool inFinder(int x, int y, int side)
{
    // With side 21 the blocks cover 0 to 6 and 14 to 20 on an axis; the bottom right corner has
    // none.
    const auto in = [](int v, int start) { return v >= start && v < start + 7; };
    return (in(x, 0) && in(y, 0)) || (in(x, side - 7) && in(y, 0)) || (in(x, 0) && in(y, side - 7));
}

} // namespace

WalletQrView::WalletQrView(QString payload, int size, QWidget *parent)
    : QWidget(parent), m_payload(std::move(payload)), m_size(size)
{
    setFixedSize(size, size);
    // Reads m_payload because payload was moved from above.
    m_modules = encode(m_payload, &m_side);
}

QList<bool> WalletQrView::encode(const QString &payload, int *side)
{
    return qv::ui::qrModules(payload, qv::ui::QrErrorLevel::high, side);
}

void WalletQrView::paintCode(QPainter &p, const QRectF &box, const QList<bool> &modules, int side)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(box, Qt::white);
    if (side <= 0) {
        p.restore();
        return;
    }
    // With side 21 in a 200 x 200 box, unit is 200 / 25 = 8 and origin is at 16, 16.
    const qreal unit = std::min(box.width(), box.height()) / (side + 2 * kQuiet);
    const QPointF origin(box.left() + (box.width() - unit * side) / 2, box.top() + (box.height() - unit * side) / 2);
    const QColor dark(0x1E2329);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (!modules.value(y * side + x) || inFinder(x, y, side))
                continue;
            const QRectF cell(origin.x() + x * unit, origin.y() + y * unit, unit, unit);
            p.drawRoundedRect(cell.adjusted(unit * 0.04, unit * 0.04, -unit * 0.04, -unit * 0.04), unit * 0.3,
                              unit * 0.3);
        }
    }
    // Finder patterns: a ring of one module and a 3 x 3 core.
    for (const QPoint corner : {QPoint(0, 0), QPoint(side - 7, 0), QPoint(0, side - 7)}) {
        const QRectF outer(origin.x() + corner.x() * unit, origin.y() + corner.y() * unit, 7 * unit, 7 * unit);
        QPainterPath ring;
        ring.addRoundedRect(outer, unit * 1.6, unit * 1.6);
        // Under the odd-even rule this inner 5 x 5 rectangle is a hole, which leaves the ring.
        ring.addRoundedRect(outer.adjusted(unit, unit, -unit, -unit), unit * 1.0, unit * 1.0);
        ring.setFillRule(Qt::OddEvenFill);
        p.drawPath(ring);
        p.drawRoundedRect(outer.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit), unit * 0.8, unit * 0.8);
    }
    p.restore();
}

void WalletQrView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCode(p, QRectF(rect()), m_modules, m_side);
}

} // namespace qv::wallet
