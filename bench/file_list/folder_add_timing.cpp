// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_add_timing.h"

#include "filelist/file_list_model.h"
#include "window/form_fixture.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {
// Counts the paint events that reach the object it is installed on as an event filter; the bench
// reads the total after the add.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes every event on, so counting does not stop the viewport from
        // painting.
        return false;
    }
};

QTreeView *ListView(FormFixture &f)
{
    return f.control<QTreeView>("ListView1");
}

void ShowWindow(FormFixture &f)
{
    f.load();
    f.form->show();
    if (!QTest::qWaitForWindowExposed(f.form.get()))
        qFatal("the window did not show");
}

// The folder button way queues its dialog answers and then clicks; the drop way sends a synthetic
// drag enter and drop to the list's viewport.
void Add(AddWay way, FormFixture &f, const QString &folder)
{
    if (way == AddWay::FolderButton) {
        // Both answers are queued before the click so the scripted dialogs already hold them when
        // the button asks.
        f.dialogs.inputAnswers.push_back(QStringLiteral("*"));
        f.dialogs.folderAnswers.push_back(folder);
        f.form->PushButton3_Click();
        return;
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QWidget *viewport = ListView(f)->viewport();
    // Any point inside the viewport would do; the centre is always inside it.
    const QPoint at = viewport->rect().center();
    // A real drag enters before it drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
}

// Stops the whole run with qFatal on a wrong file count or on any error box, so a broken add never
// produces a time.
void Check(FormFixture &f, int expectedFiles)
{
    if (f.form->fileList().count() != expectedFiles)
        qFatal("listed %d files, expected %d", f.form->fileList().count(), expectedFiles);
    if (f.dialogs.count(QStringLiteral("error")) != 0)
        qFatal("the add showed error boxes");
}
} // namespace

Cost MeasureAdd(AddWay way, const QString &folder, int expectedFiles)
{
    FormFixture f;
    ShowWindow(f);
    const Cost cost = Measure([&] {
        Add(way, f, folder);
        // Flushing the queued events inside the measured work puts the list's layout and first
        // paint into the time.
        QCoreApplication::processEvents();
    });
    Check(f, expectedFiles);
    return cost;
}

RepaintCounts CountRepaintsDuringAdd(AddWay way, const QString &folder, int expectedFiles)
{
    FormFixture f;
    ShowWindow(f);
    QWidget *viewport = ListView(f)->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    RepaintCounts counts;
    QTimer ticker;
    // A 0 ms timer fires each time the event loop gets control, so timerRuns shows how often the
    // add let the loop run.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++counts.timerRuns;
        viewport->update();
    });
    ticker.start();
    Add(way, f, folder);
    // The timer stops as soon as Add returns, with no processEvents call, so only events served
    // during the add itself are counted.
    ticker.stop();
    counts.listPaints = counter.paints;
    Check(f, expectedFiles);
    return counts;
}
