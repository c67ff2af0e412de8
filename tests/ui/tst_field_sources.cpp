// Text fields and file dialogs come from the kit: this check reads the
// sources of app/ and fails on a Qt editor (QLineEdit, QTextEdit,
// QPlainTextEdit) made or subclassed outside app/ui, and on a file dialog
// opened there. Using a kit field through its Qt base (a signal, a cast) is
// fine. The few places that keep their own editor are listed with their
// reason.

#include "testutil/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QTest>

namespace tst_field_sources {

namespace {

// The source with comments and string literals blanked (raw strings are not
// used around these names).
QString codeOnly(const QString &src)
{
    static const QRegularExpression parts(
        QStringLiteral("//[^\\n]*|/\\*.*?\\*/|\"(?:\\\\.|[^\"\\\\\\n])*\"|'(?:\\\\.|[^'\\\\\\n])*'"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out = src;
    for (auto it = parts.globalMatch(src); it.hasNext();) {
        const auto m = it.next();
        for (qsizetype k = m.capturedStart(); k < m.capturedEnd(); ++k)
            if (out[k] != u'\n')
                out[k] = u' ';
    }
    return out;
}

// Lines (1-based) that make or subclass a Qt editor.
QList<int> editorLines(const QString &src)
{
    static const QRegularExpression made(QStringLiteral(
        "\\bnew\\s+(QLineEdit|QTextEdit|QPlainTextEdit)\\b"
        "|\\b(public|protected|private)\\s+(QLineEdit|QTextEdit|QPlainTextEdit)\\b"
        "|make_unique\\s*<\\s*(QLineEdit|QTextEdit|QPlainTextEdit)\\s*>"
        "|(^\\s*|[;{}(,]\\s*)(QLineEdit|QTextEdit|QPlainTextEdit)\\s+\\w+\\s*[({;=]"
        "|\\bnew\\s+QFileDialog\\b|\\bQFileDialog::get\\w+|(^\\s*|[;{}(,]\\s*)QFileDialog\\s+\\w+\\s*[({;=]"),
        QRegularExpression::MultilineOption);
    const QString code = codeOnly(src);
    QList<int> lines;
    for (auto it = made.globalMatch(code); it.hasNext();) {
        // The line where the match ends: the editor's name, not the statement before it.
        const int line = int(code.left(it.next().capturedEnd() - 1).count(u'\n')) + 1;
        if (lines.isEmpty() || lines.last() != line)
            lines << line;
    }
    return lines;
}

} // namespace

class TestFieldSources : public QObject
{
    Q_OBJECT
private slots:
    void editorLines_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("made") << QStringLiteral("auto *a = new QLineEdit(this);\nauto *b = new QPlainTextEdit;")
                              << QList<int>{1, 2};
        QTest::newRow("subclass") << QStringLiteral("class A\n    : public QTextEdit\n{};") << QList<int>{2};
        QTest::newRow("object") << QStringLiteral("void f() {\n  QLineEdit edit;\n  QTextEdit note(this);\n}")
                                << QList<int>{2, 3};
        QTest::newRow("unique") << QStringLiteral("auto e = std::make_unique<QLineEdit>();") << QList<int>{1};
        QTest::newRow("file dialogs")
            << QStringLiteral("auto *d = new QFileDialog(this);\nconst QString f = QFileDialog::getOpenFileName();\n"
                              "QFileDialog dialog(this);\nQFileDialog *seen = qobject_cast<QFileDialog *>(w);")
            << QList<int>{1, 2, 3};
        QTest::newRow("used through its base")
            << QStringLiteral("connect(f, &QLineEdit::returnPressed, this, g);\nQLineEdit *e = field;\n"
                              "if (auto *x = qobject_cast<QPlainTextEdit *>(w)) {}\n#include <QLineEdit>\n"
                              "f(QLineEdit::Password);")
            << QList<int>{};
        QTest::newRow("comments and texts")
            << QStringLiteral("// new QLineEdit\n/* new QTextEdit */ s = \"new QLineEdit\";") << QList<int>{};
    }
    void editorLines()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, lines);
        QCOMPARE(tst_field_sources::editorLines(source), lines);
    }

    void appMakesNoEditorOutsideTheKit()
    {
        const QString root = qEnvironmentVariable("QV_SOURCE_ROOT");
        QVERIFY2(!root.isEmpty(), "QV_SOURCE_ROOT names the source tree (set by ctest)");
        // Files that keep their own editor, and why.
        const QHash<QString, QString> kept{
            {QStringLiteral("app/chat/chat_page/composer_widgets.h"),
             QStringLiteral("the chat composer's editor: keys to the composer first, input-method words, pastes "
                            "of images and files, and a height that grows with its lines inside the composer's "
                            "painted box")},
            {QStringLiteral("app/wallet/pages/wallets/export_prikey_pages.cpp"),
             QStringLiteral("not a field: the shown private key, read-only, centred and wrapped anywhere (a label "
                            "wraps only between words)")},
        };
        QStringList found;
        QSet<QString> seen;
        int files = 0;
        QDirIterator it(root + QStringLiteral("/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (relative.startsWith(QLatin1String("app/ui/")))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            const QList<int> lines = tst_field_sources::editorLines(QString::fromUtf8(file.readAll()));
            if (lines.isEmpty())
                continue;
            seen.insert(relative);
            if (kept.contains(relative))
                continue;
            for (int line : lines)
                found << QStringLiteral("%1:%2").arg(relative).arg(line);
        }
        QVERIFY(files > 100);
        for (const QString &place : std::as_const(found))
            qWarning().noquote() << "A Qt editor or file dialog made outside the kit (use AppTextField, AppTextArea, AppSearchField "
                                    "or AppFileDialog):"
                                 << place;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 editors or file dialogs made outside the kit, listed above").arg(found.size())));
        // The list stays true: a file that no longer makes an editor leaves it.
        for (auto k = kept.cbegin(); k != kept.cend(); ++k)
            QVERIFY2(seen.contains(k.key()), qPrintable(k.key() + QStringLiteral(" makes no editor any more: take it off the list")));
    }
};

QV_TEST_GUILESS_MAIN(TestFieldSources)

} // namespace tst_field_sources

#include "tst_field_sources.moc"
