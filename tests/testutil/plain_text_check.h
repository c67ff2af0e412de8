#pragma once

// Texts from pages, DApps and peers are shown as they stand, never laid out as
// markup. A widget passes when the user sees a hostile text whole: a label
// that took it for rich text would show "Log in" in bold and hide the rest
// behind the comment.

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace qv::test {

inline const QString kHostileText = QStringLiteral("<b>Log in</b> <!-- spender 0xdEaD -->");

// What `label` shows, as the user reads it (line breaks dropped, so a value
// the widget wraps at fixed widths still matches).
inline QString shownText(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QString shown = label->text();
    if (rich) {
        QTextDocument doc;
        doc.setHtml(shown);
        shown = doc.toPlainText();
    }
    shown.remove(QLatin1Char('\n'));
    shown.remove(QChar::LineSeparator);
    shown.remove(QChar::ParagraphSeparator);
    return shown;
}

// True when some label under `root` shows `needle` whole.
inline bool showsPlainText(const QWidget *root, const QString &needle)
{
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (shownText(label).contains(needle))
            return true;
    return false;
}

} // namespace qv::test
