// SPDX-License-Identifier: GPL-3.0-or-later
#include "form_fixture.h"

#include "filelist/file_list_model.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <QUrl>

namespace {
// Makes any missing parent folders, then writes one byte so the file exists and is not empty. A
// failed open is recorded as a test failure, but QVERIFY only returns from this helper, so the
// calling test goes on.
void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}
} // namespace

// Tests the main window's file list through its real view and click handlers. The fixture answers
// every dialog from queued answers and records each dialog shown, with its text, caption and extra
// value, for the checks.
class FileListWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deleteAndDoubleClickRemoveTheSelectedItem_data();
    void deleteAndDoubleClickRemoveTheSelectedItem();
    void nothingIsRemovedWhileBusy();
    void carryingAnItemSwapsTexts();
    void equalTextsNeverSwap();
    void addFilesDialog_data();
    void addFilesDialog();
    void tooManyFilesShowsItsOwnMessage();
    void addFolderByExtension();
    void addFolderCancelled();
    void typedExtensionAndFolderWithoutMatches_data();
    void typedExtensionAndFolderWithoutMatches();
    void dropOfFoldersAndAFileKeepsDropOrder();
    void textDragIsRefused();
    void loadingSamplesTwiceAddsNothingTheSecondTime();

private:
    QTreeView *list(FormFixture &f) { return f.control<QTreeView>("ListView1"); }
    // Both helpers take 1-based item numbers, as the model's text() does, and subtract one to
    // reach the view's row.
    void select(FormFixture &f, int index) { list(f)->setCurrentIndex(f.form->fileList().index(index - 1)); }
    QPoint centreOf(FormFixture &f, int index)
    {
        return list(f)->visualRect(f.form->fileList().index(index - 1)).center();
    }
};

void FileListWindowTest::deleteAndDoubleClickRemoveTheSelectedItem_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Delete key") << "delete";
    QTest::newRow("double-click") << "double";
}

// Runs once with the Delete key and once with a double-click, as chosen by the "how" column.
void FileListWindowTest::deleteAndDoubleClickRemoveTheSelectedItem()
{
    QFETCH(QString, how);
    FormFixture f;
    f.load();
    f.form->show();
    auto remove = [&] {
        if (how == "delete")
            QTest::keyClick(list(f), Qt::Key_Delete);
        else
            f.form->ListView1_DblClick();
    };
    // With an empty list there is nothing to select, so this only shows that removing does not
    // fail and adds no dialog.
    remove(); // empty list: nothing happens
    f.form->fileList().append(QStringList{"A", "B", "C"});
    if (how == "double") {
        // The first click of a double-click selects the item that the second removes.
        QWidget *viewport = list(f)->viewport();
        const QPoint at = centreOf(f, 2);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        // The double-click is sent directly as a MouseButtonDblClick event after a real click, so
        // the selection made by the first click is in place when the second arrives.
        QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           {});
        QCoreApplication::sendEvent(viewport, &second);
    } else {
        select(f, 2);
        remove();
    }
    QCOMPARE(f.form->fileList().texts(), QStringList({"A", "C"}));
    // Backspace is not a removal key: with "A", "C" left, the count stays 2.
    QTest::keyClick(list(f), Qt::Key_Backspace);
    QCOMPARE(f.form->fileList().count(), 2);
    list(f)->selectionModel()->clear();
    remove(); // nothing selected: nothing removed
    QCOMPARE(f.form->fileList().count(), 2);
}

// While the pointer is Busy, key code 46, the double-click and the clear button (PushButton7) all
// leave the three items. Once the pointer is Default again, the same clear button empties the
// list.
void FileListWindowTest::nothingIsRemovedWhileBusy()
{
    FormFixture f;
    f.load();
    f.form->fileList().append(QStringList{"A", "B", "C"});
    select(f, 1);
    f.form->setMousePointer(MousePointer::Busy);
    f.form->ListView1_KeyDown(46);
    f.form->ListView1_DblClick();
    f.form->PushButton7_Click();
    QCOMPARE(f.form->fileList().count(), 3);
    f.form->setMousePointer(MousePointer::Default);
    f.form->PushButton7_Click();
    QCOMPARE(f.form->fileList().count(), 0);
}

