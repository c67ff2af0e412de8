#pragma once

// The media pieces of the composer: the picture grid (3 columns, 8 apart, the
// pictures then a dashed "Add photos" tile while there are fewer than 9; a
// remove mark on the picture under the mouse) and the preview of a chosen
// video (180 x 180 poster, play mark, length, remove button). Local pictures
// are read and scaled off the UI thread.
//
// Main thread.

#include "app/ui/app_tap_area.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

class ComposePhotoTile;

// The pictures and the add tile, each at its cell: a picture
// ("compose-photo", named by its file) holds its remove mark
// ("compose-remove-photo"), a tap area shown while the mouse is over the
// picture or the keyboard is on the mark; the add tile ("compose-add-photos")
// is a tap area.
class ComposeImageGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ComposeImageGrid(QWidget *parent = nullptr);

    void setImages(const QStringList &paths);
    const QStringList &images() const { return m_paths; }
    bool showsAddTile() const { return m_paths.size() < 9; }
    // Cells in order (pictures, then the add tile), at the current width.
    QList<QRect> cells() const;
    int cellSize() const;
    // The remove mark of picture `index`, in the grid's coordinates.
    QRect removeRect(int index) const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    // The picture read for `path` (null while it loads).
    QImage thumb(const QString &path) const { return m_thumbs.value(path); }

signals:
    void addClicked();
    void removeClicked(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadThumb(const QString &path);
    void place();

    QStringList m_paths;
    QHash<QString, QImage> m_thumbs;
    QList<ComposePhotoTile *> m_tiles;
    AppTapArea *m_add;
};

class ComposeVideoPreview : public AppTapArea
{
    Q_OBJECT
public:
    explicit ComposeVideoPreview(QWidget *parent = nullptr);
    void setVideo(const QString &posterPath, qint64 durationMs);
    QRect removeRect() const { return QRect(180 - 6 - 18, 6, 18, 18); }
    QSize sizeHint() const override { return {180, 180}; }
    // The remove mark is what takes a click (and shows the keyboard's focus).
    QRectF boxRect() const override { return QRectF(removeRect()).adjusted(-2, -2, 2, 2); }

signals:
    void removeClicked();

protected:
    void paintContent(QPainter &p) override;
    bool hitButton(const QPoint &pos) const override { return removeRect().contains(pos); }

private:
    QImage m_poster;
    qint64 m_durationMs = 0;
};
