#include "tools/uishots/legibility.h"

#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <cmath>

namespace legibility {

namespace {

bool isElided(const QString &text)
{
    return text.contains(u'…') || text.contains(QLatin1String("..."));
}

qreal pixelSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

QString nameOf(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return p->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

// What a widget laid over others paints by itself (with its children, without
// the window's background): transparent where what is under it shows through.
class CoverCache
{
public:
    const QImage &of(QWidget *w)
    {
        auto it = m_images.find(w);
        if (it == m_images.end()) {
            QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            it = m_images.insert(w, image);
        }
        return *it;
    }

private:
    QHash<QWidget *, QImage> m_images;
};

// Whether `rect` (in `top`'s coordinates) shows `owner` and not a widget laid
// over it: the widget at its centre is the owner, or one that leaves most of
// the rect open (a transparent label or row over another text).
bool showsOwner(QWidget *top, QWidget *owner, QRect rect, CoverCache &covers)
{
    QWidget *hit = top->childAt(rect.center());
    if (!hit)
        hit = top;
    if (hit == owner || owner->isAncestorOf(hit) || hit->isAncestorOf(owner))
        return true;
    // The outermost widget over the owner that is not one of its ancestors.
    QWidget *cover = hit;
    while (cover->parentWidget() && cover->parentWidget() != top && !cover->parentWidget()->isAncestorOf(owner))
        cover = cover->parentWidget();
    if (cover->autoFillBackground() || cover->testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    const QImage &image = covers.of(cover);
    const QRect local = QRect(cover->mapFrom(top, rect.topLeft()), rect.size()) & image.rect();
    if (local.isEmpty())
        return true;
    qint64 open = 0;
    for (int y = local.top(); y <= local.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = local.left(); x <= local.right(); ++x)
            open += qAlpha(line[x]) == 0;
    }
    return open * 2 > qint64(local.width()) * local.height();
}

// The part of `w` that is not clipped away by its parents, in `top`'s coordinates.
QRect clipOf(QWidget *top, QWidget *w)
{
    const QRect visible = w->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return {};
    return QRect(w->mapTo(top, visible.topLeft()), visible.size()) & top->rect();
}

class Collector
{
public:
    explicit Collector(QWidget *top) : m_top(top) {}

    // Whether the text was taken (it shows, mostly in view).
    bool add(QWidget *owner, const QString &kind, const QString &text, QRect rectInOwner, const QFont &font,
             bool cut)
    {
        const QString shown = text.trimmed();
        if (shown.isEmpty())
            return false;
        const QRect whole(owner->mapTo(m_top, rectInOwner.topLeft()), rectInOwner.size());
        const QRect clip = clipOf(m_top, owner);
        const QRect rect = whole & clip;
        // A text scrolled nearly out of its view shows no glyphs to judge: the
        // line in the middle of its rect (where buttons and rows draw it) must
        // be mostly in view, not only an edge of a tall button or row.
        const qreal size = pixelSizeOf(font);
        const int lineHeight = std::min(whole.height(), QFontMetrics(font).height());
        const QRect line(whole.left(), whole.center().y() - lineHeight / 2, whole.width(), lineHeight);
        if (rect.width() < 2 || rect.height() < std::min<qreal>(whole.height(), size) * 0.6
            || (line & clip).height() < lineHeight * 0.6)
            return false;
        if (!showsOwner(m_top, owner, rect, m_covers))
            return false;
        TextProbe p;
        p.kind = kind;
        p.objectName = nameOf(owner);
        p.text = shown;
        p.rect = rect;
        p.pixelSize = size;
        p.cut = cut && !isElided(shown);
        probes.push_back(std::move(p));
        return true;
    }

    std::vector<TextProbe> probes;

private:
    QWidget *m_top;
    CoverCache m_covers;
};

void probeLabel(Collector &c, QLabel *label)
{
    QString text = label->text();
    if (auto *kit = qobject_cast<AppLabel *>(label))
        text = kit->plainText();
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich && !qobject_cast<AppLabel *>(label))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QFontMetrics fm(label->font());
    if (rich) {
        c.add(label, QStringLiteral("label"), text, room, label->font(), false);
        return;
    }
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect need = fm.boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000),
                                       flags & ~int(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask), text);
    const bool cut = need.width() > room.width() + 1 || need.height() > room.height() + fm.descent() + 1;
    const QRect drawn = fm.boundingRect(room, flags, text) & room;
    c.add(label, QStringLiteral("label"), text, drawn.isEmpty() ? room : drawn, label->font(), cut);
}

