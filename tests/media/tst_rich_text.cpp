/*
 * Checks how chat text holding bracketed emoji codes, @mentions and web links becomes emoji,
 * styled spans and normalized addresses, and how the emoji panel reacts to mouse and keys. The
 * span rows go through describe(), which flattens a span list to one string, so a single
 * comparison covers kind, text, order and link target. codeTable() pins the size and ends of the
 * emoji table that the round-trip and panel checks then read their expected codes from. The slots
 * share no state, so they can run alone or in any order.
 */
#include "app/chat/emoji_panel.h"
#include "app/media/emoji_text.h"
#include "app/media/message_rich_text.h"
#include "app/ui/app_tap_area.h"
#include "testutil/test_main.h"

#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace tst_rich_text {

namespace {

// "P[text]" plain, "M[text]" mention, "L[text→url]" link; spans joined by " ".
QString describe(const QList<RichTextSpan> &spans)
{
    QStringList parts;
    for (const RichTextSpan &s : spans) {
        // There is no default branch: a kind without a case adds nothing to the string, so a new
        // kind needs its own case here or its spans drop out of the comparison.
        switch (s.kind) {
        case RichTextSpan::Kind::Plain: parts << "P[" + s.text + "]"; break;
        case RichTextSpan::Kind::Mention: parts << "M[" + s.text + "]"; break;
        case RichTextSpan::Kind::Link: parts << "L[" + s.text + "→" + s.url + "]"; break;
        }
    }
    // The joining space stands outside the brackets; a space that belongs to the text shows inside
    // them, as in "P[ ]" between two links.
    return parts.join(' ');
}

// U+1F642 lies above U+FFFF, so this string holds one character but two UTF-16 units.
const QString kSmile = QString::fromUtf16(u"\U0001F642");

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT
private slots:
    void codeTable()
    {
        const auto &entries = EmojiText::entries();
        QCOMPARE(entries.size(), 127);
        QSet<QString> codes;
        for (const EmojiEntry &e : entries) {
            // captured() is the first match, so the pattern must take the code from its first to
            // its last character; a partial match, or none, differs from the code and fails with
            // the code as the message.
            QVERIFY2(EmojiText::pattern().match(e.code).captured() == e.code, qPrintable(e.code));
            codes.insert(e.code);
        }
        // The set drops duplicates, so a code listed twice would leave 126 here while the list
        // still counts 127.
        QCOMPARE(codes.size(), 127);
        // The ends pin the order of the table as well as its content; panel cells follow the same
        // order.
        QCOMPARE(entries.first().code, QStringLiteral("[/微笑]"));
        QCOMPARE(entries.last().emoji, QString::fromUtf16(u"\U0001F4A3"));
        // The one code whose listed code point is unassigned shows U+263A U+FE0F.
        QCOMPARE(EmojiText::emojiFor("[/舒服]"), std::optional<QString>(QString::fromUtf16(u"\u263A\uFE0F")));
    }

