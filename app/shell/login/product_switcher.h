#pragma once

// The provider switch of the e-mail form: two equal options, "halvento" then
// "quorvex", on a track with a raised segment that slides under the chosen one
// (320 ms, no slide with reduced motion).
//
// Main thread.

#include "app/ui/app_tap_area.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

class ProductSwitcher : public AppTapArea
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString &provider)>;

    ProductSwitcher(QString provider, OnChanged onChanged, QWidget *parent = nullptr);

    void setProvider(const QString &provider, bool animate);
    const QString &provider() const { return m_provider; }
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    // 0 under "halvento", 1 under "quorvex" (animated in between).
    qreal segmentPosition() const { return m_position; }
    // The option under `point`, "" between them.
    QString providerAt(const QPointF &point) const;

    QSize sizeHint() const override { return {400, 84}; }

protected:
    void paintContent(QPainter &p) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF optionRect(int index) const;
    // A click chooses the option under its press; Space or Enter the other one.
    void activate();

    std::optional<QPointF> m_pressAt; // where the click's press began
    QString m_provider;
    OnChanged m_onChanged;
    qreal m_position;
    int m_hovered = -1;
    bool m_reduceMotion = false;
    QVariantAnimation *m_slide;
};
