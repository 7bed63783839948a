// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion run through the real window where names meet in letter case: on exFAT mounted
// through FUSE (as a USB stick is), which takes names that differ only in case for one file though
// it gives each spelling an inode number of its own, results meet as that file system has them
// meet; on this disk, which tells case apart, the same names stay apart. Each source is a tone of
// a length of its own, so that every result tells which source it came from.
#include "form_fixture.h"

#include "convert/run_report.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"
#include "support/exfat_file_system.h"
#include "support/fusefat_file_system.h"
#include "support/media_helpers.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

class CaseInsensitiveOutputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void resultNamesAreJudgedAsTheOutputFileSystemJudgesThem_data();
    void resultNamesAreJudgedAsTheOutputFileSystemJudgesThem();
    void aFat32StickTakesResultsAndJudgesTheirNamesAlike();

private:
    enum SaveOption {
        ToFolder,
        BesideOriginal
    };

    QTemporaryDir scratch_;
    std::unique_ptr<ExfatFileSystem> stick_;
    int row_ = 0;
};

void CaseInsensitiveOutputTest::initTestCase()
{
    QVERIFY(scratch_.isValid());
    // A stick that cannot be mounted fails every row that writes to it, with the reason.
    stick_ = std::make_unique<ExfatFileSystem>(scratch_.filePath("stick.img"), scratch_.filePath("stick"), 32);
}

void CaseInsensitiveOutputTest::cleanupTestCase()
{
    stick_.reset();
}

void CaseInsensitiveOutputTest::resultNamesAreJudgedAsTheOutputFileSystemJudgesThem_data()
{
    // Paths start with "disk/" (this disk) or "stick/" (the exFAT stick).
    QTest::addColumn<QStringList>("sources"); // made as MP3 files, the first 1 second long, the next 2, ...
    QTest::addColumn<QStringList>("items"); // the list, in order
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("outputFolder"); // with ToFolder
    QTest::addColumn<QStringList>("failures"); // for each item, its reason in the closing message, or ""
    QTest::addColumn<QStringList>("results"); // "result<source": each result there is and whose audio it holds

    const QString same = FailureReason::SameResultName;
    QTest::newRow("results of two folders meet on exFAT")
        << QStringList{"disk/a/Song.mp3", "disk/b/song.mp3"} << QStringList{"disk/a/Song.mp3", "disk/b/song.mp3"}
        << int(ToFolder) << "stick/out" << QStringList{"", same} << QStringList{"stick/out/Song.aac<disk/a/Song.mp3"};
    QTest::newRow("results of one folder meet on exFAT")
        << QStringList{"disk/music/Intro.mp3", "disk/music/INTRO.mp3"}
        << QStringList{"disk/music/Intro.mp3", "disk/music/INTRO.mp3"} << int(ToFolder) << "stick/out"
        << QStringList{"", same} << QStringList{"stick/out/Intro.aac<disk/music/Intro.mp3"};
    QTest::newRow("results in Latin letters meet on exFAT")
        << QStringList{"disk/music/Ä.mp3", "disk/music/ä.mp3"} << QStringList{"disk/music/Ä.mp3", "disk/music/ä.mp3"}
        << int(ToFolder) << "stick/out" << QStringList{"", same} << QStringList{"stick/out/Ä.aac<disk/music/Ä.mp3"};
    QTest::newRow("the same names stay apart beside the originals on this disk")
        << QStringList{"disk/music/Intro.mp3", "disk/music/INTRO.mp3", "disk/music/Ä.mp3", "disk/music/ä.mp3"}
        << QStringList{"disk/music/Intro.mp3", "disk/music/INTRO.mp3", "disk/music/Ä.mp3", "disk/music/ä.mp3"}
        << int(BesideOriginal) << "" << QStringList{"", "", "", ""}
        << QStringList{"disk/music/Intro.aac<disk/music/Intro.mp3", "disk/music/INTRO.aac<disk/music/INTRO.mp3",
                       "disk/music/Ä.aac<disk/music/Ä.mp3", "disk/music/ä.aac<disk/music/ä.mp3"};
    // The later item's result replaces the earlier one, and with it its spelling.
    QTest::newRow("one source listed in two spellings on exFAT is converted as one")
        << QStringList{"stick/music/Intro.mp3"} << QStringList{"stick/music/Intro.mp3", "stick/music/INTRO.mp3"}
        << int(BesideOriginal) << "" << QStringList{"", ""}
        << QStringList{"stick/music/INTRO.aac<stick/music/Intro.mp3"};
    QTest::newRow("a result that would replace its source on exFAT")
        << QStringList{"stick/music/Song.AAC"} << QStringList{"stick/music/Song.AAC"} << int(BesideOriginal) << ""
        << QStringList{FailureReason::WouldReplaceSource} << QStringList{};
    // exFAT refuses ? " : < > * | \ in names (the FUSE driver answers "No such file or directory").
    QTest::newRow("a result name that exFAT refuses is said to be one")
        << QStringList{"disk/music/What? A \"Title\": Part <1>.mp3"}
        << QStringList{"disk/music/What? A \"Title\": Part <1>.mp3"} << int(ToFolder) << "stick/out"
        << QStringList{FailureReason::NameNotAllowed(QStringLiteral("?\":<>"))} << QStringList{};
    QTest::newRow("a result beside its source of another case on this disk")
        << QStringList{"disk/music/Song.AAC"} << QStringList{"disk/music/Song.AAC"} << int(BesideOriginal) << ""
        << QStringList{""} << QStringList{"disk/music/Song.aac<disk/music/Song.AAC"};
}

