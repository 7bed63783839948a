// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli writing onto the file systems of USB sticks, mounted for real through FUSE: FAT32
// served by fusefat (no mode changes, names with ? : " refused) and exFAT by exfat-fuse.
#include "support/conversion_checks.h"
#include "support/exfat_file_system.h"
#include "support/fusefat_file_system.h"
#include "support/media_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString Cli = QStringLiteral(CLI_PATH);

class Sticks : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // Mounting is what these tests are about: where it cannot be done they fail.
        ASSERT_EQ(::geteuid(), 0u) << "mounting a stick's file system through FUSE needs root";
        ASSERT_TRUE(QFileInfo::exists("/dev/fuse")) << "mounting through FUSE needs /dev/fuse";
    }

    QString path(const QString &name) const { return folder_.filePath(name); }

    ProcessResult cli(const QStringList &arguments) const { return RunProcess(Cli, arguments, 120000, folder_.path()); }

    // Sources of different lengths, named as FAT, exFAT and NTFS would refuse: ? : "
    void makeLibrary(const QString &library) const
    {
        const struct
        {
            const char *name;
            double seconds;
        } sources[] = {{"Album: One/What?.mp3", 1.0}, {"Album: One/\"Quoted\".mp3", 1.5}, {"Part 1: Intro.mp3", 2.0}};
        for (const auto &source : sources)
            ASSERT_TRUE(MakeMp3(library + "/" + source.name, {44100, 2, source.seconds})) << source.name;
    }

    // Converts `library` to m4a below `output`, its folders kept, and checks each result whole under its portable name.
    void expectLibraryConverted(const QString &library, const QString &output, const QString &fileSystem) const
    {
        const ProcessResult run = cli({"--format", "m4a", "--keep-tree", "-o", output, library});
        ASSERT_EQ(run.exitCode, 0) << run.standardOutput.constData() << run.standardError.constData();
        EXPECT_TRUE(run.standardError.contains(
            QStringLiteral("the output folder is on %1: result names are made portable").arg(fileSystem).toUtf8()))
            << run.standardError.constData();
        const struct
        {
            const char *result;
            const char *source;
        } results[] = {{"Album_ One/What_.m4a", "Album: One/What?.mp3"},
                       {"Album_ One/_Quoted_.m4a", "Album: One/\"Quoted\".mp3"},
                       {"Part 1_ Intro.m4a", "Part 1: Intro.mp3"}};
        QStringList expected;
        for (const auto &result : results) {
            expected << result.result;
            EXPECT_EQ(ResultProblem(output + "/" + result.result, library + "/" + result.source).toStdString(), "");
        }
        EXPECT_EQ(FilesBelow(output).join(", ").toStdString(), expected.join(", ").toStdString());
    }
};

// fusefat has no mode change and refuses ? : " in names whatever its mount is called: the mount is
// known by its driver's type, by the boot sector of the image it names, or by a name it refuses.
TEST_F(Sticks, AFat32StickThroughFuseTakesEveryResultWholeUnderPortableNames)
{
    makeLibrary(path("lib"));
    const struct
    {
        const char *options;
        QString fileSystem;
    } mounts[] = {
        {"", "FAT"},
        {"subtype=stick,fsname=IMAGE", "FAT"},
        {"subtype=stick,fsname=stick", "a file system that refuses some names"},
    };
    int index = 0;
    for (const auto &mount : mounts) {
        SCOPED_TRACE(mount.options);
        const QString image = path(QStringLiteral("fat%1.img").arg(index));
        const QString stick = path(QStringLiteral("fat%1").arg(index++));
        const FusefatFileSystem fat(image, stick, QString::fromLatin1(mount.options).replace("IMAGE", image));
        ASSERT_EQ(fat.problem().toStdString(), "");
        expectLibraryConverted(path("lib"), stick + "/Music", mount.fileSystem);
    }
}

TEST_F(Sticks, AnExfatStickTakesEveryResultWholeAndLongNamesBy255Utf16Units)
{
    const ExfatFileSystem stick(path("stick.img"), path("stick"), 64);
    ASSERT_TRUE(stick.mounted()) << stick.problem().toStdString();
    makeLibrary(path("lib"));
    expectLibraryConverted(path("lib"), path("stick/Music"), "exFAT");

    // 255 UTF-16 units in 757 bytes: more than Linux takes for a name on its own file systems, so
    // the source lies on the stick too; its result keeps the whole name.
    const QString stem = QString(251, QChar(0x65E5));
    const QString source = path("stick/In/" + stem + ".mp3");
    ASSERT_TRUE(MakeMp3(source, {44100, 2, 1.0}));
    ASSERT_TRUE(QFileInfo::exists(source));
    const ProcessResult run = cli({"--format", "m4a", "-o", path("stick/Out"), path("stick/In")});
    ASSERT_EQ(run.exitCode, 0) << run.standardOutput.constData() << run.standardError.constData();
    const QStringList results = FilesBelow(path("stick/Out"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].size(), 255) << "UTF-16 units";
    EXPECT_TRUE(results[0] == stem + ".m4a");
    EXPECT_EQ(ResultProblem(path("stick/Out/" + results[0]), source).size(), 0);
}

} // namespace