    void replace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known code") << "[/微笑]" << kSmile;
        QTest::newRow("unknown code stays") << "a[/没有]b" << "a[/没有]b";
        QTest::newRow("unclosed code stays") << "[/微笑" << "[/微笑";
        // Adjacent codes leave nothing between their emoji, and the text after them stays.
        QTest::newRow("several") << "[/OK][/微笑]!" << QString::fromUtf16(u"\U0001F44C\U0001F642!");
        QTest::newRow("two-code-point emoji") << "[/不开心]" << QString::fromUtf16(u"\u2639\uFE0F");
    }

    void replace()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(EmojiText::replace(text), expected);
    }

    // A field that shows emoji gives back the codes it was given: every code,
    // side by side and between words; an emoji the table lacks stays.
    void toCodesRoundTrips()
    {
        // The separator depends on the length before the code is added. The first code sees 0 and
        // gets none, so it touches the second; the second sees the 5 units of "[/微笑]", and 5 % 3
        // is 2, so "x " follows it.
        QString codes;
        for (const EmojiEntry &e : EmojiText::entries())
            codes += e.code + (codes.size() % 3 ? QStringLiteral("x ") : QString());
        // The round trip also needs a different emoji for each code: two codes with the same one
        // could not both come back.
        QCOMPARE(EmojiText::toCodes(EmojiText::replace(codes)), codes);
        // The rocket is not in the table and stays. The smiley is two code points and must be
        // taken whole, with no U+FE0F left behind.
        QCOMPARE(EmojiText::toCodes(QString::fromUtf16(u"a🚀b☺️")),
                 QString::fromUtf16(u"a🚀b[/舒服]"));
        QCOMPARE(EmojiText::toCodes(QStringLiteral("[/没有] plain")), QStringLiteral("[/没有] plain"));
    }

    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mentions");
        QTest::addColumn<bool>("links");
        QTest::addColumn<QString>("expected");
        QTest::newRow("emoji alone") << "[/微笑]" << true << true << "P[" + kSmile + "]";
        // An emoji is a plain span of its own, so plain text around it is split in three instead
        // of merged.
        QTest::newRow("emoji between letters") << "a[/微笑]b" << true << true << "P[a] P[" + kSmile + "] P[b]";
        // The outer brackets come from describe(), the inner ones from the text.
        QTest::newRow("unknown code") << "[/没有]" << true << true << "P[[/没有]]";
        QTest::newRow("www link before a full stop")
            << "see www.example.com." << true << true << "P[see ] L[www.example.com→https://www.example.com] P[.]";
        QTest::newRow("trailing brackets and comma")
            << "go (https://a.com/p), ok" << false << true << "P[go (] L[https://a.com/p→https://a.com/p] P[), ok]";
        QTest::newRow("full-width trailing")
            << "见https://a.com/x。" << false << true << "P[见] L[https://a.com/x→https://a.com/x] P[。]";
        QTest::newRow("www after a letter") << "awww.a.com" << true << true << "P[awww.a.com]";
        // Mentions are off so that the row tests the link rule alone: "@" before "www" blocks the
        // link just as a letter does.
        QTest::newRow("www after @") << "@www.a.com" << false << true << "P[@www.a.com]";
        // A refused address keeps its own plain span, which is why three plain spans stand side by
        // side.
        QTest::newRow("user and password refused")
            << "x http://u:p@a.com y" << false << true << "P[x ] P[http://u:p@a.com] P[ y]";
        // Ports end at 65535.
        QTest::newRow("bad port refused") << "http://a.com:99999" << false << true << "P[http://a.com:99999]";
        QTest::newRow("two links") << "http://a.b https://c.d/e?f=1"
                                   << false << true << "L[http://a.b→http://a.b] P[ ] L[https://c.d/e?f=1→https://c.d/e?f=1]";
        QTest::newRow("links off, mentions on")
            << "hi @bob https://a.com" << true << false << "P[hi ] M[@bob] P[ https://a.com]";
        QTest::newRow("mentions off") << "hi @bob" << false << false << "P[hi @bob]";
        QTest::newRow("mention at the end, any character before") << "x@bob" << true << false << "P[x] M[@bob]";
        // U+3000, the ideographic space, ends a name and stays with the text after it.
        QTest::newRow("mention before unicode space")
            << QString::fromUtf16(u"@bob\u3000hi") << true << false << QString::fromUtf16(u"M[@bob] P[\u3000hi]");
        // A name that runs straight into another "@" is no mention, so only the last one counts.
        QTest::newRow("mention running into another @") << "@bob@amy" << true << false << "P[@bob] M[@amy]";
        QTest::newRow("32-character name") << "@" + QString(32, 'a') << true << false
                                           << "M[@" + QString(32, 'a') + "]";
        // One character over the limit makes the whole run plain; the first 32 are not cut out as
        // a mention.
        QTest::newRow("33-character name") << "@" + QString(33, 'a') << true << false
                                           << "P[@" + QString(33, 'a') + "]";
        QTest::newRow("link never runs across a code")
            << "https://a.com/[/微笑]x" << false << true
            << "L[https://a.com/→https://a.com/] P[" + kSmile + "] P[x]";
        QTest::newRow("mention and link") << "@amy see www.a.com" << true << true
                                          << "M[@amy] P[ see ] L[www.a.com→https://www.a.com]";
    }

    void spans()
    {
        QFETCH(QString, text);
        QFETCH(bool, mentions);
        QFETCH(bool, links);
        QFETCH(QString, expected);
        QTextCharFormat base;
        // The size acts as a marker: a span whose format was not built from the base would lack
        // it.
        base.setFontPointSize(15);
        MessageRichText::Options options;
        // Mentions have no flag of their own here: a set atColor turns them on, and the rows with
        // mentions off rely on it staying unset.
        if (mentions)
            options.atColor = QColor(Qt::red);
        options.detectLinks = links;
        const auto spans = MessageRichText::spans(text, base, options);
        QCOMPARE(describe(spans), expected);
        for (const RichTextSpan &s : spans) {
            QCOMPARE(s.format.fontPointSize(), 15.0); // the base style throughout
            if (s.kind == RichTextSpan::Kind::Link) {
                QCOMPARE(s.format.foreground().color(), MessageRichText::linkColor());
                QCOMPARE(s.format.anchorHref(), s.url);
            } else if (s.kind == RichTextSpan::Kind::Mention) {
                QCOMPARE(s.format.foreground().color(), QColor(Qt::red));
            } else {
                // The property must be absent, not merely some default colour, so no link or
                // mention colour runs on into plain text.
                QVERIFY(!s.format.hasProperty(QTextFormat::ForegroundBrush));
            }
        }
    }

    void normalizeWebUrl_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected"); // empty: none
        // One row covers three steps: outer blanks are trimmed, the host is lowercased and the
        // scheme is added.
        QTest::newRow("www") << "  www.Example.com/a " << "https://www.example.com/a";
        QTest::newRow("www in capitals") << "WWW.a.com" << "https://www.a.com";
        // Plain http is not raised to https, and query and fragment survive.
        QTest::newRow("http") << "http://a.com/p?q=1#f" << "http://a.com/p?q=1#f";
        QTest::newRow("user info") << "https://u:p@a.com" << "";
        QTest::newRow("user only") << "https://u@a.com" << "";
        QTest::newRow("other scheme") << "ftp://a.com" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("no host") << "https://" << "";
        QTest::newRow("blank") << "   " << "";
    }

    void normalizeWebUrl()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        const auto url = MessageRichText::normalizeWebUrl(raw);
        QCOMPARE(url.value_or(QString()), expected);
        // value_or() makes "no address" and "an empty address" look alike; this line tells them
        // apart.
        QCOMPARE(url.has_value(), !expected.isEmpty());
    }

    // Clicks pick codes and leave the keyboard focus in the field beside the
    // panel; from the keyboard the arrows move a cursor over the cells,
    // Space and Enter pick the focused one, Escape hands back.
    void emojiPanelPicksCodes()
    {
        QWidget window;
        // Field and panel are children of the window, which deletes them when it leaves scope.
        auto *field = new QLineEdit(&window);
        auto *panel = new EmojiPanel(&window);
        panel->setGeometry(0, 40, EmojiPanel::kPopupWidth - 24, EmojiPanel::kContentHeight);
        window.resize(EmojiPanel::kPopupWidth, EmojiPanel::kContentHeight + 40);
        window.show();
        window.activateWindow();
        // Focus checks below need an active window; hasFocus() is false in an inactive one.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QCOMPARE(panel->objectName(), QStringLiteral("emojiPanel"));
        QCOMPARE(panel->cellCount(), 127);

        const QRect first = panel->cellRect(0);
        const QRect second = panel->cellRect(1);
        const QRect below = panel->cellRect(EmojiPanel::kColumns);
        QCOMPARE(first.topLeft(), QPoint(EmojiPanel::kMargin, EmojiPanel::kMargin));
        QCOMPARE(first.width(), first.height());
        // QRect::right() is left + width - 1, hence the extra 1. For example, a cell at 10 with
        // width 20 has right 29, and a neighbour at 36 gives a gap of 36 - 29 - 1 = 6.
        QCOMPARE(second.left() - first.right() - 1, EmojiPanel::kSpacing);
        QCOMPARE(below.top() - first.bottom() - 1, EmojiPanel::kSpacing);
        QCOMPARE(panel->cell(9)->geometry(), panel->cellRect(9));
        QCOMPARE(panel->cell(9)->text(), EmojiText::entries().at(9).emoji);
        QVERIFY(panel->grid()->height() > panel->viewport()->height()); // scrolls vertically

        QStringList picked;
        int escaped = 0;
        panel->setOnPicked([&picked](const QString &code) { picked << code; });
        panel->setOnEscape([&escaped] { ++escaped; });
        QSignalSpy spy(panel, &EmojiPanel::emojiPicked);
        QTest::mouseClick(panel->cell(9), Qt::LeftButton, {}, panel->cell(9)->rect().center());
        // The pick carries the code, not the emoji shown on the cell; callback and signal both
        // report the one click.
        QCOMPARE(picked, QStringList{EmojiText::entries().at(9).code});
        QCOMPARE(spy.count(), 1);
        QVERIFY(field->hasFocus());
        // A click between cells picks nothing.
        QTest::mouseClick(panel->grid(), Qt::LeftButton, {}, QPoint(second.left() - 1, second.center().y()));
        QCOMPARE(picked.size(), 1);
        QVERIFY(field->hasFocus());

        // The key goes to whichever widget holds the focus, so each step also proves that the
        // previous one moved the focus; the result is the cell focused afterwards.
        const auto key = [panel](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); return panel->focusedCell(); };
        panel->focusCell(0);
        QCOMPARE(panel->focusedCell(), 0);
        QCOMPARE(key(Qt::Key_Left), 0); // the first cell stays
        QCOMPARE(key(Qt::Key_Up), 0);
        QCOMPARE(key(Qt::Key_Right), 1);
        QCOMPARE(key(Qt::Key_Down), 1 + EmojiPanel::kColumns);
        QCOMPARE(key(Qt::Key_Up), 1);
        QCOMPARE(key(Qt::Key_Space), 1);
        QCOMPARE(key(Qt::Key_Return), 1);
        // mid(1) skips the mouse click's pick, leaving one pick of cell 1 for Space and one for
        // Return.
        QCOMPARE(picked.mid(1), (QStringList{EmojiText::entries().at(1).code, EmojiText::entries().at(1).code}));
        // The last row: down stays, and the focused cell is scrolled into view.
        panel->focusCell(panel->cellCount() - 1);
        QCOMPARE(key(Qt::Key_Down), panel->cellCount() - 1);
        QCOMPARE(key(Qt::Key_Right), panel->cellCount() - 1);
        QWidget *last = panel->cell(panel->cellCount() - 1);
        // The cell's rectangle is mapped to viewport coordinates and must lie inside it entirely;
        // a partly visible cell fails.
        QVERIFY(panel->viewport()->rect().contains(QRect(last->mapTo(panel->viewport(), QPoint(0, 0)), last->size())));
        QCOMPARE(escaped, 0);
        key(Qt::Key_Escape);
        QCOMPARE(escaped, 1);
    }
};

QV_TEST_MAIN(TestRichText)

} // namespace tst_rich_text

#include "tst_rich_text.moc"