void probeButton(Collector &c, QAbstractButton *button)
{
    QString text = button->text();
    if (auto *kit = qobject_cast<AppButton *>(button))
        text = kit->labelText();
    text.remove(u'&');
    if (text.trimmed().isEmpty())
        return;
    if (auto *kit = qobject_cast<AppButton *>(button)) {
        // The kit's button paints its label centred in its font, whole: it
        // is cut when it is wider than the button.
        const bool cut = QFontMetrics(kit->font()).horizontalAdvance(text) > kit->width();
        c.add(button, QStringLiteral("button"), text, button->rect(), kit->font(), cut);
        return;
    }
    const QFontMetrics fm(button->font());
    const int iconRoom = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    const bool cut = fm.horizontalAdvance(text) + iconRoom > button->width() + 1;
    c.add(button, QStringLiteral("button"), text, button->rect(), button->font(), cut);
}

void probeItemView(Collector &c, QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    QWidget *viewport = view->viewport();
    const QModelIndex root = view->rootIndex();
    const int rows = std::min(model->rowCount(root), 500);
    const int columns = std::min(model->columnCount(root), 8);
    auto *list = qobject_cast<QListView *>(view);
    for (int r = 0; r < rows; ++r) {
        if (list && list->isRowHidden(r))
            continue;
        for (int col = 0; col < columns; ++col) {
            const QModelIndex index = model->index(r, col, root);
            // The whole row: the collector judges how much of it is in view.
            const QRect rect = view->visualRect(index);
            if (!rect.intersects(viewport->rect()) || view->indexWidget(index))
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            QFont font = view->font();
            if (const QVariant f = index.data(Qt::FontRole); f.canConvert<QFont>())
                font = f.value<QFont>();
            c.add(viewport, QStringLiteral("row"), text, rect, font, false);
        }
    }
}

// Icons that show the state of a control: a tick, a check box, a radio ring.
bool isMark(const QString &icon)
{
    return icon.startsWith(QLatin1String("check")) || icon.startsWith(QLatin1String("radio_button"))
        || icon == QLatin1String("done") || icon == QLatin1String("task_alt");
}

// Whether a mark's icon shows a tick (a filled radio counts), not an empty box or ring.
bool showsTick(const QString &icon)
{
    return !icon.contains(QLatin1String("unchecked")) && !icon.contains(QLatin1String("outline_blank"));
}

void probeWidget(Collector &c, QWidget *w)
{
    if (!w->isEnabled()) {
        // Inactive controls may be dim; the kit's buttons still say what they
        // would do, so their labels are judged (with the lower bar of marks).
        if (auto *kit = qobject_cast<AppButton *>(w)) {
            QString text = kit->labelText();
            text.remove(u'&');
            c.add(w, QStringLiteral("disabled"), text, kit->boxRect(), ThemeLook::font(kit->currentStyle().textSize, kit->currentStyle().weight),
                  false);
        }
        return;
    }
    if (auto *icon = qobject_cast<AppIconView *>(w)) {
        const QString name = icon->property("iconName").toString();
        if (isMark(name) && c.add(w, QStringLiteral("mark"), name, w->rect(), w->font(), false)) {
            // The control the mark belongs to, when it keeps a checked state.
            for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
                if (auto *button = qobject_cast<QAbstractButton *>(p); button && button->isCheckable()) {
                    c.probes.back().checked = button->isChecked() ? 1 : 0;
                    break;
                }
        }
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        probeLabel(c, label);
    } else if (auto *snack = qobject_cast<AppSnackBar *>(w)) {
        // The bar paints its text itself, cut with an ellipsis where it must be.
        const QFont font = ThemeLook::font(13);
        const QString shown = QFontMetrics(font).elidedText(snack->text(), Qt::ElideRight, w->width() - 48);
        c.add(w, QStringLiteral("toast"), shown, w->rect().adjusted(24, 0, -24, 0), font, false);
    } else if (auto *chrome = qobject_cast<ChromeText *>(w)) {
        c.add(w, QStringLiteral("label"), chrome->shownText(), w->contentsRect(), chrome->font(), false);
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        probeButton(c, button);
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        const QRect room = w->rect().adjusted(2, 2, -2, -2);
        if (!edit->text().isEmpty()) {
            if (edit->echoMode() == QLineEdit::Normal)
                c.add(w, QStringLiteral("field"), edit->text(), room, edit->font(), false);
        } else if (!edit->placeholderText().isEmpty()) {
            c.add(w, QStringLiteral("placeholder"), edit->placeholderText(), room, edit->font(), false);
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        const QString body = text->toPlainText();
        c.add(text->viewport(), body.isEmpty() ? QStringLiteral("placeholder") : QStringLiteral("field"),
              body.isEmpty() ? text->placeholderText() : body, text->viewport()->rect(), text->font(), false);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        const QString body = plain->toPlainText();
        c.add(plain->viewport(), body.isEmpty() ? QStringLiteral("placeholder") : QStringLiteral("field"),
              body.isEmpty() ? plain->placeholderText() : body, plain->viewport()->rect(), plain->font(), false);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        c.add(w, QStringLiteral("combo"), combo->currentText(), w->rect(), combo->font(), false);
    } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            c.add(w, QStringLiteral("tab"), tabs->tabText(i), tabs->tabRect(i), tabs->font(), false);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        probeItemView(c, view);
    }
}

