// The kit's file dialog: where no desktop dialog runs, the widget dialog
// opens wide enough for its size, type and date columns to show whole; the
// page hears once when it closes.
#include "app/ui/app_file_dialog.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace tst_ui_kit_file_dialog {

// Both tests open the dialog through AppFileDialog::open, work on the QFileDialog it returns, and
// close it with reject(). The callback writes into locals captured by reference, so the number of
// calls and the paths handed over can be compared afterwards.
class TestUiKitFileDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }

    void widgetDialogShowsItsColumnsWhole()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Holiday pictures")));
        // These three files and the folder above make the four rows that the row count waits for.
        for (const char *name : {"notes.longextensionname", "a.png", "report.txt"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3000, 'x'));
        }
        QWidget page;
        page.resize(400, 300);
        page.show();

        // The filler entry tells a callback that never ran from one that ran with an empty list:
        // isEmpty() below holds only after an assignment.
        QStringList chosen{QStringLiteral("not called")};
        int calls = 0;
        QFileDialog *dialog = AppFileDialog::open(&page, {.mode = AppFileDialog::Mode::OpenFiles, .folder = dir.path()},
                                                  [&](QStringList paths) {
                                                      chosen = paths;
                                                      ++calls;
                                                  });
        QVERIFY(dialog->isVisible());
        auto *treeView = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(treeView);
        // QTreeView makes sizeHintForColumn() protected, while QAbstractItemView has it public, so
        // the calls below go through a base class pointer.
        QAbstractItemView *tree = treeView;
        // The file system model reads the folder in the background, so the rows arrive only while
        // events are processed.
        QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 4);
        QHeaderView *header = treeView->header();
        // Columns 1 to 3 must fit both their widest cell and their own header text. Column 0 holds
        // the names and is checked after the loop.
        for (int column = 1; column < 4; ++column) {
            QTRY_VERIFY2(header->sectionSize(column) >= tree->sizeHintForColumn(column),
                         qPrintable(QStringLiteral("column %1 is cut").arg(column)));
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(QStringLiteral("header %1 is cut").arg(column)));
        }
        QVERIFY(header->sectionSize(0) >= tree->sizeHintForColumn(0));
        // length() is the sum of all sections; staying within the viewport means that no column is
        // reached by sideways scrolling.
        QVERIFY(header->length() <= tree->viewport()->width());

        // The count is compared right after this call without waiting, so the callback has to run
        // inside reject().
        static_cast<QDialog *>(dialog)->reject();
        QCOMPARE(calls, 1);
        QVERIFY(chosen.isEmpty());
    }

    void cancelGivesNothing()
    {
        QTemporaryDir dir;
        QWidget page;
        int calls = 0;
        QStringList chosen{QStringLiteral("not called")};
        QFileDialog *dialog = AppFileDialog::open(&page,
                                                  {.mode = AppFileDialog::Mode::Save,
                                                   .folder = dir.path(),
                                                   .suggestedName = QStringLiteral("qr"),
                                                   .defaultSuffix = QStringLiteral("png")},
                                                  [&](QStringList paths) {
                                                      chosen = paths;
                                                      ++calls;
                                                  });
        // Mode::Save has to reach the widget dialog as its accept mode; the suggested name and
        // suffix are passed but not compared here.
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->reject();
        QCOMPARE(calls, 1);
        QVERIFY(chosen.isEmpty());
    }
};

QV_TEST_MAIN(TestUiKitFileDialog)

} // namespace tst_ui_kit_file_dialog

#include "tst_ui_kit_file_dialog.moc"
