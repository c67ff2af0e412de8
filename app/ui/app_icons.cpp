/*
 * Draws Material icons as text: a code point is looked up in a table read from an embedded JSON
 * resource, and the name found there is painted in the icon font, whose ligature turns it into a
 * picture. The drawing functions all end in paintNamed, so size, colour and mirroring are settled
 * in one place. The table and the font family are function-local statics, filled on first use and
 * kept until the process ends. AppIconView holds a code point or a name, and its setters store the
 * new value and schedule a repaint.
 */
#include "app/ui/app_icons.h"

#include "platform/log.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QPainter>

// Stays at global scope because Q_INIT_RESOURCE does not work inside a namespace.
static void initIconResource()
{
    // The table lives in a static library: register it explicitly so the
    // linker keeps it (unregistered, every code point drew nothing).
    Q_INIT_RESOURCE(app_ui);
}

namespace AppIcons {

namespace {

const QHash<uint, QString> &table()
{
    static const QHash<uint, QString> icons = [] {
        initIconResource();
        QHash<uint, QString> map;
        QFile file(QStringLiteral(":/qv/ui/icon_table.json"));
        // A resource that cannot be opened leaves the table empty for the rest of the run, since
        // the static is filled only once.
        if (!file.open(QIODevice::ReadOnly))
            return map;
        const QJsonObject rows = QJsonDocument::fromJson(file.readAll()).object().value(u"icons").toObject();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            bool ok = false;
            // Keys are hexadecimal text, so "e001" becomes 57345. A key that does not parse is
            // skipped, and so is a row whose first element is missing or not a string.
            const uint code = it.key().toUInt(&ok, 16);
            const QString name = it.value().toArray().at(0).toString();
            if (ok && !name.isEmpty())
                map.insert(code, name);
        }
        return map;
    }();
    return icons;
}

} // namespace

QString name(uint codePoint)
{
    return table().value(codePoint);
}

QList<uint> codePoints()
{
    QList<uint> codes = table().keys();
    // QHash gives its keys in no fixed order; sorting makes the list ascending and repeatable.
    std::sort(codes.begin(), codes.end());
    return codes;
}

QString fontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        // A failed load returns the id -1, which gives an empty list here and so reaches the same
        // fallback as a font without families.
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        if (families.isEmpty()) {
            qv::log::line(qv::log::ui(), u"[UI] ", QStringLiteral("Material Icons font file missing; using the installed family"));
            return QStringLiteral("Material Icons");
        }
        return families.first();
    }();
    return family;
}

QFont font(qreal pixelSize)
{
    QFont font(fontFamily());
    // Qt accepts only pixel sizes above zero, so a tiny or empty box is raised to 1; 17.6 rounds
    // to 18.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    // Set, not left to the painter's widget: an icon is its name's ligature,
    // which capitals or letter spacing of the widget's text would break.
    font.setCapitalization(QFont::MixedCase);
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    font.setWordSpacing(0);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

void paintNamed(QPainter &painter, const QRectF &box, const QString &name, const QColor &color, bool mirrored)
{
    if (name.isEmpty())
        return;
    const qreal side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.setFont(font(side));
    QRectF target = box;
    if (mirrored) {
        // Mirrors about the box's own centre: x becomes 2 * centre - x. For a box from 10 to 30
        // the centre is 20, so a point at 12 lands on 28 and the icon stays inside its box.
        painter.translate(box.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    // The font draws the icon for its name (a ligature).
    painter.drawText(target, Qt::AlignCenter, name);
    painter.restore();
}

void paint(QPainter &painter, const QRectF &box, uint codePoint, const QColor &color, bool mirrored)
{
    paintNamed(painter, box, name(codePoint), color, mirrored);
}

QPixmap pixmap(uint codePoint, int size, const QColor &color, qreal devicePixelRatio)
{
    // The pixel buffer is scaled while the painter keeps logical units: size 24 at ratio 2 gives
    // 48 x 48 pixels, still painted as a 24 x 24 box.
    QPixmap pix(QSize(size, size) * devicePixelRatio);
    pix.setDevicePixelRatio(devicePixelRatio);
    pix.fill(Qt::transparent);
    QPainter painter(&pix);
    paint(painter, QRectF(0, 0, size, size), codePoint, color);
    return pix;
}

QPixmap namedPixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pix(QSize(size, size) * devicePixelRatio);
    pix.setDevicePixelRatio(devicePixelRatio);
    pix.fill(Qt::transparent);
    QPainter painter(&pix);
    painter.setRenderHint(QPainter::Antialiasing);
    paintNamed(painter, QRectF(0, 0, size, size), name, color);
    return pix;
}

} // namespace AppIcons

AppIconView::AppIconView(uint codePoint, int size, ColorRef color, QWidget *parent)
    : QWidget(parent)
    , m_codePoint(codePoint)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon shown, by its Material name, for the tools and tests that read a page.
    setProperty("iconName", AppIcons::name(codePoint));
}

AppIconView::AppIconView(QString name, int size, QColor color, QWidget *parent)
    : AppIconView(0, size, fixedColor(color.rgba()), parent)
{
    // The delegated constructor filled the property from code point 0, so it is set again once the
    // name is known.
    m_name = std::move(name);
    setProperty("iconName", m_name);
}

void AppIconView::setCodePoint(uint codePoint)
{
    m_codePoint = codePoint;
    // paintEvent prefers a name, so one left over would hide the new code point.
    m_name.clear();
    setProperty("iconName", AppIcons::name(codePoint));
    update();
}

void AppIconView::setIcon(const QString &name, const QColor &color)
{
    m_name = name;
    m_color = fixedColor(color.rgba());
    setProperty("iconName", name);
    update();
}

void AppIconView::setColor(ColorRef color)
{
    m_color = std::move(color);
    update();
}

void AppIconView::setMirrored(bool mirrored)
{
    m_mirrored = mirrored;
    update();
}

void AppIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is resolved at each paint rather than stored, so a repaint is enough to pick up a
    // changed one.
    if (!m_name.isEmpty())
        AppIcons::paintNamed(painter, rect(), m_name, ThemeLook::color(m_color), m_mirrored);
    else
        AppIcons::paint(painter, rect(), m_codePoint, ThemeLook::color(m_color), m_mirrored);
}
