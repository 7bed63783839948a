// SPDX-License-Identifier: GPL-3.0-or-later
// The file list with 100,000 items in the shown window: appending one by one,
// removing, carrying, a folder add of a nested tree and clearing all still work.
#include "form_fixture.h"

#include "filelist/file_list_model.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

namespace {
constexpr int Items = 100000;

QString ItemText(int i)
{
    return QStringLiteral("/music/Artist %1/track %2.mp3").arg(i / 100, 4, 10, QLatin1Char('0')).arg(i % 100);
}

bool Touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

/**
 * A tree of 81 folders on four levels, forty listed files in each, plus files that
 * the add leaves out. Returns the paths the add lists, level by level, each
 * folder's files in name order.
 */
QStringList MakeTree(const QString &root)
{
    const int childrenPerLevel[] = {5, 5, 2};
    QStringList level{root};
    QStringList listed;
    for (int depth = 0; !level.isEmpty(); ++depth) {
        QStringList next;
        for (const QString &folder : std::as_const(level)) {
            if (!QDir().mkpath(folder))
                return {};
            for (int i = 0; i < 40; ++i) {
                const QString path = QStringLiteral("%1/song %2.mp3").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
                if (!Touch(path))
                    return {};
                listed << path;
            }
            // A "~" name and a hidden dot-file (attribute value 34) are left out.
            if (!Touch(folder + "/~song.mp3") || !Touch(folder + "/.song.mp3"))
                return {};
            if (depth < 3) {
                for (int c = 0; c < childrenPerLevel[depth]; ++c)
                    next << QStringLiteral("%1/Level%2 %3").arg(folder).arg(depth + 1).arg(c);
            }
        }
        level = next;
    }
    return listed;
}
} // namespace

class FileListScaleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hundredThousandItemsStayUsable();
    void folderAddAfterAHundredThousandItems();

private:
    QTreeView *list(FormFixture &f) { return f.control<QTreeView>("ListView1"); }
    QPoint centreOf(FormFixture &f, int index)
    {
        return list(f)->visualRect(f.form->fileList().index(index - 1)).center();
    }
    void showWithFullList(FormFixture &f)
    {
        f.load();
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        FileListModel &model = f.form->fileList();
        for (int i = 0; i < Items; ++i)
            model.append(ItemText(i));
        QCoreApplication::processEvents();
        QCOMPARE(model.count(), Items);
        QCOMPARE(list(f)->model()->rowCount(), Items);
    }
};

void FileListScaleTest::hundredThousandItemsStayUsable()
{
    FormFixture f;
    showWithFullList(f);
    FileListModel &model = f.form->fileList();
    QTreeView *view = list(f);
    QCOMPARE(model.text(Items), ItemText(Items - 1));

    // The view laid out every row: its bottom shows the last items.
    view->scrollToBottom();
    QCoreApplication::processEvents();
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    QVERIFY(view->indexAt(centreOf(f, Items)).isValid());
    QCOMPARE(view->indexAt(centreOf(f, Items)).row(), Items - 1);

    // Delete near the top: the rows below move up by one.
    view->setCurrentIndex(model.index(1));
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(model.count(), Items - 1);
    QCOMPARE(model.text(1), ItemText(0));
    QCOMPARE(model.text(2), ItemText(2));
    QCOMPARE(model.text(Items - 1), ItemText(Items - 1));

    // Carry an item near the bottom over another row: the two texts swap.
    const int from = Items - 10, to = Items - 7; // 1-based, both in view at the bottom
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const QString carried = model.text(from), reached = model.text(to);
    QWidget *viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(f, from));
    QTest::mouseMove(viewport, centreOf(f, to));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(f, to));
    QCOMPARE(model.text(from), reached);
    QCOMPARE(model.text(to), carried);
    QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), to - 1);
    QCOMPARE(model.count(), Items - 1);

    QTest::mouseClick(f.control<QPushButton>("PushButton7"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(model.count(), 0);
    QCOMPARE(view->model()->rowCount(), 0);
    QCOMPARE(f.dialogs.count("error"), 0);
}

void FileListScaleTest::folderAddAfterAHundredThousandItems()
{
    FormFixture f;
    const QString tree = f.root.filePath("Tree");
    const QStringList expected = MakeTree(tree);
    QCOMPARE(expected.size(), 3240);
    // A read-only dot-file has the value 35, not 34, and is listed.
    const QString readOnlyHidden = tree + "/.kept.mp3";
    QVERIFY(Touch(readOnlyHidden));
    QVERIFY(QFile::setPermissions(readOnlyHidden, QFile::ReadOwner));
    showWithFullList(f);

    f.dialogs.inputAnswers.push_back("*");
    // A doubled separator in the picked folder is normalised away in every item.
    f.dialogs.folderAnswers.push_back(f.root.path() + "//Tree");
    f.form->PushButton3_Click();
    QCoreApplication::processEvents();

    FileListModel &model = f.form->fileList();
    QStringList added = model.texts().mid(Items);
    QCOMPARE(added.size(), expected.size() + 1);
    // The dot-file sorts before the other names of the top folder.
    QCOMPARE(added.takeFirst(), readOnlyHidden);
    QCOMPARE(added, expected);
    QCOMPARE(model.text(Items), ItemText(Items - 1));
    QCOMPARE(f.form->mousePointer(), MousePointer::Default);
    QCOMPARE(f.dialogs.count("error"), 0);

    f.form->PushButton7_Click();
    QCOMPARE(model.count(), 0);
}

QTEST_MAIN(FileListScaleTest)
#include "file_list_scale_test.moc"
