// The legibility check of the screenshot tool on small fixtures: texts that
// vanish into their background, texts cut without an ellipsis, Chinese on an
// English page, texts hidden under another widget, texts drawn over each
// other, disabled buttons' labels and the marks of check boxes.
#include "testutil/test_main.h"
#include "tools/uishots/legibility.h"

#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace legibility_test {

namespace {

QLabel *labelOn(QWidget *parent, const QString &text, QRgb fg, int px, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(px);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(fg));
    label->setPalette(p);
    label->setGeometry(geometry);
    return label;
}

// A page of `bg` holding the label; the findings of its rendering.
std::vector<legibility::Finding> findingsOf(QWidget &page, bool english = false, const QStringList &allowed = {})
{
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    QCoreApplication::processEvents();
    std::vector<legibility::TextProbe> probes = legibility::probe(&page);
    legibility::measure(probes, page.grab().toImage());
    return legibility::judge(probes, english, allowed);
}

QWidget *pageOf(QRgb bg)
{
    auto *page = new QWidget;
    page->resize(400, 120);
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(bg));
    page->setPalette(p);
    return page;
}

QStringList problems(const std::vector<legibility::Finding> &findings)
{
    QStringList out;
    for (const auto &f : findings)
        out << f.problem;
    return out;
}

} // namespace

class LegibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void contrast_data()
    {
        QTest::addColumn<QRgb>("fg");
        QTest::addColumn<QRgb>("bg");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("legible");
        QTest::newRow("white on white") << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF) << 15 << false;
        QTest::newRow("dark on dark") << QRgb(0xFF222222) << QRgb(0xFF1C1C1C) << 15 << false;
        QTest::newRow("black on white") << QRgb(0xFF222222) << QRgb(0xFFFFFFFF) << 13 << true;
        QTest::newRow("light on dark") << QRgb(0xFFE6E6E6) << QRgb(0xFF1C1C1C) << 13 << true;
        // #999 on white is 2.85:1: too light for any size.
        QTest::newRow("grey hint") << QRgb(0xFF999999) << QRgb(0xFFFFFFFF) << 20 << false;
        // #888 on white is 3.54:1: enough for large text only.
        QTest::newRow("mid grey small") << QRgb(0xFF888888) << QRgb(0xFFFFFFFF) << 13 << false;
        QTest::newRow("mid grey large") << QRgb(0xFF888888) << QRgb(0xFFFFFFFF) << 22 << true;
    }
    void contrast()
    {
        QFETCH(QRgb, fg);
        QFETCH(QRgb, bg);
        QFETCH(int, px);
        QFETCH(bool, legible);
        std::unique_ptr<QWidget> page(pageOf(bg));
        labelOn(page.get(), QStringLiteral("Ethereum Mainnet"), fg, px, QRect(10, 10, 380, 40));
        const QStringList found = problems(findingsOf(*page));
        QCOMPARE(found.isEmpty(), legible);
        if (!legible)
            QCOMPARE(found, QStringList{QStringLiteral("contrast")});
    }

    void cutWithoutEllipsis()
    {
        std::unique_ptr<QWidget> page(pageOf(0xFFFFFFFF));
        labelOn(page.get(), QStringLiteral("A subtitle far too long for its card"), 0xFF222222, 14, QRect(10, 10, 60, 20));
        labelOn(page.get(), QStringLiteral("A subtit…"), 0xFF222222, 14, QRect(10, 50, 60, 20));
        const auto findings = findingsOf(*page);
        QCOMPARE(problems(findings), QStringList{QStringLiteral("cut")});
        QCOMPARE(findings.front().probe.text, QStringLiteral("A subtitle far too long for its card"));
    }

    // A toast cuts its own text with an ellipsis: judged as drawn, not as cut.
    void toastElidedByItself()
    {
        std::unique_ptr<QWidget> page(pageOf(0xFFFFFFFF));
        page->resize(300, 200);
        AppSnackBar::show(page.get(), QStringLiteral("Invited 1 friend to the group chat, who will see the history"), 60000);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        QCoreApplication::processEvents();
        std::vector<legibility::TextProbe> probes = legibility::probe(page.get());
        legibility::measure(probes, page->grab().toImage());
        QCOMPARE(probes.size(), size_t(1));
        QCOMPARE(probes.front().kind, QStringLiteral("toast"));
        QVERIFY(probes.front().text.endsWith(u'…'));
        QVERIFY(probes.front().measured);
        QCOMPARE(problems(legibility::judge(probes, true, {})), QStringList{});
    }

    void chineseOnEnglishPage()
    {
        std::unique_ptr<QWidget> page(pageOf(0xFFFFFFFF));
        labelOn(page.get(), QStringLiteral("已邀请 1 位"), 0xFF222222, 14, QRect(10, 10, 200, 24));
        labelOn(page.get(), QStringLiteral("Sent to 张三"), 0xFF222222, 14, QRect(10, 50, 200, 24));
        labelOn(page.get(), QStringLiteral("Met 张三丰"), 0xFF222222, 14, QRect(10, 90, 200, 24));
        QCOMPARE(problems(findingsOf(*page, false)), QStringList{});
        // A fixture's name is taken out whole even when a shorter one begins it.
        const auto english = findingsOf(*page, true, {QStringLiteral("张三"), QStringLiteral("张三丰")});
        QCOMPARE(problems(english), QStringList{QStringLiteral("chinese")});
        QCOMPARE(english.front().probe.text, QStringLiteral("已邀请 1 位"));
    }

    // A disabled kit button may be dim but must still be read: white on a
    // pale blue fill is not, the same fill with a darker label is, and a
    // button without a disabled fill of its own fades its box, not its label.
    void disabledButtonLabel_data()
    {
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("label");
        QTest::addColumn<bool>("paleFill");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("white on pale") << QRgb(0xFF1D69D5) << QRgb(0xFFFFFFFF) << true
                                       << QStringList{QStringLiteral("contrast")};
        QTest::newRow("blue on pale") << QRgb(0xFF1D69D5) << QRgb(0xFF1D69D5) << true << QStringList{};
        QTest::newRow("faded green") << QRgb(0xFF07C160) << QRgb(0xFFFFFFFF) << false << QStringList{};
    }
    void disabledButtonLabel()
    {
        QFETCH(QRgb, fill);
        QFETCH(QRgb, label);
        QFETCH(bool, paleFill);
        QFETCH(QStringList, found);
        ThemeLook::instance().setPlatformDark(false);
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en")); // a white page
        std::unique_ptr<QWidget> page(pageOf(0xFFFFFFFF));
        AppButton::Style style;
        style.fill = fixedColor(fill);
        style.foreground = fixedColor(label);
        if (paleFill)
            style.disabledFill = [] { return QRgb(0xFFEAF3FF); };
        auto *button = new AppButton(style, [] { return QStringLiteral("Confirm"); }, page.get());
        button->setGeometry(10, 10, 200, 48);
        button->setEnabled(false);
        const auto findings = findingsOf(*page);
        QCOMPARE(problems(findings), found);
        if (!found.isEmpty())
            QCOMPARE(findings.front().probe.kind, QStringLiteral("disabled"));
    }

    // A check box's mark: a tick only while checked, and not too faint to see.
    void checkMarks_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("ticked") << QStringLiteral("check_circle") << QRgb(0xFF1D69D5) << true << QStringList{};
        QTest::newRow("empty ring") << QStringLiteral("radio_button_unchecked") << QRgb(0xFF666666) << false
                                    << QStringList{};
        QTest::newRow("grey tick unticked") << QStringLiteral("check_circle") << QRgb(0xFF6A6A6A) << false
                                            << QStringList{QStringLiteral("mark")};
        QTest::newRow("ring when ticked") << QStringLiteral("radio_button_unchecked") << QRgb(0xFF666666) << true
                                          << QStringList{QStringLiteral("mark")};
        QTest::newRow("faint ring") << QStringLiteral("radio_button_unchecked") << QRgb(0xFFDDDDDD) << false
                                    << QStringList{QStringLiteral("contrast")};
    }
    void checkMarks()
    {
        QFETCH(QString, icon);
        QFETCH(QRgb, colour);
        QFETCH(bool, checked);
        QFETCH(QStringList, found);
        std::unique_ptr<QWidget> page(pageOf(0xFFFFFFFF));
        auto *row = new QPushButton(page.get());
        row->setStyleSheet(QStringLiteral("background:white;border:none"));
        row->setCheckable(true);
        row->setChecked(checked);
        row->setGeometry(10, 10, 300, 40);
        auto *mark = new AppIconView(icon, 20, QColor::fromRgb(colour), row);
        mark->setGeometry(10, 10, 20, 20);
        QCOMPARE(problems(findingsOf(*page)), found);
    }

    void textsDrawnOverEachOther()
    {
        std::unique_ptr<QWidget> page(pageOf(0xFFFFFFFF));
        labelOn(page.get(), QStringLiteral("Uniswap"), 0xFF222222, 14, QRect(10, 10, 200, 24));
        labelOn(page.get(), QStringLiteral("Uniswap"), 0xFF222222, 14, QRect(14, 12, 200, 24));
        // Lines that only touch are fine.
        labelOn(page.get(), QStringLiteral("First line"), 0xFF222222, 14, QRect(10, 60, 200, 20));
        labelOn(page.get(), QStringLiteral("Second line"), 0xFF222222, 14, QRect(10, 80, 200, 20));
        const auto findings = findingsOf(*page);
        QCOMPARE(problems(findings), QStringList{QStringLiteral("overlap")});
        QCOMPARE(findings.front().other, QStringLiteral("Uniswap"));
    }

    void coveredAndDisabledTextsAreNotJudged()
    {
        std::unique_ptr<QWidget> page(pageOf(0xFFFFFFFF));
        labelOn(page.get(), QStringLiteral("under the sheet"), 0xFFFFFFFF, 14, QRect(10, 10, 200, 24));
        auto *dim = labelOn(page.get(), QStringLiteral("inactive"), 0xFFEEEEEE, 14, QRect(10, 60, 200, 24));
        dim->setEnabled(false);
        auto *sheet = pageOf(0xFF333333);
        sheet->setParent(page.get());
        sheet->setGeometry(0, 0, 400, 50);
        // A dimming layer that lets the mouse through covers what it dims.
        labelOn(page.get(), QStringLiteral("under the dim"), 0xFF555555, 14, QRect(210, 60, 180, 24));
        auto *shade = pageOf(0xFF101010);
        shade->setParent(page.get());
        shade->setGeometry(200, 55, 200, 40);
        shade->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A button whose top edge alone is in view shows none of its label.
        auto *edge = new QPushButton(QStringLiteral("Clear"), page.get());
        edge->setStyleSheet(QStringLiteral("color:white;background:white;border:none"));
        edge->setGeometry(10, 108, 72, 36);
        QCOMPARE(problems(findingsOf(*page)), QStringList{});
        QVERIFY(shade->testAttribute(Qt::WA_TransparentForMouseEvents)); // given back after the probe
    }
};

QV_TEST_MAIN(LegibilityTest)

} // namespace legibility_test

#include "legibility_test.moc"
