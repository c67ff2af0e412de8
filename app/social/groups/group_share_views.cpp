/*
 * Builds and paints the widgets of the shared materials page. Both the notice and the grid compute
 * their height from the width they are given and repeat the same arithmetic when they paint or
 * place, so the two halves must change together. Tiles and rows are tap areas whose pictures and
 * texts let the mouse through, and they pass clicks and menu requests to the callbacks given at
 * construction. Picture requests take their headers from imHostHeaders().
 */
#include "app/social/groups/group_share_views.h"

#include "app/social/groups/groups_style.h"
#include "app/social/moments/moments_api.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace GroupShareViews {

namespace {

constexpr int kColumns = 4;
constexpr int kSpacing = 6;
constexpr int kPadding = 12;

// An empty token gives no header at all rather than an empty Authorization value.
QVariantMap authHeaders(const QString &token)
{
    QVariantMap headers;
    if (!token.isEmpty())
        headers.insert(QStringLiteral("Authorization"), token);
    return headers;
}

// Lines of `text` at `width`, laid out once per call.
QList<QTextLine> layoutLines(QTextLayout &layout, qreal width)
{
    // A QTextLine refers to the data of its layout, so `layout` must outlive the returned list;
    // both callers keep the two side by side.
    QList<QTextLine> lines;
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it has to be set before the height is
        // read and before the next createLine() continues where this line ended.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.append(line);
    }
    layout.endLayout();
    return lines;
}

// The context menu of a shared item (right click or the menu key) offers
// what can be done with it.
void offerItemMenu(AppTapArea *item, std::function<void(QPoint)> menu)
{
    item->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position inside the item while the menu wants a screen position, hence
    // mapToGlobal(). The item is also the connection's context, so the handler goes away with it.
    QObject::connect(item, &QWidget::customContextMenuRequested, item, [item, menu = std::move(menu)](QPoint at) {
        if (menu)
            menu(item->mapToGlobal(at));
    });
}

// A picture or video of the grid: a click opens it.
class MediaTile : public AppTapArea
{
public:
    MediaTile(const QString &url, bool video, const QString &token, std::function<void()> open,
              std::function<void(QPoint)> menu, QWidget *parent)
        : AppTapArea(parent), m_video(video)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
            if (open)
                open();
        });
        offerItemMenu(this, std::move(menu));
        if (!url.isEmpty()) {
            m_image = new CachedNetImage(url, GroupsStyle::Share::kTileImage, GroupsStyle::Share::kTileImage, ImageFit::Cover,
                                       imHostHeaders(url, token), GroupsStyle::Share::kTileRadius, this);
            // Without this the image would take the presses and the tile would never see the
            // click.
            m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        if (m_video) {
            // The play mark needs a widget of its own: children are painted over their parent, so
            // a mark drawn in paintContent() would lie under the image. The event filter below
            // does its painting.
            m_play = new QWidget(this);
            m_play->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_play->installEventFilter(this);
        }
    }
    void place(const QRect &box)
    {
        setGeometry(box);
        if (m_image) {
            m_image->setFixedSize(box.size());
            m_image->move(0, 0);
        }
        if (m_play) {
            m_play->setGeometry(rect());
            // Keeps the mark above the image, its sibling.
            m_play->raise();
        }
    }

protected:
    void paintContent(QPainter &p) override
    {
        // The placeholder is for tiles without an address; otherwise the image covers the tile.
        if (m_image)
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(&AppTheme::placeholderBlue));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_play && event->type() == QEvent::Paint) {
            QPainter p(m_play);
            p.setRenderHint(QPainter::Antialiasing);
            // A 28 pixel glyph centred on the tile; widening it by 4 on each side gives a dark
            // disc 36 across.
            const QRectF mark(m_play->width() / 2.0 - 14, m_play->height() / 2.0 - 14, 28, 28);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 90));
            p.drawEllipse(mark.adjusted(-4, -4, 4, 4));
            AppIcons::paintNamed(p, mark, QStringLiteral("play_arrow"), Qt::white);
            // The paint event is consumed here; other events, and those of other watched objects,
            // go on to the base class.
            return true;
        }
        return AppTapArea::eventFilter(watched, event);
    }

