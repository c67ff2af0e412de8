#include "testutil/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

// The forms of co_await that g++ 12 compiles wrongly, kept out of the tree:
// - an awaited conditional, `co_await (c ? a() : b())`: the chosen task is
//   destroyed twice (the program crashed saving a nickname);
// - a lambda made inside the awaited expression, `co_await run([p] {...})`:
//   its captures are destroyed twice (a worker's result was freed twice);
// - a braced temporary among the arguments, `co_await f(id, {a, b})` or
//   `co_await f(Rows{...})`: the heap was corrupted publishing a moment;
// - an await in a branch of a conditional, `c ? co_await f(x) : y`: the
//   call's argument copies are destroyed twice (a wallet send released a
//   token's symbol that its balance row still held).
// Each becomes a named local first (`auto task = ...; co_await task;`), with
// named arguments wherever the callee keeps a reference to one; a conditional
// await becomes an if statement.

namespace await_forms_test {

// The source with comments and the insides of string and character literals
// blanked (lines and columns kept).
QString blanked(const QString &src)
{
    QString out = src;
    const qsizetype n = src.size();
    qsizetype i = 0;
    const auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (out[k] != QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
    };
    while (i < n) {
        const QChar c = src[i];
        if (src.mid(i, 2) == QLatin1String("//")) {
            qsizetype j = src.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            blank(i, j);
            i = j;
        } else if (src.mid(i, 2) == QLatin1String("/*")) {
            qsizetype j = src.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            blank(i, j);
            i = j;
        } else if (src.mid(i, 2) == QLatin1String("R\"")) {
            const qsizetype open = src.indexOf(QLatin1Char('('), i);
            const QString delimiter = src.mid(i + 2, open - i - 2);
            qsizetype j = src.indexOf(QLatin1Char(')') + delimiter + QLatin1Char('"'), open);
            j = j < 0 ? n : j + delimiter.size() + 2;
            blank(i + 2, j - 1);
            i = j;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && src[j] != c && src[j] != QLatin1Char('\n'))
                j += src[j] == QLatin1Char('\\') ? 2 : 1;
            blank(i + 1, std::min(j, n));
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool isWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The end of the balanced group that opens at `i`.
qsizetype groupEnd(const QString &s, qsizetype i)
{
    const QChar open = s[i];
    const QChar close = open == QLatin1Char('(') ? QLatin1Char(')')
                        : open == QLatin1Char('[') ? QLatin1Char(']')
                        : open == QLatin1Char('{') ? QLatin1Char('}')
                                                   : QLatin1Char('>');
    int depth = 0;
    for (qsizetype j = i; j < s.size(); ++j) {
        if (s[j] == open)
            ++depth;
        else if (s[j] == close && --depth == 0)
            return j + 1;
    }
    return s.size();
}

qsizetype skipSpace(const QString &s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// The operand of the co_await that ends at `i`: a parenthesised group or a
// chain of names, calls, subscripts, template arguments, member accesses and
// braced inits.
QString operandAt(const QString &s, qsizetype i)
{
    const qsizetype start = skipSpace(s, i);
    qsizetype j = start;
    bool any = false;
    bool afterSeparator = true;
    while (j < s.size()) {
        const qsizetype k = any ? skipSpace(s, j) : j;
        if (k >= s.size())
            break;
        const QChar c = s[k];
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            j = groupEnd(s, k);
            afterSeparator = false;
        } else if (c == QLatin1Char('.') || s.mid(k, 2) == QLatin1String("->") || s.mid(k, 2) == QLatin1String("::")) {
            j = k + (c == QLatin1Char('.') ? 1 : 2);
            afterSeparator = true;
        } else if (isWord(c) && afterSeparator) {
            j = k;
            while (j < s.size() && isWord(s[j]))
                ++j;
            afterSeparator = false;
        } else if ((c == QLatin1Char('<') || c == QLatin1Char('{')) && any && k == j && !afterSeparator) {
            j = groupEnd(s, k);
        } else {
            break;
        }
        any = true;
    }
    return s.mid(start, j - start);
}

// What is wrong with an awaited operand: "conditional", "lambda", "braced",
// or nothing.
QString faultOf(const QString &operand)
{
    if (operand.startsWith(QLatin1Char('(')) && groupEnd(operand, 0) == operand.size()) {
        int depth = 0;
        for (qsizetype k = 1; k + 1 < operand.size(); ++k) {
            const QChar c = operand[k];
            if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
                --depth;
            else if (c == QLatin1Char('?') && depth == 0)
                return QStringLiteral("conditional");
        }
    }
    for (qsizetype k = 0; k < operand.size(); ++k) {
        if (operand[k] != QLatin1Char('['))
            continue;
        qsizetype before = k - 1;
        while (before >= 0 && operand[before].isSpace())
            --before;
        if (before >= 0 && operand[before] != QLatin1Char('(') && operand[before] != QLatin1Char(',')
            && operand[before] != QLatin1Char('=') && operand[before] != QLatin1Char('{'))
            continue; // a subscript
        const qsizetype after = skipSpace(operand, groupEnd(operand, k));
        if (after < operand.size()
            && (operand[after] == QLatin1Char('(') || operand[after] == QLatin1Char('{')
                || operand.mid(after, 7) == QLatin1String("mutable") || operand.mid(after, 2) == QLatin1String("->")))
            return QStringLiteral("lambda");
    }
    int depth = 0;
    for (qsizetype k = 0; k < operand.size(); ++k) {
        const QChar c = operand[k];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char('{') && depth > 0)
            return QStringLiteral("braced"); // an argument built in braces (lambdas were caught above)
    }
    return {};
}

// Whether the co_await at `at` is a branch of a conditional (`c ? co_await
// f() : y` or `c ? x : co_await f()`), not a case label or a range-for.
bool inConditionalBranch(const QString &s, qsizetype at)
{
    qsizetype k = at - 1;
    while (k >= 0 && s[k].isSpace())
        --k;
    if (k < 0)
        return false;
    if (s[k] == QLatin1Char('?'))
        return true;
    if (s[k] != QLatin1Char(':') || (k > 0 && s[k - 1] == QLatin1Char(':')))
        return false;
    int depth = 0;
    for (qsizetype j = k - 1; j >= 0; --j) {
        const QChar c = s[j];
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
            ++depth;
        else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            if (--depth < 0)
                return false;
        } else if (depth == 0 && c == QLatin1Char(';'))
            return false;
        else if (depth == 0 && c == QLatin1Char('?'))
            return true;
    }
    return false;
}

// "line: fault: operand" for each wrong form in a source text.
QStringList findings(const QString &source)
{
    const QString s = blanked(source);
    QStringList out;
    static const QString keyword = QStringLiteral("co_await");
    for (qsizetype at = s.indexOf(keyword); at >= 0; at = s.indexOf(keyword, at + keyword.size())) {
        if ((at > 0 && isWord(s[at - 1])) || (at + keyword.size() < s.size() && isWord(s[at + keyword.size()])))
            continue;
        const QString operand = operandAt(s, at + keyword.size());
        const QString fault = inConditionalBranch(s, at) ? QStringLiteral("branch") : faultOf(operand);
        if (!fault.isEmpty())
            out << QStringLiteral("%1: %2: co_await %3")
                       .arg(s.left(at).count(QLatin1Char('\n')) + 1)
                       .arg(fault, operand.simplified().left(100));
    }
    return out;
}

class TstAwaitForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recognisesTheForms_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("fault");
        const auto row = [](const char *name, const char *code, const char *fault) {
            QTest::newRow(name) << QString::fromUtf8(code) << QString::fromUtf8(fault);
        };
        row("awaited conditional", "const bool done = co_await (nickname ? s->a(t) : s->b(t));", "conditional");
        row("co_return of a conditional", "co_return co_await (x\n ? one()\n : two());", "conditional");
        row("lambda to a worker", "auto v = co_await QtConcurrent::run([path] { return read(path); });", "lambda");
        row("coroutine lambda argument",
            "co_await Dialog::show(this, [self](QString n) -> QCoro::Task<bool> { co_return true; });", "lambda");
        row("mutable lambda", "co_await run(a, [v]() mutable { return v; });", "lambda");
        row("named task", "auto task = f(c ? a : b); co_await task;", "");
        row("plain call", "std::optional<DappInfo> d = co_await api->getDetail(id);", "");
        row("template call", "co_await qCoro<QTimer>(timer).waitForTimeout();", "");
        row("await in the true branch", "const int n = ok ? co_await a() : 0;", "branch");
        row("await in the false branch", "fee = native ? x\n : co_await s->fee(from, to);", "branch");
        row("awaits in both branches", "r = v ? co_await s->write(k, *v) : co_await s->remove(k);", "branch");
        row("conditional inside an argument", "co_await f(c ? x : y, z);", "");
        row("range-for over an await", "for (const auto &r : co_await rows()) {}", "");
        row("case label", "switch (k) { case 1: co_await f(); break; }", "");
        row("conditional of an earlier statement", "x = c ? a : b; co_await f();", "");
        row("await then conditional", "if (co_await ready() ? x : y) {}", "");
        row("conditional in an argument", "co_await f(c ? x : y);", "");
        row("subscript call", "co_await steps[i](x);", "");
        row("in a comment", "co_await x->load(); // co_await (a ? b : c)", "");
        row("in a string", "co_await say(QStringLiteral(\"(a ? b : c) [p] {\"));", "");
        row("member chain", "co_await m_session->controller().discard();", "");
        row("braced argument", "co_await m_friends->setRelation(uid, {mine, theirs});", "braced");
        row("empty braced argument", "co_await invoke(QStringLiteral(\"x\"), {}, timeout);", "braced");
        row("typed braced argument", "co_await qCoro(&gate, &Gate::opened, std::chrono::milliseconds{-1});", "braced");
        row("named braced argument", "const Relation r{mine, theirs}; co_await setRelation(uid, r);", "");
        row("braced result", "co_return Reply{co_await f(x), 1};", "");
    }

    void recognisesTheForms()
    {
        QFETCH(QString, code);
        QFETCH(QString, fault);
        const QStringList found = findings(code);
        if (fault.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        } else {
            QVERIFY(!found.isEmpty());
            for (const QString &f : found)
                QVERIFY2(f.contains(QStringLiteral(": %1: ").arg(fault)), qPrintable(f));
        }
    }

    void theTreeHasNone()
    {
        const QString root = qEnvironmentVariable("QV_SOURCE_ROOT");
        QVERIFY2(!root.isEmpty(), "QV_SOURCE_ROOT is not set");
        QStringList all;
        int files = 0;
        for (const char *folder : {"app", "host", "platform", "tools", "tests", "bench", "fuzz"}) {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String("/tst_await_forms.cpp")))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++files;
                for (const QString &f : findings(QString::fromUtf8(file.readAll())))
                    all << path.mid(root.size() + 1) + QLatin1Char(':') + f;
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    }
};

QV_TEST_GUILESS_MAIN(TstAwaitForms)

} // namespace await_forms_test

#include "tst_await_forms.moc"
