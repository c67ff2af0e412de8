#pragma once

// The painted pieces of the DApp center pages: catalogue cells and grid, the
// state blocks (failed, empty), the search entry bar, the authorizations
// button with its badge, featured cards and the app bars of pushed pages.
//
// Main thread.

#include "app/core/models/dapp_info.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/style_entries.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class DappNetworkIcon;
class QVariantAnimation;

// A text of the DApp pages in a DappTheme colour.
AppLabel *dappLabel(const QString &key, qreal size, int weight, QRgb (*color)(), QWidget *parent = nullptr);
AppLabel *dappPlainLabel(const QString &text, qreal size, int weight, QRgb (*color)(), QWidget *parent = nullptr);
AppLabel *dappLabel(const QString &key, const TextLook &look, QWidget *parent = nullptr);
AppLabel *dappPlainLabel(const QString &text, const TextLook &look, QWidget *parent = nullptr);

// A DApp icon of `size` with rounded corners falling back to the
// placeholder tile (catalogue) or the icon-fallback tile (lists, sheets).
// The looks of the center's pieces: center_style.h.
DappNetworkIcon *dappIcon(const std::optional<QString> &url, int size, bool listFallback, QWidget *parent = nullptr);

// Grid cell: an icon that grows a little under the pointer, the name below;
// the hover colour fills it while pressed.
class DappGridCell : public AppTapArea
{
    Q_OBJECT
public:
    explicit DappGridCell(DappInfo dapp, QWidget *parent = nullptr);
    const DappInfo &dapp() const { return m_dapp; }
    qreal hoverScale() const { return m_scale; }

protected:
    void paintContent(QPainter &painter) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qreal iconTop() const;
    void placeIcon();
    void animateScale(qreal to);

    DappInfo m_dapp;
    DappNetworkIcon *m_icon;
    qreal m_scale = 1.0;
    QVariantAnimation *m_anim;
};

// The catalogue grid: columns by the window width, cells of one aspect. Not
// scrolling itself.
class DappGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DappGrid(QWidget *parent = nullptr);
    void setDapps(const QList<DappInfo> &dapps);
    int columns() const;
    const QList<DappGridCell *> &cells() const { return m_cells; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {440, heightForWidth(440)}; }

signals:
    void open(const DappInfo &dapp);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    qreal cellWidth(int width) const;
    void layoutCells();
    QList<DappGridCell *> m_cells;
    int m_lastColumns = 0;
};

// The failed / empty block: a tile with a glyph, a title, a hint and, when
// given, a retry button.
class DappStateBlock : public QWidget
{
    Q_OBJECT
public:
    DappStateBlock(const QString &glyph, const QString &titleKey, const QString &hintKey, bool retry,
                   QWidget *parent = nullptr);
    QAbstractButton *retryButton() const { return m_retry; }

signals:
    void retryClicked();

private:
    QAbstractButton *m_retry = nullptr;
};

// The field-shaped search entry of the home page (not editable).
class DappSearchEntryBar : public AppTapArea
{
    Q_OBJECT
public:
    explicit DappSearchEntryBar(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
};

// The authorizations tile with its count badge ("99+" above 99).
class DappAuthSideButton : public AppTapArea
{
    Q_OBJECT
public:
    explicit DappAuthSideButton(QWidget *parent = nullptr);
    void setCount(int count);
    QString badge() const;
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    int m_count = 0;
};

// A featured card: icon, name, "dapp.devRecommend" and an open button.
class DappFeaturedCard : public AppTapArea
{
    Q_OBJECT
public:
    explicit DappFeaturedCard(DappInfo dapp, QWidget *parent = nullptr);

signals:
    void open(const DappInfo &dapp);

protected:
    void paintContent(QPainter &p) override;

private:
    DappInfo m_dapp;
};

// The bar of a pushed page: back button, a title widget and trailing widgets,
// on barBg.
class DappAppBar : public QWidget
{
    Q_OBJECT
public:
    DappAppBar(QWidget *title, QWidget *parent = nullptr);
    QAbstractButton *backButton() const { return m_back; }
    void addTrailing(QWidget *widget);

signals:
    void back();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_back;
    class QHBoxLayout *m_row;
};

// A round icon button of the DApp pages (back, refresh, clear): the glyph in
// the primary text colour, the hover colour under it.
AppIconButton *dappIconButton(const QString &glyph, int size, QWidget *parent = nullptr);

// A pill: fully rounded around its text, on a DappTheme colour.
class DappPill : public QWidget
{
    Q_OBJECT
public:
    DappPill(QString text, QRgb (*background)(), QRgb (*foreground)(), QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QRgb (*m_background)();
    QRgb (*m_foreground)();
};

// Lays out its children left to right, wrapping, with `spacing` between.
class DappFlow : public QWidget
{
    Q_OBJECT
public:
    explicit DappFlow(int spacing, QWidget *parent = nullptr);
    void add(QWidget *widget);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget *> m_items;
    int m_spacing;
};