void FileListWindowTest::carryingAnItemSwapsTexts()
{
    FormFixture f;
    f.load();
    f.form->show();
    f.form->fileList().append(QStringList{"A", "B", "C", "D"});
    QWidget *viewport = list(f)->viewport();
    // Carrying swaps texts instead of moving rows. Item 1 carried over item 4 turns A B C D into D
    // B C A, and the selection follows the carried text to row 3.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(f, 1));
    QTest::mouseMove(viewport, centreOf(f, 4));
    QCOMPARE(f.form->fileList().texts(), QStringList({"D", "B", "C", "A"}));
    QCOMPARE(list(f)->selectionModel()->selectedRows().value(0).row(), 3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(f, 4));

    // A new press below the rows carries the item clicked last.
    const QPoint below(5, list(f)->visualRect(f.form->fileList().index(3)).bottom() + 20);
    // The press lands below every row, yet the item clicked last (A, now at item 4) is carried.
    // Over item 2 it swaps with B: D B C A becomes D A C B.
    QTest::mousePress(viewport, Qt::LeftButton, {}, below);
    QTest::mouseMove(viewport, centreOf(f, 2));
    QCOMPARE(f.form->fileList().texts(), QStringList({"D", "A", "C", "B"}));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(f, 2));
    // Without a pressed button nothing is carried.
    QTest::mouseMove(viewport, centreOf(f, 3));
    QCOMPARE(f.form->fileList().texts(), QStringList({"D", "A", "C", "B"}));
}

void FileListWindowTest::equalTextsNeverSwap()
{
    FormFixture f;
    f.load();
    f.form->show();
    // Carrying the first "A" over the second "A" changes nothing, and the selection stays on row
    // 0.
    f.form->fileList().append(QStringList{"A", "A", "B"});
    QWidget *viewport = list(f)->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(f, 1));
    QTest::mouseMove(viewport, centreOf(f, 2));
    QCOMPARE(f.form->fileList().texts(), QStringList({"A", "A", "B"}));
    QCOMPARE(list(f)->selectionModel()->selectedRows().value(0).row(), 0);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(f, 2));
}

void FileListWindowTest::addFilesDialog_data()
{
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("cancel") << QStringList() << QStringList();
    // A single pick is listed exactly as the dialog gave it, doubled separator included. Only
    // several picks at the root are normalised. "two files" also shows that duplicates are
    // allowed: /m/a.mp3 ends up listed twice.
    QTest::newRow("one file, as it came") << QStringList{"/m//a.mp3"} << QStringList{"/m//a.mp3"};
    QTest::newRow("two files") << QStringList{"/m/a.mp3", "/m/b b.mp3"} << QStringList{"/m/a.mp3", "/m/b b.mp3"};
    QTest::newRow("root, normalised") << QStringList{"//a.mp3", "//b.mp3"} << QStringList{"/a.mp3", "/b.mp3"};
}