private:
    bool m_video;
    CachedNetImage *m_image = nullptr;
    QWidget *m_play = nullptr;
};

class FileIcon : public QWidget
{
public:
    explicit FileIcon(bool dapp) : m_dapp(dapp) { setFixedSize(GroupsStyle::Share::kRowIcon, GroupsStyle::Share::kRowIcon); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(&AppTheme::placeholderBlue));
        if (m_dapp)
            p.drawEllipse(QRectF(rect()));
        else
            p.drawRoundedRect(QRectF(rect()), GroupsStyle::Share::kRowIconRadius, GroupsStyle::Share::kRowIconRadius);
        // Half of what the glyph leaves free, so it sits in the middle of the icon.
        const qreal inset = (GroupsStyle::Share::kRowIcon - GroupsStyle::Share::kRowGlyph) / 2.0;
        AppIcons::paintNamed(p, QRectF(inset, inset, GroupsStyle::Share::kRowGlyph, GroupsStyle::Share::kRowGlyph),
                             m_dapp ? QStringLiteral("apps") : QStringLiteral("insert_drive_file"),
                             ThemeLook::color(&AppTheme::accent));
    }

private:
    bool m_dapp;
};

class Ring : public QWidget
{
public:
    Ring()
    {
        setMinimumHeight(GroupsStyle::Share::kLoading);
        AppSpinner::addCentred(this, GroupsStyle::Share::kSpinner, 2, &AppTheme::textSecondary);
    }
};

} // namespace

