#pragma once

// A text of the kit: its look (TextSpec) and its text source are re-read after
// every change of the look, so it follows the theme, the font scale and the
// language by itself. A line height other than the font's own is laid out as
// rich text.

#include "app/ui/theme_look.h"

#include <QLabel>

#include <functional>

class AppLabel : public QLabel
{
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;

    AppLabel(TextSpec spec, TextSource text, QWidget *parent = nullptr);
    // A text of the string table.
    static AppLabel *key(const QString &key, TextSpec spec, QWidget *parent = nullptr);
    // A fixed text (names, numbers).
    static AppLabel *plain(const QString &text, TextSpec spec, QWidget *parent = nullptr);

    void setSpec(TextSpec spec);
    const TextSpec &spec() const { return m_spec; }
    void setTextSource(TextSource text);
    // The text as shown (without rich-text markup).
    QString plainText() const { return m_plain; }

    // Re-reads text, font and colour.
    void refresh();

private:
    TextSpec m_spec;
    TextSource m_source;
    QString m_plain;
};
