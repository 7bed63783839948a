// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/app_error.h"
#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class SettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Each test gets a new temporary folder, so the store file does not exist yet.
    QString file() const { return dir.filePath("Marrowind.conf"); }
};

TEST_F(SettingsTest, MissingKeyGivesDefaultButStoredEmptyStringWins)
{
    AppSettings settings(file());
    // Extension has its own default, "mp3", when the key is absent.
    EXPECT_EQ(settings.read(Setting::Extension), "mp3");
    EXPECT_EQ(settings.read("Text1", "/home/u/Desktop/"), "/home/u/Desktop/");
    // A stored empty string counts as present, so the next read ignores the caller's default.
    settings.write(Setting::Text1, "");
    EXPECT_EQ(settings.read("Text1", "/home/u/Desktop/"), "");
}

TEST_F(SettingsTest, WritesAreDurableAtOnceAndTheLastWriteWins)
{
    AppSettings writer(file());
    writer.write(Setting::LastFolder, "/a");
    writer.write(Setting::LastFolder, "/b");
    // A second store on the same file sees the value without any flush by the writer.
    AppSettings reader(file());
    EXPECT_EQ(reader.read(Setting::LastFolder), "/b");
    // The raw check reads the group through QSettings. The space in the group name appears as
    // "%20" in the file, as in the hand-edited store further down.
    QSettings raw(file(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Tallowmere Software/LastFolder").toString(), "/b");
}

TEST_F(SettingsTest, EveryCodeFrom1To255ReadsBackUnchanged)
{
    QString all;
    // Codes 1 to 255 cover control characters, '=', ';', quotes and Latin-1. Code 0 is left out.
    for (int code = 1; code <= 255; ++code)
        all.append(QChar(code));
    const QString tricky[] = {all, "@Invalid()", "a;b,c=d\"e", " spaced ", "\\\\server\\share"};
    for (const QString &value : tricky) {
        // A fresh AppSettings for the write and another for the read make the value pass through
        // the file, not memory.
        AppSettings(file()).write(Setting::Snapshot, value);
        EXPECT_EQ(AppSettings(file()).read(Setting::Snapshot), value);
    }
}

TEST_F(SettingsTest, UnwritableStoreKeepsValuesForTheRunAndTellsOnce)
{
    // A file for a folder stops root as well as anyone.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder"));
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct
    {
        QString file;
        const char *reason;
    } stores[] = {
        {dir.filePath("plain/Marrowind.conf"), "Not a directory"},
        {dir.filePath("folder"), "Is a directory"},
    };
    for (const auto &store : stores) {
        // The first store fails because "plain" is an ordinary file ("Not a directory"). The
        // second names an existing folder ("Is a directory").
        AppSettings settings(store.file);
        QStringList told;
        settings.setWriteFailureHandler(
            [&](const QString &file, const QString &reason) { told << file + " (" + reason + ")"; });
        // A failed write must not throw. Values stay readable for the run, and after three failed
        // writes the handler has been called just once, with the file and the system's reason.
        EXPECT_NO_THROW(settings.write(Setting::Text1, "/a"));
        settings.write(Setting::Text1, "/b");
        settings.writeBoolean(Setting::Option2, true);
        EXPECT_EQ(settings.read(Setting::Text1), "/b");
        EXPECT_EQ(settings.read(Setting::Option2), "True");
        EXPECT_EQ(told, QStringList{store.file + " (" + store.reason + ")"});
    }
}

TEST_F(SettingsTest, DamagedStoreIsWrittenWithoutComplaintAndKeptAsItWas)
{
    QByteArray noise;
    // 151 is odd, so the bytes run through all 256 values in each 256 steps (7, 158, 53, ...).
    for (int i = 0; i < 2000; ++i)
        noise.append(char((i * 151 + 7) % 256));
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *text1;
    } stores[] = {
        {"a line edited by hand",
         "[Tallowmere%20Software]\nOption1=False\nmy note: output goes to the stick\nText1=/tmp/A/\n", "/tmp/A/"},
        {"noise", noise, ""},
    };
    for (const auto &store : stores) {
        // Removing the previous round's ".damaged" copy stops it from satisfying the check below.
        QFile::remove(file());
        QFile::remove(file() + ".damaged");
        QFile damaged(file());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(store.bytes);
        damaged.close();

        AppSettings settings(file());
        QStringList told;
        settings.setWriteFailureHandler([&](const QString &name, const QString &) { told << name; });
        // The line without '=' is skipped and Text1 still reads "/tmp/A/". The noise yields
        // nothing, so the read gives "".
        EXPECT_EQ(settings.read(Setting::Text1), store.text1) << store.what;
        settings.writeBoolean(Setting::Option2, true);
        settings.write(Setting::Text1, "/b");

        // A damaged store is set aside unchanged as ".damaged" and written afresh, without calling
        // the handler.
        EXPECT_EQ(told, QStringList()) << store.what;
        EXPECT_EQ(AppSettings(file()).read(Setting::Text1), "/b") << store.what;
        EXPECT_EQ(AppSettings(file()).read(Setting::Option2), "True") << store.what;
        QFile copy(file() + ".damaged");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << store.what;
        EXPECT_EQ(copy.readAll(), store.bytes) << store.what;
    }
}

TEST(SettingsBoolean, ReadingRule)
{
    // Any number other than zero is true, e.g. "-1" or "2.5", and "0" is false.
    const std::pair<const char *, bool> table[] = {
        {"True", true}, {"False", false}, {"true", true}, {"1", true}, {"0", false}, {"-1", true}, {"2.5", true},
    };
    for (const auto &[text, expected] : table)
        EXPECT_EQ(AppSettings::ToBoolean(QString::fromLatin1(text)), expected) << text;
    // An empty string, other words, partial numbers and non-finite values all throw error 13,
    // "Type mismatch".
    for (const char *bad : {"", "yes", "Tru", "1x", "nan", "-inf"}) {
        try {
            AppSettings::ToBoolean(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const AppError &error) {
            EXPECT_EQ(error.number(), 13) << bad;
        }
    }
    // These are the capitalised texts that writeBoolean stores, as the "True" read back above
    // shows.
    EXPECT_EQ(AppSettings::FromBoolean(true), "True");
    EXPECT_EQ(AppSettings::FromBoolean(false), "False");
}
} // namespace
