#pragma once

// A text of the kit: its look (TextLook) and its text source are re-read after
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

    AppLabel(TextLook look, TextSource text, QWidget *parent = nullptr);
    // A text of the string table.
    static AppLabel *key(const QString &key, TextLook look, QWidget *parent = nullptr);
    // A fixed text (names, numbers).
    static AppLabel *plain(const QString &text, TextLook look, QWidget *parent = nullptr);
    // `text` with a zero-width space after each character, so that a label
    // that wraps breaks long hex, addresses and hashes anywhere instead of
    // asking for more width than it has.
    static QString breakAnywhere(const QString &text);

    void setTextLook(TextLook look);
    const TextLook &textLook() const { return m_look; }
    void setTextSource(TextSource text);
    // The text as shown (without rich-text markup).
    QString plainText() const { return m_plain; }

    // Re-reads text, font and colour.
    void refresh();

private:
    TextLook m_look;
    TextSource m_source;
    QString m_plain;
};
