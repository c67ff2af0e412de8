#pragma once

// The pieces of the shared materials page: the announcement block, the photo
// and video grid (4 square columns), the rows of files and DApp cards, and a
// loading ring.
//
// Main thread.

#include "app/core/models/group_share_item.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QTextLayout;

namespace GroupShareViews {

// What a click or a secondary click on an item does.
struct ItemActions
{
    std::function<void(int index)> open;
    std::function<void(int index, QPoint globalPosition)> menu;
};

// The announcement: at most two lines, the second elided, unless `expanded`.
class NoticeText : public QWidget
{
public:
    NoticeText(QString text, bool expanded, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_expanded;
};

// The photo or video grid: thumbnails from `urls` (empty: a placeholder),
// with a play mark on videos; 4 columns, 6 between cells, padding 12.
class MediaGrid : public QWidget
{
public:
    MediaGrid(int tabIndex, const QStringList &urls, bool videos, const QString &token, ItemActions actions,
              QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {616, heightForWidth(616)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> m_tiles;
};

// One row of the files or DApp list: `iconUrl` (DApps) or the file icon,
// the title and the subtitle; a click opens, a secondary click shows the menu.
QWidget *listRow(const QString &name, const QString &title, const QString &subtitle, bool dapp,
                 const QString &iconUrl, const QString &token, std::function<void()> open,
                 std::function<void(QPoint)> menu);

// The headers a shared item's picture (a photo or video tile, a DApp card's
// icon) is fetched with: the login token only for an address on the IM web
// host (a shared item names any host it likes).
QVariantMap imHostHeaders(const QString &url, const QString &token);

// A centred progress ring.
QWidget *loadingRing();

} // namespace GroupShareViews