void FileListWindowTest::addFilesDialog()
{
    QFETCH(QStringList, picked);
    QFETCH(QStringList, listed);
    FormFixture f;
    f.load();
    f.form->fileList().append(QString("/m/a.mp3"));
    f.dialogs.openAnswers.push_back(picked);
    f.form->PushButton1_Click();
    QCOMPARE(f.form->fileList().texts(), QStringList{"/m/a.mp3"} + listed);
    // Exactly one dialog is shown, so a cancel brings no message box. The filter is passed as the
    // dialog's extra value.
    QCOMPARE(f.dialogs.shown[0].text, QString("Add File(s) - Hold Ctrl or Shift to select multiple files"));
    QCOMPARE(f.dialogs.shown[0].extra, QString("MP3 Files (*.mp3)|*.mp3|"));
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void FileListWindowTest::tooManyFilesShowsItsOwnMessage()
{
    FormFixture f;
    f.load();
    // When the open dialog reports failure code 20476, the window shows its own advice instead of
    // an error text and adds nothing.
    f.dialogs.openFailure = 20476;
    f.form->PushButton1_Click();
    QCOMPARE(f.dialogs.messageTexts(),
             QStringList{"You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."});
    QCOMPARE(f.dialogs.shown.last().caption, QString("Tallowmere"));
    QCOMPARE(f.form->fileList().count(), 0);
}

void FileListWindowTest::addFolderByExtension()
{
    FormFixture f;
    const QString tree = f.root.filePath("M");
    for (const char *name :
         {"a.mp3", "~x.mp3", "x~.mp3", ".dot.mp3", "C.MP3", "notes.txt", "Sub/b.mp3", "Sub/Deeper/c.mp3"})
        Touch(tree + "/" + name);
    f.load();
    f.dialogs.inputAnswers.push_back("mp3");
    f.dialogs.folderAnswers.push_back(tree);
    f.form->PushButton3_Click();

    QCOMPARE(
        f.dialogs.shown[0].text,
        QString(
            "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)"));
    QCOMPARE(f.dialogs.shown[0].caption, QString("Tallowmere"));
    QCOMPARE(f.dialogs.shown[0].extra, QString("mp3"));
    // Names starting with "~" and dot-files are left out, but "x~.mp3" is kept. Case is ignored in
    // the extension (C.MP3 is kept) and in the order (a, C, x~). The top folder's files come
    // before those in Sub, and Sub's before Deeper's.
    QStringList expected{tree + "/a.mp3", tree + "/C.MP3", tree + "/x~.mp3", tree + "/Sub/b.mp3",
                         tree + "/Sub/Deeper/c.mp3"};
    QCOMPARE(f.form->fileList().texts(), expected);
    QCOMPARE(f.stored("LastFolder"), tree);
    QCOMPARE(f.form->mousePointer(), MousePointer::Default);

    // The next click offers the last extension and starts in the last folder.
    f.dialogs.inputAnswers.push_back("*");
    f.form->PushButton3_Click();
    QCOMPARE(f.dialogs.shown[2].extra, QString("mp3"));
    QCOMPARE(f.dialogs.shown[3].extra, tree);
    QCOMPARE(f.stored("Extension"), QString("*"));
}

void FileListWindowTest::addFolderCancelled()
{
    FormFixture f;
    f.load();
    // With no input answer queued, the input box is cancelled. No folder dialog follows, and the
    // fixture reports the key as "<absent>".
    f.form->PushButton3_Click(); // input box cancelled
    QCOMPARE(f.dialogs.count("folder"), 0);
    QCOMPARE(f.stored("Extension"), QString("<absent>"));
    f.dialogs.inputAnswers.push_back("wav");
    f.form->PushButton3_Click(); // folder dialog cancelled
    QCOMPARE(f.stored("Extension"), QString("wav"));
    QCOMPARE(f.stored("LastFolder"), QString("<absent>"));
    QCOMPARE(f.form->fileList().count(), 0);
}

void FileListWindowTest::typedExtensionAndFolderWithoutMatches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder"); // under the fixture's root
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("listed"); // names in the folder
    QTest::addColumn<QString>("message"); // %1: the folder

    // The typed text is trimmed of spaces, a leading "." and a leading "*." before it is stored,
    // as in " .MP3 " becoming "MP3". Case is kept in what is stored. "Empty" holds only a "~"
    // file, which is left out, so even "*" finds nothing there.
    const QStringList mp3{"a.mp3", "C.MP3"};
    QTest::newRow("leading dot") << ".mp3"
                                 << "M"
                                 << "mp3" << mp3 << "";
    QTest::newRow("wildcard and dot") << "*.mp3"
                                      << "M"
                                      << "mp3" << mp3 << "";
    QTest::newRow("spaces, dot, capitals") << " .MP3 "
                                           << "M"
                                           << "MP3" << mp3 << "";
    QTest::newRow("no file with it") << "wav"
                                     << "M"
                                     << "wav" << QStringList()
                                     << "No .wav files were found in %1 or the folders in it.";
    QTest::newRow("no file at all") << "*"
                                    << "Empty"
                                    << "*" << QStringList() << "No files were found in %1 or the folders in it.";
}