// sRGB channel to linear light, as the contrast formula wants it.
const std::array<double, 256> &linearTable()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double ratioOfLuminances(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

std::vector<TextProbe> probe(QWidget *top)
{
    Collector c(top);
    QList<QWidget *> widgets{top};
    widgets += top->findChildren<QWidget *>();
    // Layers that let the mouse through (a dimming effect over a room) still
    // cover what is under them: the pointer test must see them.
    QList<QWidget *> passThrough;
    for (QWidget *w : std::as_const(widgets))
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            passThrough << w;
            w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
    for (QWidget *w : widgets) {
        if (!w->isVisible() || w->isWindow() != (w == top))
            continue;
        probeWidget(c, w);
        if (!w->isEnabled())
            continue;
        // Painted rows list the lines they drew (a red prefix on a coloured
        // row is judged on its own, not hidden in the row's whole text).
        const QVariant painted = w->property("paintedTexts");
        if (painted.typeId() == QMetaType::QVariantList)
            for (const QVariant &v : painted.toList()) {
                const QVariantMap m = v.toMap();
                QFont font = w->font();
                font.setPixelSize(std::max(1, qRound(m.value(QStringLiteral("pixelSize")).toDouble())));
                c.add(w, QStringLiteral("painted"), m.value(QStringLiteral("text")).toString(),
                      m.value(QStringLiteral("rect")).toRect(), font, false);
            }
    }
    for (QWidget *w : std::as_const(passThrough))
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return std::move(c.probes);
}

void measure(std::vector<TextProbe> &probes, const QImage &rendered)
{
    QImage image = rendered.convertToFormat(QImage::Format_RGB32);
    if (rendered.hasAlphaChannel()) {
        // What a transparent corner shows depends on the desktop; judge it on black.
        image = QImage(rendered.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        p.drawImage(0, 0, rendered);
    }
    for (TextProbe &probe : probes) {
        const QRect rect = probe.rect & image.rect();
        if (rect.width() * rect.height() < 24)
            continue;
        QHash<QRgb, int> counts;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x)
                ++counts[line[x] | 0xFF000000u];
        }
        // The background is the most common colour; the text's colour is the
        // one farthest from it that a few glyph pixels reach (anti-aliased
        // edges blend, a lone stray pixel does not count).
        QRgb background = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        const double bgLum = luminance(background);
        struct Shade
        {
            double ratio;
            int count;
            QRgb colour;
        };
        std::vector<Shade> shades;
        shades.reserve(size_t(counts.size()));
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            shades.push_back({ratioOfLuminances(luminance(it.key()), bgLum), it.value(), it.key()});
        std::sort(shades.begin(), shades.end(), [](const Shade &a, const Shade &b) { return a.ratio > b.ratio; });
        // A lone dash or dot has too few glyph pixels for its edges to reach
        // the full colour: nothing to tell.
        int glyphPixels = 0;
        for (const Shade &shade : shades)
            if (shade.ratio >= 1.3)
                glyphPixels += shade.count;
        if (glyphPixels > 0 && glyphPixels < 12)
            continue;
        int seen = 0;
        probe.contrast = 1.0;
        probe.background = background;
        probe.ink = background;
        for (const Shade &shade : shades) {
            seen += shade.count;
            if (seen >= 3) {
                probe.contrast = shade.ratio;
                probe.ink = shade.colour;
                break;
            }
        }
        probe.measured = true;
    }
}