NoticeText::NoticeText(QString text, bool expanded, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_expanded(expanded)
{
    setObjectName(QStringLiteral("share-notice-text"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int NoticeText::heightForWidth(int width) const
{
    // Must use the same font and line breaking as paintEvent(), or the text would be cut off or
    // leave a gap.
    QTextLayout layout(m_text, GroupsStyle::Share::kNotice.font());
    const QList<QTextLine> lines = layoutLines(layout, width);
    const int shown = m_expanded ? int(lines.size()) : std::min<int>(2, int(lines.size()));
    qreal h = 0;
    for (int i = 0; i < shown; ++i)
        h += lines[i].height();
    // Rounded up, since a fraction lost here would clip the bottom of the last line.
    return int(std::ceil(h));
}

void NoticeText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(GroupsStyle::Share::kNotice.ink());
    const QFont font = GroupsStyle::Share::kNotice.font();
    QTextLayout layout(m_text, font);
    const QList<QTextLine> lines = layoutLines(layout, width());
    if (m_expanded || lines.size() <= 2) {
        layout.draw(&p, QPointF(0, 0));
        return;
    }
    lines[0].draw(&p, QPointF(0, 0));
    const QTextLine &second = lines[1];
    // Takes everything from the second line on, not just that line: its own text already fits the
    // width and would get no ellipsis.
    QString rest = m_text.mid(second.textStart());
    // The remainder is drawn as a single line, so its line breaks become spaces.
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.setFont(font);
    const QFontMetrics fm(font);
    // drawText() takes the baseline, whereas y() is the top of the line, so the ascent is added.
    p.drawText(QPointF(0, second.y() + fm.ascent()), fm.elidedText(rest, Qt::ElideRight, width()));
}

MediaGrid::MediaGrid(int tabIndex, const QStringList &urls, bool videos, const QString &token, ItemActions actions,
                     QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (int i = 0; i < urls.size(); ++i) {
        // Each tile gets its own copies of the callbacks together with its index, so the grid need
        // not keep `actions`.
        auto open = actions.open;
        auto menu = actions.menu;
        // The wrappers are never empty themselves, so the test for a missing callback has to
        // happen inside them.
        auto *tile = new MediaTile(urls[i], videos, token, [open, i] { if (open) open(i); },
                                   [menu, i](QPoint at) { if (menu) menu(i, at); }, this);
        tile->setObjectName(QStringLiteral("share-item-%1-%2").arg(tabIndex).arg(i));
        m_tiles.append(tile);
    }
}

int MediaGrid::heightForWidth(int width) const
{
    // Rounds up to whole rows: 5 tiles give (5 + 3) / 4 = 2, and no tiles give 0, leaving just the
    // padding.
    const int rows = int((m_tiles.size() + kColumns - 1) / kColumns);
    // At width 616 a cell is (616 - 24 - 18) / 4 = 143.5; two rows then need 24 + 287 + 6 = 317.
    const double cell = (width - 2 * kPadding - (kColumns - 1) * kSpacing) / double(kColumns);
    return int(std::ceil(2 * kPadding + rows * cell + std::max(0, rows - 1) * kSpacing));
}

void MediaGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double cell = (width() - 2 * kPadding - (kColumns - 1) * kSpacing) / double(kColumns);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / kColumns;
        const int col = i % kColumns;
        // Positions are rounded from the exact cell size, so errors don't add up across columns,
        // and sizes are rounded down. At width 616 the columns start at 12, 162, 311 and 461 with
        // tiles of 143, the last ending at 604, which keeps the right padding of 12.
        const QRect box(int(std::round(kPadding + col * (cell + kSpacing))), int(std::round(kPadding + row * (cell + kSpacing))),
                        int(std::floor(cell)), int(std::floor(cell)));
        // The cast holds because m_tiles is filled in the constructor alone, with MediaTile
        // objects.
        static_cast<MediaTile *>(m_tiles[i])->place(box);
    }
}

QWidget *listRow(const QString &name, const QString &title, const QString &subtitle, bool dapp, const QString &iconUrl,
                 const QString &token, std::function<void()> open, std::function<void(QPoint)> menu)
{
    AppTapArea *row = AppTapArea::holder(std::move(open), nullptr, GroupsStyle::Share::kRow);
    offerItemMenu(row, std::move(menu));
    row->setObjectName(name);
    // The separator is painted by the row itself, along its bottom edge and starting at `left`, so
    // it takes no space in the layout.
    row->setContent([row](QPainter &p) {
        const qreal left = GroupsStyle::Share::kRowSeparatorLeft;
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(left, row->height() - 0.5, row->width() - left, 0.5), ThemeLook::color(&AppTheme::listSep));
    });
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(GroupsStyle::Share::kRowPadding);
    line->setSpacing(GroupsStyle::Share::kRowSpacing);
    QWidget *icon = nullptr;
    // A DApp without an icon address falls back to the round FileIcon; for files `iconUrl` is
    // ignored.
    if (dapp && !iconUrl.isEmpty())
        icon = new CachedNetImage(iconUrl, GroupsStyle::Share::kRowIcon, GroupsStyle::Share::kRowIcon, ImageFit::Cover,
                                imHostHeaders(iconUrl, token), GroupsStyle::Share::kRowIconRadius);
    else
        icon = new FileIcon(dapp);
    // The icon and both texts pass the mouse on, so a click anywhere on them reaches the row.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(GroupsStyle::Share::kRowTextSpacing);
    auto *t = new ChromeText(title, GroupsStyle::Share::kRowTitle);
    // Ignored makes the layout disregard the text's own width, so a long title can't widen the
    // row; the stretch given to `texts` below decides how much room it gets.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    auto *s = new ChromeText(subtitle, GroupsStyle::Share::kRowSubtitle);
    s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(s);
    line->addLayout(texts, 1);
    return row;
}

QVariantMap imHostHeaders(const QString &url, const QString &token)
{
    // Tiles and row icons both call this while being built, so a picture keeps the token of that
    // moment.
    return MomentsApi::isOnWebBaseHost(url) ? authHeaders(token) : QVariantMap();
}

QWidget *loadingRing()
{
    auto *ring = new Ring;
    ring->setObjectName(QStringLiteral("share-loading"));
    return ring;
}

} // namespace GroupShareViews
