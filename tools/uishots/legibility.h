#pragma once

// The legibility check of uishots: every text a page shows in a label, button,
// field, tab or list row is found in the widget tree (its text and where it is
// drawn) and measured on the rendering, not on the palette:
// - contrast: the glyph pixels against the pixels behind them must reach
//   4.5:1 (3:1 for text of 18 px and more);
// - cut: a text wider or taller than its room must be elided ("…");
// - language: an English page shows no Chinese outside user content;
// - overlap: no text is drawn over another one;
// - marks: a control's mark (a tick, a radio ring) stands 3:1 against the
//   surface it sits on and shows a tick only while its control is checked; a
//   disabled kit button's label stands 3:1 against its fill (dim is allowed,
//   gone is not).
//
// probe() collects the texts of a rendered top-level widget; measure() fills
// in what the pixels say. Both are plain functions so that a test can show
// them a small fixture.

#include <QImage>
#include <QJsonArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace legibility {

struct TextProbe
{
    QString kind;       // label, button, disabled, field, placeholder, tab, row, combo, toast, painted, mark
    QString objectName; // the nearest objectName up the tree
    QString text;
    QRect rect;         // in the top-level widget's coordinates
    qreal pixelSize = 13;
    bool cut = false;   // wider or taller than its room and not elided
    int checked = -1;   // a mark inside a checkable control: whether it is checked

    // Filled by measure():
    double contrast = 0;
    QRgb background = 0; // the most common colour of the rect
    QRgb ink = 0;        // the glyph colour the contrast was measured with
    bool measured = false; // false when the rect held too few pixels to tell
};

// The texts shown by `top` and its visible children. Disabled widgets are left
// out (inactive controls may be dim) except the kit's buttons, whose labels
// are judged as "disabled"; so are texts covered by another widget. A widget
// that paints lines of text itself lists them in its "paintedTexts" property
// (maps of "text", "rect" in its coordinates and "pixelSize"). Icons that mark
// a control's state (ticks, check boxes, radio rings) are probes of kind
// "mark", their icon name as the text.
std::vector<TextProbe> probe(QWidget *top);

// The contrast of each probe's glyphs against its background on `image` (a
// rendering of the same top-level widget at device pixel ratio 1).
void measure(std::vector<TextProbe> &probes, const QImage &image);

// The relative luminance of a colour (0 .. 1, its alpha ignored).
double luminance(QRgb c);
// The WCAG contrast ratio of two colours (1 .. 21).
double contrastRatio(QRgb a, QRgb b);
// Whether `text` holds Chinese characters or full-width punctuation.
bool hasChinese(const QString &text);

struct Finding
{
    QString problem; // contrast, cut, chinese, overlap, mark
    TextProbe probe;
    QString other; // overlap: the text drawn over this one
};

// What is wrong with the probes of one shot. `english`: the page is in
// English; `allowedChinese`: texts of fixtures (names, user content) that may
// stay Chinese on an English page (longer ones are taken out first, so that a
// name goes whole before a part of it).
std::vector<Finding> judge(const std::vector<TextProbe> &probes, bool english, const QStringList &allowedChinese);

QJsonArray toJson(const std::vector<TextProbe> &probes);

} // namespace legibility