double luminance(QRgb c)
{
    const auto &t = linearTable();
    return 0.2126 * t[size_t(qRed(c))] + 0.7152 * t[size_t(qGreen(c))] + 0.0722 * t[size_t(qBlue(c))];
}

double contrastRatio(QRgb a, QRgb b)
{
    return ratioOfLuminances(luminance(a), luminance(b));
}

bool hasChinese(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F)
            || (u >= 0xFF01 && u <= 0xFF5E))
            return true;
    }
    return false;
}

std::vector<Finding> judge(const std::vector<TextProbe> &probes, bool english, const QStringList &allowedChinese)
{
    QStringList allowed = allowedChinese;
    std::stable_sort(allowed.begin(), allowed.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    std::vector<Finding> out;
    for (const TextProbe &p : probes) {
        const bool mark = p.kind == u"mark" || p.kind == u"disabled";
        const double needed = mark || p.pixelSize >= 18 ? 3.0 : 4.5;
        if (p.measured && p.contrast < needed)
            out.push_back({QStringLiteral("contrast"), p, {}});
        if (p.cut)
            out.push_back({QStringLiteral("cut"), p, {}});
        if (p.kind == u"mark" && p.checked >= 0 && showsTick(p.text) != (p.checked == 1))
            out.push_back({QStringLiteral("mark"), p, {}});
        if (english && hasChinese(p.text)) {
            QString rest = p.text;
            for (const QString &text : allowed)
                rest.remove(text);
            if (hasChinese(rest))
                out.push_back({QStringLiteral("chinese"), p, {}});
        }
    }
    // Texts drawn over each other: each pair once, where a third of the
    // smaller one is covered (lines that only touch are fine). Only probes
    // whose rect is the text's own take part: a label's drawn text and a
    // painted line, not a whole row, button or field around its text.
    const auto ownRect = [](const TextProbe &p) { return p.kind == u"label" || p.kind == u"painted"; };
    for (size_t i = 0; i < probes.size(); ++i) {
        const TextProbe &a = probes[i];
        if (!ownRect(a))
            continue;
        for (size_t j = i + 1; j < probes.size(); ++j) {
            const TextProbe &b = probes[j];
            if (!ownRect(b))
                continue;
            const QRect both = a.rect & b.rect;
            const qint64 smaller = std::min(qint64(a.rect.width()) * a.rect.height(),
                                            qint64(b.rect.width()) * b.rect.height());
            if (!both.isEmpty() && qint64(both.width()) * both.height() * 3 >= smaller)
                out.push_back({QStringLiteral("overlap"), a, b.text});
        }
    }
    return out;
}

QJsonArray toJson(const std::vector<TextProbe> &probes)
{
    QJsonArray out;
    for (const TextProbe &p : probes) {
        out.append(QJsonObject{
            {QStringLiteral("kind"), p.kind},
            {QStringLiteral("name"), p.objectName},
            {QStringLiteral("text"), p.text},
            {QStringLiteral("rect"), QJsonArray{p.rect.x(), p.rect.y(), p.rect.width(), p.rect.height()}},
            {QStringLiteral("px"), p.pixelSize},
            {QStringLiteral("cut"), p.cut},
            {QStringLiteral("contrast"), p.measured ? std::round(p.contrast * 100) / 100 : QJsonValue()},
            {QStringLiteral("ink"), p.measured ? QColor(p.ink).name() : QJsonValue()},
            {QStringLiteral("background"), p.measured ? QColor(p.background).name() : QJsonValue()},
        });
    }
    return out;
}

} // namespace legibility