void CaseInsensitiveOutputTest::resultNamesAreJudgedAsTheOutputFileSystemJudgesThem()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, items);
    QFETCH(int, option);
    QFETCH(QString, outputFolder);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, results);

    const QStringList named = sources + items + QStringList{outputFolder};
    const QString unmounted = "exFAT through FUSE cannot be mounted here (needs root, a loop device and /dev/fuse): ";
    if (std::any_of(named.begin(), named.end(), [](const QString &name) { return name.startsWith("stick/"); }))
        QVERIFY2(stick_->mounted(), qPrintable(unmounted + stick_->problem()));
    // Every row in folders of its own, on the disk and on the stick.
    const QString row = QString::number(++row_);
    const QString disk = scratch_.filePath("disk/" + row);
    const QString stick = scratch_.filePath("stick/" + row);
    const auto path = [&](const QString &relative) {
        return relative.startsWith("stick/") ? stick + relative.mid(5) : disk + relative.mid(4);
    };
    std::map<QString, QByteArray> sourceBytes;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        QVERIFY(MakeMp3(path(sources[i]), {44100, 2, 1.0 + double(i), WavEncoding::Pcm16, false, 300.0 + 200 * i}));
        sourceBytes[sources[i]] = ReadBytes(path(sources[i]));
    }
    QVERIFY(QDir().mkpath(disk) && QDir().mkpath(stick));
    if (option == ToFolder)
        QVERIFY(QDir().mkpath(path(outputFolder)));
    const QString temp = scratch_.filePath("temp");
    QVERIFY(QDir().mkpath(temp));
    ScopedEnvironment tempVariable("TEMP", temp);

    FormFixture f;
    f.services.conversion.pauseMilliseconds = 0;
    f.store("Option1", option == ToFolder ? "True" : "False");
    f.store("Option2", option == BesideOriginal ? "True" : "False");
    f.store("Text1", option == ToFolder ? path(outputFolder) : QString());
    f.load();
    f.form->show();
    QStringList listed;
    for (const QString &item : items)
        listed << path(item);
    f.form->fileList().append(listed);
    QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);

    QList<FailedItem> failed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!failures[i].isEmpty())
            failed << FailedItem{listed[i], failures[i]};
    }
    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{ClosingMessage(int(items.size()), failed)});

    // Nothing but the sources, as they were, and the results, each of its own source.
    QStringList expected;
    for (const auto &[source, bytes] : sourceBytes) {
        expected << source;
        QCOMPARE(ReadBytes(path(source)), bytes);
    }
    for (const QString &pair : results) {
        const QString result = pair.section('<', 0, 0);
        expected << result;
        QCOMPARE(ResultProblem(path(result), path(pair.section('<', 1))), QString());
    }
    QStringList found;
    for (const QString &file : FilesBelow(disk))
        found << "disk/" + file;
    for (const QString &file : FilesBelow(stick))
        found << "stick/" + file;
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

void CaseInsensitiveOutputTest::aFat32StickTakesResultsAndJudgesTheirNamesAlike()
{
    // FAT through FUSE keeps no modes and refuses ftruncate: results still land, whole, and two
    // names that differ in case only are one name there.
    const FusefatFileSystem stick(scratch_.filePath("fat.img"), scratch_.filePath("fat"));
    QVERIFY2(stick.mounted(), qPrintable(stick.problem()));
    const QString out = scratch_.filePath("fat/out");
    QVERIFY(QDir().mkpath(out));
    const QString first = scratch_.filePath("fat-sources/a/Song.mp3");
    const QString second = scratch_.filePath("fat-sources/b/song.mp3");
    QVERIFY(MakeMp3(first, {44100, 2, 1.0, WavEncoding::Pcm16, false, 300.0}));
    QVERIFY(MakeMp3(second, {44100, 2, 2.0, WavEncoding::Pcm16, false, 500.0}));
    const QString temp = scratch_.filePath("temp");
    QVERIFY(QDir().mkpath(temp));
    ScopedEnvironment tempVariable("TEMP", temp);

    FormFixture f;
    f.services.conversion.pauseMilliseconds = 0;
    f.store("Option1", "True");
    f.store("Option2", "False");
    f.store("Text1", out);
    f.load();
    f.form->show();
    f.form->fileList().append(QStringList{first, second});
    QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{ClosingMessage(2, {{second, FailureReason::SameResultName}})});
    QCOMPARE(FilesBelow(out).size(), 1);
    QCOMPARE(ResultProblem(out + "/" + FilesBelow(out).first(), first), QString());
}

QTEST_MAIN(CaseInsensitiveOutputTest)
#include "case_insensitive_output_test.moc"
