// SPDX-License-Identifier: GPL-3.0-or-later
// Long runs through the real window must not leave memory behind item by item. Stand-in
// tools in TEMP keep each item short; the run itself (list, staging, script, wait,
// destination) is the real one. The item count comes from TALLOWMERE_SOAK_ITEMS.
//
// The process's anonymous resident size and the heap in use are read after a short warm-up run,
// after one long run and after a second one of the same length: a leak in each item would
// grow both in proportion. Under LeakSanitizer (./dev.sh sanitize), every block left
// unreachable is reported at exit.
#include "matrix_scene.h"

#include "support/conversion_checks.h"
#include "support/sanitizer_build.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <malloc.h>

namespace {
constexpr int DefaultItems = 100;
constexpr int WarmUpItems = 20;

struct Memory
{
    qint64 residentKb = 0;
    qint64 heapInUse = 0;
};

Memory MemoryNow()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            // Anonymous pages only: pages of the program's libraries come in as code runs for the
            // first time (a path a busy machine's timing takes once), which is no memory left behind.
            if (line.startsWith("RssAnon:"))
                memory.residentKb = line.mid(8).trimmed().split(' ').first().toLongLong();
    }
    memory.heapInUse = static_cast<qint64>(mallinfo2().uordblks);
    return memory;
}

int SoakItems()
{
    bool ok = false;
    const int items = qEnvironmentVariableIntValue("TALLOWMERE_SOAK_ITEMS", &ok);
    return ok && items > 0 ? items : DefaultItems;
}
} // namespace

class ConversionSoakTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void longRunsLeaveNoMemoryBehind();
};

void ConversionSoakTest::longRunsLeaveNoMemoryBehind()
{
    const int items = SoakItems();
    MatrixScene scene;
    const QString out = scene.path("out");
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(scene.path("music")) && QDir().mkpath(scene.path("media")));
    // One short MP3 under many names; the stand-in encoder delivers its real result.
    MatrixMedia media;
    QVERIFY(media.make(scene.path("media")));
    const QString result = scene.path("media/mono.aac");
    QVERIFY(RunProcess("ffmpeg", {"-v", "error", "-i", media.monoMp3, "-c:a", "aac", result}).exitCode == 0);
    QStringList sources;
    for (int i = 0; i < items; ++i) {
        sources << scene.path(QStringLiteral("music/%1.mp3").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(Copy(media.monoMp3, sources.last()));
    }
    scene.load(MatrixScene::ToFolder, out);

    // Each run converts the whole list again over the results of the one before. The
    // run removes the tools at its end, so the stand-ins go in before each.
    auto run = [&](const QStringList &list) {
        if (!PlantStubTools(scene.temp, result))
            return QStringLiteral("stand-in tools not planted");
        scene.f.form->PushButton7_Click();
        scene.drop(list);
        scene.start();
        return scene.lastMessage();
    };
    QCOMPARE(run(sources.mid(0, WarmUpItems)), QString("Done."));
    const Memory before = MemoryNow();
    QCOMPARE(run(sources), QString("Done."));
    const Memory afterFirst = MemoryNow();
    QCOMPARE(run(sources), QString("Done."));
    const Memory afterSecond = MemoryNow();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(EntriesOf(out).size(), items);
    QCOMPARE(ReadBytes(out + "/0000.aac"), ReadBytes(result));
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
    qInfo("%d items a run; anonymous resident %lld kB, then %lld kB, then %lld kB; heap in use %lld, then %lld, then "
          "%lld bytes",
          items, before.residentKb, afterFirst.residentKb, afterSecond.residentKb, before.heapInUse,
          afterFirst.heapInUse, afterSecond.heapInUse);

    // Under AddressSanitizer freed memory waits in quarantine, so sizes say nothing there;
    // LeakSanitizer's check at exit names every block that the items left unreachable. (A
    // check before exit would also name blocks that fontconfig holds by offsets.)
#ifndef TALLOWMERE_ASAN
    // A few MB for caches that fill once; the second run of the same length must add
    // next to nothing. 1 kB left by each of 100 items is over the heap's limit.
    QVERIFY2(afterFirst.residentKb - before.residentKb < 4096, "resident size grew over the first run");
    QVERIFY2(afterSecond.residentKb - afterFirst.residentKb < 1024, "resident size grew again over a run");
    QVERIFY2(afterSecond.heapInUse - afterFirst.heapInUse < 64 * 1024, "the heap in use grew over a run");
#endif
}

QTEST_MAIN(ConversionSoakTest)
#include "conversion_soak_test.moc"