void FileListWindowTest::typedExtensionAndFolderWithoutMatches()
{
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, stored);
    QFETCH(QStringList, listed);
    QFETCH(QString, message);
    FormFixture f;
    for (const char *name : {"M/a.mp3", "M/C.MP3", "M/notes.txt", "Empty/~skipped.mp3"})
        Touch(f.root.filePath(name));
    const QString tree = f.root.filePath(folder);
    f.load();
    f.dialogs.inputAnswers.push_back(typed);
    f.dialogs.folderAnswers.push_back(tree);
    f.form->PushButton3_Click();

    QStringList expected;
    for (const QString &name : listed)
        expected << tree + "/" + name;
    QCOMPARE(f.form->fileList().texts(), expected);
    QCOMPARE(f.stored("Extension"), stored);
    // A message is shown only when nothing matched; it names the chosen folder through %1.
    QCOMPARE(f.dialogs.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message.arg(tree)});
    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.form->mousePointer(), MousePointer::Default);
}

// Each dropped folder is walked in drop order, its own files before its subfolders. The "~" file
// inside A is skipped, while .wav and .txt files are listed, since a drop takes every extension.
void FileListWindowTest::dropOfFoldersAndAFileKeepsDropOrder()
{
    FormFixture f;
    const QString a = f.root.filePath("A"), b = f.root.filePath("B");
    Touch(a + "/1.mp3");
    Touch(a + "/In/2.wav");
    Touch(a + "/~skip.mp3");
    Touch(b + "/3.txt");
    // This file is never created; the drop still lists its path unchanged.
    const QString single = f.root.filePath("~single.mp3");
    f.load();
    f.form->show();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(single)});
    QWidget *viewport = list(f)->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    // The view accepts a drag carrying URLs at enter time.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);

    // A dropped file is taken as it is, even a name with "~" that does not exist.
    QCOMPARE(f.form->fileList().texts(), QStringList({a + "/1.mp3", a + "/In/2.wav", b + "/3.txt", single}));
}

void FileListWindowTest::textDragIsRefused()
{
    FormFixture f;
    f.load();
    f.form->show();
    QMimeData data;
    data.setText("/etc/passwd");
    QWidget *viewport = list(f)->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    // Plain text is refused when it enters. The drop is then sent anyway and still adds nothing.
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
    QCOMPARE(f.form->fileList().count(), 0);
}

void FileListWindowTest::loadingSamplesTwiceAddsNothingTheSecondTime()
{
    FormFixture f;
    Touch(f.appFolder() + "/Samples/x.mp3");
    Touch(f.appFolder() + "/Samples/y.mp3");
    QStringList opened;
    f.services.openFolder = [&](const QString &folder) { opened << folder; };
    f.load();
    // Loading the window already stores a "Snapshot" value.
    QVERIFY(!f.stored("Snapshot").isEmpty());

    // Each click asks one question, and the answers are used in order. The first click is answered
    // true: it lists both samples and opens the Samples folder, the path ending in a separator.
    // The second click, answered false, neither adds items nor opens the folder again.
    f.dialogs.questionAnswers = {true, false};
    f.form->PushButton8_Click();
    const QStringList samples{f.appFolder() + "/Samples/x.mp3", f.appFolder() + "/Samples/y.mp3"};
    QCOMPARE(f.form->fileList().texts(), samples);
    QCOMPARE(opened, QStringList{f.appFolder() + "/Samples/"});
    f.form->PushButton8_Click();
    QCOMPARE(f.form->fileList().texts(), samples);
    QCOMPARE(f.dialogs.count("question"), 2);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(f.dialogs.shown.last().caption, QString("Tallowmere"));
}

QTEST_MAIN(FileListWindowTest)
#include "file_list_window_test.moc"
