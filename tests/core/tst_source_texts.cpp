// Every user-visible text of app/ comes from the string table: this check reads
// the sources and fails on a Chinese string literal written in the code. Log
// lines stay as they are written (the statement calls a log function, or the
// literal is a log tag constant); a text that must stay as the server or a peer
// sends it carries an "untranslated:" comment with its reason on its line (or
// alone on the line above); the
// emoji table lists the codes peers send. A second check: no widget outside
// the kit turns a mouse release into a click of its own. A third: the pages
// whose looks are data take their sizes, margins and fonts from their style
// headers, not from numbers written in the code.

#include "testutil/test_main.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace tst_source_texts {

namespace {

struct Literal
{
    qsizetype begin = 0;  // offset of the literal's first character
    QString text;         // the text between the quotes
    bool raw = false;
};

struct Scanned
{
    QString code;  // the source with comments and literal texts blanked
    std::vector<Literal> literals;
};

bool isIdent(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A small C++ lexer: enough to tell code, comments, string and character
// literals (raw strings included) apart.
Scanned scan(const QString &src)
{
    Scanned out{src, {}};
    QString &code = out.code;
    const qsizetype n = src.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k) {
            if (code[k] != u'\n')
                code[k] = u' ';
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = src.at(i);
        const QChar next = i + 1 < n ? src.at(i + 1) : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = src.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == u'"' && i > 0 && src.at(i - 1) == u'R'
                   && (i < 2 || !isIdent(src.at(i - 2)) || src.at(i - 2) == u'u' || src.at(i - 2) == u'8'
                       || src.at(i - 2) == u'U' || src.at(i - 2) == u'L')) {
            const qsizetype open = src.indexOf(u'(', i + 1);
            if (open < 0)
                break;
            const QString close = u')' + src.mid(i + 1, open - i - 1) + u'"';
            qsizetype end = src.indexOf(close, open + 1);
            end = end < 0 ? n : end;
            out.literals.push_back({open + 1, src.mid(open + 1, end - open - 1), true});
            blank(open + 1, end);
            i = end + close.size();
        } else if (c == u'"' || (c == u'\'' && !(i > 0 && src.at(i - 1).isLetterOrNumber()
                                                  && src.at(i - 1) != u'u' && src.at(i - 1) != u'U'
                                                  && src.at(i - 1) != u'L' && src.at(i - 1) != u'8'))) {
            qsizetype k = i + 1;
            while (k < n && src.at(k) != c && src.at(k) != u'\n')
                k += src.at(k) == u'\\' ? 2 : 1;
            out.literals.push_back({i + 1, src.mid(i + 1, k - i - 1), false});
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

const QRegularExpression &chinese()
{
    // Han ideographs, CJK punctuation and full-width forms.
    static const QRegularExpression re(
        QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return re;
}

// Where a statement of log output starts: the project's log functions, Qt's
// message macros, and the log helpers of single units.
const QRegularExpression &logCall()
{
    static const QRegularExpression re(QStringLiteral(
        "(\\bqv::log::\\w+|\\bq(Warning|Debug|Info|Critical)\\s*\\(|"
        "\\b(logLine|say|\\w+Log|\\w+Say)\\s*\\()"));
    return re;
}

// A log tag constant: "const QString kTag = QStringLiteral(...)".
const QRegularExpression &tagConstant()
{
    static const QRegularExpression re(QStringLiteral("\\b\\w*Tag\\s*=\\s*$"));
    return re;
}

int lineOf(const QString &src, qsizetype offset)
{
    return int(QStringView(src).left(offset).count(u'\n')) + 1;
}

QString lineAt(const QString &src, qsizetype offset)
{
    const qsizetype begin = src.lastIndexOf(u'\n', offset - 1) + 1;
    qsizetype end = src.indexOf(u'\n', offset);
    return src.mid(begin, (end < 0 ? src.size() : end) - begin);
}

// The lines (1-based) of the Chinese literals of `src` that are not allowed.
QList<int> offendingLines(const QString &src)
{
    const Scanned s = scan(src);
    QList<int> lines;
    for (const Literal &lit : s.literals) {
        if (!lit.text.contains(chinese()))
            continue;
        if (lit.raw) {
            // Script text: only its console output may be Chinese.
            static const QRegularExpression console(QStringLiteral("console\\.\\w+\\("));
            int last = 0;
            for (auto it = chinese().globalMatch(lit.text); it.hasNext();) {
                const qsizetype at = it.next().capturedStart();
                qsizetype start = at;
                while (start > 0 && !QStringLiteral(";{}").contains(lit.text.at(start - 1)))
                    --start;
                const int line = lineOf(src, lit.begin + at);
                if (!lit.text.mid(start, at - start).contains(console) && line != last)
                    lines << (last = line);
            }
            continue;
        }
        const qsizetype lineStart = src.lastIndexOf(u'\n', lit.begin - 1) + 1;
        if (lineAt(src, lit.begin).contains(QStringLiteral("untranslated:"))
            || (lineStart > 0 && lineAt(src, lineStart - 1).trimmed().startsWith(QStringLiteral("// untranslated:"))))
            continue;
        qsizetype start = lit.begin - 1;
        while (start > 0 && s.code.at(start - 1) != u';' && s.code.at(start - 1) != u'{' && s.code.at(start - 1) != u'}')
            --start;
        const QString statement = s.code.mid(start, lit.begin - 1 - start);
        if (statement.contains(logCall()))
            continue;
        // The literal as a whole, a tag written at the start of log lines.
        const QString before = QString(statement).remove(QRegularExpression(QStringLiteral("(QStringLiteral\\(|u8?)\\s*$")));
        if (before.contains(tagConstant()))
            continue;
        lines << lineOf(src, lit.begin);
    }
    return lines;
}


// The classes of `src` that handle a mouse release themselves (declare or
// define mouseReleaseEvent), in order, each once. A call to a base class's
// handler is no handler of its own.
QStringList releaseHandlers(const QString &src)
{
    const QString code = scan(src).code;
    static const QRegularExpression head(QStringLiteral(R"(\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{}()]*)?\{)"));
    static const QRegularExpression handler(QStringLiteral(R"(\bvoid\s+(?:(\w+)\s*::\s*)?mouseReleaseEvent\s*\()"));
    QHash<qsizetype, QString> bodies; // a class body's opening brace -> the class
    for (auto it = head.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bodies.insert(m.capturedEnd() - 1, m.captured(1));
    }
    QHash<qsizetype, QString> handlers; // a handler's offset -> its class, when written outside it
    for (auto it = handler.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        handlers.insert(m.capturedStart(), m.captured(1));
    }
    QStringList found;
    QList<std::pair<QString, int>> open; // the classes around the scan, with their depth
    int depth = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'{') {
            ++depth;
            if (bodies.contains(i))
                open.append({bodies.value(i), depth});
        } else if (c == u'}') {
            if (!open.isEmpty() && open.last().second == depth)
                open.removeLast();
            --depth;
        } else if (handlers.contains(i)) {
            QString name = handlers.value(i);
            if (name.isEmpty())
                name = open.isEmpty() ? QStringLiteral("?") : open.last().first;
            if (!found.contains(name))
                found << name;
        }
    }
    return found;
}

// The lines of `src` that give a widget's size, margins or spacing, or a
// font's size and weight, as numbers in the code (0 and 1, no room and a
// hairline, are no look).
QList<int> literalLooks(const QString &src)
{
    const QString code = scan(src).code;
    static const QRegularExpression geometry(QStringLiteral(
        R"(\b(?:setFixed(?:Size|Width|Height)|set(?:Minimum|Maximum)(?:Size|Width|Height)|setContentsMargins|)"
        R"(set(?:Horizontal|Vertical)?Spacing|addSpacing)\s*\()"));
    static const QRegularExpression number(QStringLiteral(R"((?<![\w.])(\d+(?:\.\d+)?)(?![\w.]))"));
    static const QRegularExpression font(QStringLiteral(
        R"(\bThemeLook::font\s*\(\s*\d|\bsetText(?:Size|Weight)\s*\(\s*\d|\bTextLook\s*\{\s*\d|)"
        R"((?<![\w.])\d+(?:\.\d+)?\s*,\s*[1-9]00(?![\w.]))"));
    QList<int> lines;
    const auto add = [&](qsizetype at) {
        const int line = lineOf(src, at);
        if (!lines.contains(line))
            lines << line;
    };
    for (auto it = geometry.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        int depth = 1;
        qsizetype end = m.capturedEnd();
        while (end < code.size() && depth > 0) {
            depth += code.at(end) == u'(' ? 1 : code.at(end) == u')' ? -1 : 0;
            ++end;
        }
        const QString arguments = code.mid(m.capturedEnd(), end - m.capturedEnd());
        for (auto n = number.globalMatch(arguments); n.hasNext();) {
            const double value = n.next().captured(1).toDouble();
            if (value != 0 && value != 1) {
                add(m.capturedStart());
                break;
            }
        }
    }
    for (auto it = font.globalMatch(code); it.hasNext();)
        add(it.next().capturedStart());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The folders whose pages read their looks from style headers.
const QStringList &styledFolders()
{
    static const QStringList folders{
        QStringLiteral("app/wallet/pages"),
        QStringLiteral("app/webview"),
        QStringLiteral("app/shell"),
        QStringLiteral("app/live"),
        QStringLiteral("app/social"),
        QStringLiteral("app/chat"),
        QStringLiteral("app/web3"),
        QStringLiteral("app/call"),
    };
    return folders;
}

} // namespace

class TestSourceTexts : public QObject
{
    Q_OBJECT

private slots:
    void offendingLines_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("toast") << QStringLiteral("void f() {\n  toast(QStringLiteral(\"已复制\"));\n}") << QList<int>{2};
        QTest::newRow("error field") << QStringLiteral("m_lastError = QStringLiteral(\"登录失败\");") << QList<int>{1};
        QTest::newRow("full-width punctuation") << QStringLiteral("a = b + u\"：\" + c;") << QList<int>{1};
        QTest::newRow("char literal") << QStringLiteral("join(u'、');") << QList<int>{1};
        QTest::newRow("table text") << QStringLiteral("f(s(\"a.b\"));\nx = u\"好\";") << QList<int>{2};
        QTest::newRow("log line over lines")
            << QStringLiteral("qv::log::line(kTag,\n    QStringLiteral(\"失败: \")\n    + e);") << QList<int>{};
        QTest::newRow("log after a shown text")
            << QStringLiteral("toast(u\"失败\");\nqv::log::debugLine(qv::log::chat(), kTag, QStringLiteral(\"失败\"));") << QList<int>{1};
        QTest::newRow("qWarning and unit log helpers")
            << QStringLiteral("qWarning().noquote() << u\"失败\";\ngateLog(u\"失败\");\nsay(u\"失败\");") << QList<int>{};
        QTest::newRow("dialog is not a log")
            << QStringLiteral("showAppConfirmDialog(this, u\"提示\");") << QList<int>{1};
        QTest::newRow("tag constant")
            << QStringLiteral("constexpr auto kTag = u\"【礼物】\";\nconst QString kLogTag = QStringLiteral(\"【圈】\");")
            << QList<int>{};
        QTest::newRow("tag constant with more text")
            << QStringLiteral("const QString kTag = QStringLiteral(\"【圈】\") + u\"错误\";") << QList<int>{1};
        QTest::newRow("comments") << QStringLiteral("// 中文\n/* 中文 \"引号\" */ int x;") << QList<int>{};
        QTest::newRow("marked server text")
            << QStringLiteral("if (t == u\"送出\") // untranslated: the server's notice\n  x();\n"
                              "// untranslated: the mark of a language\nf(u\"中\");\n"
                              "// a comment\nf(u\"中\");")
            << QList<int>{6};
        QTest::newRow("escaped quote") << QStringLiteral("a = \"x\\\"\"; b = \"中\";") << QList<int>{1};
        QTest::newRow("raw script")
            << QStringLiteral("s = R\"JS(\n console.log('完成' +\n  '(空)');\n alert('完成');\n)JS\";") << QList<int>{4};
    }
    void offendingLines()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, lines);
        QCOMPARE(tst_source_texts::offendingLines(source), lines);
    }

    void releaseHandlers_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("classes");
        QTest::newRow("inline and nested")
            << QStringLiteral("class Row : public QWidget {\n void mouseReleaseEvent(QMouseEvent *e) override { f(); }\n"
                              " class Cell : public QWidget { protected: void mouseReleaseEvent(QMouseEvent *) override; };\n"
                              " void paintEvent(QPaintEvent *) override;\n};\nstruct Tile final : Base<int> {\n"
                              "  void mouseReleaseEvent(QMouseEvent *e) override {}\n};")
            << QStringList{QStringLiteral("Row"), QStringLiteral("Cell"), QStringLiteral("Tile")};
        QTest::newRow("defined outside its class")
            << QStringLiteral("void Card::mouseReleaseEvent(QMouseEvent *event)\n{\n    QWidget::mouseReleaseEvent(event);\n}")
            << QStringList{QStringLiteral("Card")};
        QTest::newRow("a call, a comment and a text are no handler")
            << QStringLiteral("class A { void f() { AppTapArea::mouseReleaseEvent(e); }\n"
                              "// void mouseReleaseEvent(QMouseEvent *) override\n"
                              "const char *t = \"void mouseReleaseEvent(\"; };")
            << QStringList{};
    }
    void releaseHandlers()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, classes);
        QCOMPARE(tst_source_texts::releaseHandlers(source), classes);
    }

    // A click outside the kit is the kit's tap area (hover, press, focus,
    // keys and the disabled look in one place): no widget outside app/ui turns
    // a mouse release into a click. What handles a release for another
    // reason is listed here with that reason.
    void clicksComeFromTheKit()
    {
        const QString root = qEnvironmentVariable("QV_SOURCE_ROOT");
        QVERIFY2(!root.isEmpty(), "QV_SOURCE_ROOT names the source tree (set by ctest)");
        const QHash<QString, QString> notClicks{
#include "release_handlers.inc"
        };
        QSet<QString> seen;
        QStringList found;
        QDirIterator it(root + QStringLiteral("/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (relative.startsWith(QStringLiteral("app/ui/")))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString stem = relative.left(relative.lastIndexOf(u'.'));
            for (const QString &name : tst_source_texts::releaseHandlers(QString::fromUtf8(file.readAll()))) {
                const QString key = stem + u' ' + name;
                seen.insert(key);
                if (!notClicks.contains(key))
                    found << key;
            }
        }
        QStringList stale;
        for (auto it = notClicks.cbegin(); it != notClicks.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key() + QStringLiteral(": the list gives a reason")));
            if (!seen.contains(it.key()))
                stale << it.key();
        }
        for (const QString &place : std::as_const(found))
            qWarning().noquote() << "A mouse release handled outside the kit:" << place;
        for (const QString &place : std::as_const(stale))
            qWarning().noquote() << "Listed but no longer handling a release:" << place;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 widgets listed above turn a mouse release into a click: "
                                                            "make them the kit's AppTapArea (or list a drag, gesture "
                                                            "or selection in release_handlers.inc with its reason)")
                                                 .arg(found.size())));
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("remove the entries listed above from release_handlers.inc")));
    }

    void literalLooks_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("sizes and margins")
            << QStringLiteral("w->setFixedSize(44, 44);\nbox->setContentsMargins(Look::kMargins);\n"
                              "box->setSpacing(12);\nbox->addSpacing(Look::kGap);\nw->setMinimumWidth(x + 88);")
            << QList<int>{1, 3, 5};
        QTest::newRow("no room and hairlines")
            << QStringLiteral("box->setContentsMargins(0, 0, 0, 0);\nbox->setSpacing(0);\nrule->setFixedHeight(1);")
            << QList<int>{};
        QTest::newRow("nested calls over lines")
            << QStringLiteral("w->setFixedHeight(std::max(a(),\n    b(Look::kRow)) + 2 * pad);") << QList<int>{1};
        QTest::newRow("font pairs")
            << QStringLiteral("auto *l = plainLabel(t, 15, 600, ink, this);\np.setFont(ThemeLook::font(12));\n"
                              "b->setTextSize(16);\nAppLabel::key(k, TextLook{16, 600});\nplainLabel(t, Look::kTitle, this);")
            << QList<int>{1, 2, 3, 4};
        QTest::newRow("comments and texts")
            << QStringLiteral("// setFixedSize(44, 44)\nf(QStringLiteral(\"12, 400\"));\nsetSpacing(kGap); // 12")
            << QList<int>{};
    }
    void literalLooks()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, lines);
        QCOMPARE(tst_source_texts::literalLooks(source), lines);
    }

    // The folders whose looks are data keep them in their style headers: a
    // page of theirs gives no size, margin, spacing or font as a number.
    void styledPagesTakeTheirLooksFromStyles()
    {
        const QString root = qEnvironmentVariable("QV_SOURCE_ROOT");
        QVERIFY2(!root.isEmpty(), "QV_SOURCE_ROOT names the source tree (set by ctest)");
        QStringList found;
        int files = 0;
        for (const QString &folder : tst_source_texts::styledFolders()) {
            QVERIFY2(QDir(root + u'/' + folder).exists(), qPrintable(folder));
            QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                ++files;
                for (int line : tst_source_texts::literalLooks(QString::fromUtf8(file.readAll())))
                    found << QStringLiteral("%1:%2").arg(path.mid(root.size() + 1)).arg(line);
            }
        }
        QVERIFY(files > 20);
        for (const QString &place : std::as_const(found))
            qWarning().noquote() << "A look written as numbers in a styled page:" << place;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 sizes, margins or fonts listed above are numbers in the "
                                                            "code: give them an entry in the folder's style header")
                                                 .arg(found.size())));
    }

    // The application's sources show no Chinese text of their own.
    void appHasNoChineseLiteral()
    {
        const QString root = qEnvironmentVariable("QV_SOURCE_ROOT");
        QVERIFY2(!root.isEmpty(), "QV_SOURCE_ROOT names the source tree (set by ctest)");
        // The emoji codes ("[/微笑]") are the codes peers send, not texts of ours.
        const QStringList allowedFiles{QStringLiteral("app/media/emoji_text.cpp")};
        QStringList found;
        int files = 0;
        QDirIterator it(root + QStringLiteral("/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (allowedFiles.contains(relative))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            for (int line : tst_source_texts::offendingLines(QString::fromUtf8(file.readAll())))
                found << QStringLiteral("%1:%2").arg(relative).arg(line);
        }
        QVERIFY(files > 100);
        // Every finding on a line of its own (a failure message is cut short).
        for (const QString &place : std::as_const(found))
            qWarning().noquote() << "Chinese text written in the code:" << place;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 Chinese texts written in the code, listed above: take "
                                                            "them from the string table")
                                                 .arg(found.size())));
    }
};

} // namespace tst_source_texts

using tst_source_texts::TestSourceTexts;
QV_TEST_GUILESS_MAIN(TestSourceTexts)
#include "tst_source_texts.moc"
