// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application_title.h"
#include "base/app_error.h"
#include "app/desktop_folder.h"
#include "app/folder_picker.h"
#include "support/scripted_dialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The cases show ApplicationTitleFrom dropping at least the last word, then more words until the
// rest fits in forty characters. The 45-character name loses only "Files" and keeps 39 characters,
// and "Tallowmere Software" loses a word even though it already fits.
TEST(ApplicationTitle, CutsAtWordsToFortyCharactersAtLeastOnce)
{
    EXPECT_EQ(ApplicationTitleFrom("Tallowmere Software"), "Tallowmere");
    EXPECT_EQ(ApplicationTitleFrom("A B"), "A");
    // 45 characters: cut until it fits.
    EXPECT_EQ(ApplicationTitleFrom("Tallowmere Batch Converter For Many MP3 Files"),
              "Tallowmere Batch Converter For Many MP3");
    // A single word leaves nothing once a word is dropped, so the call must throw AppError number
    // 5; ADD_FAILURE fails the test if it returns instead.
    try {
        ApplicationTitleFrom("Tallowmere");
        ADD_FAILURE();
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), 5);
    }
}

TEST(DesktopFolder, OneTrailingSeparatorAndTheFailureWhenNoneIsKnown)
{
    // The folder comes from the supplied callable, so fixed paths stand in for the system's
    // answer; one separator is added only when missing, and its kind follows the PathStyle.
    EXPECT_EQ(GetDesktopFolder([] { return QString("/home/u/Desktop"); }, PathStyle::Posix), "/home/u/Desktop/");
    EXPECT_EQ(GetDesktopFolder([] { return QString("/home/u/Desktop/"); }, PathStyle::Posix), "/home/u/Desktop/");
    EXPECT_EQ(GetDesktopFolder([] { return QString(R"(C:\Users\u\Desktop)"); }, PathStyle::Windows),
              R"(C:\Users\u\Desktop\)");
    // An empty folder from the callable is the failure case, here under the default path style.
    EXPECT_THROW(GetDesktopFolder([] { return QString(); }), AppError);
}

TEST(FolderPicker, ResultKeepsASeparatorOnlyAtARoot)
{
    const struct
    {
        const char *picked;
        PathStyle style;
        const char *expected;
    } table[] = {
        {"/", PathStyle::Posix, "/"},
        {"/music/", PathStyle::Posix, "/music"},
        {"/music", PathStyle::Posix, "/music"},
        {"", PathStyle::Posix, ""},
        {R"(E:\)", PathStyle::Windows, R"(E:\)"},
        {R"(D:\Music\)", PathStyle::Windows, R"(D:\Music)"},
        {R"(D:\Music)", PathStyle::Windows, R"(D:\Music)"},
    };
    // Each row uses a fresh ScriptedDialogs whose single queued answer is what the picker returns;
    // a trailing separator is dropped except at a root such as "/", and an empty pick stays empty.
    for (const auto &row : table) {
        ScriptedDialogs dialogs;
        dialogs.folderAnswers.push_back(QString::fromLatin1(row.picked));
        // The streamed picked path names the failing row in the test output.
        EXPECT_EQ(BrowseForFolder(dialogs, "Please select folder:", "", row.style), QString::fromLatin1(row.expected))
            << row.picked;
    }
}

TEST(FolderPicker, StartsAtAnExistingInitialFolderOnly)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    BrowseForFolder(dialogs, "t", dir.path());
    BrowseForFolder(dialogs, "t", dir.path() + "/missing");
    BrowseForFolder(dialogs, "t", "");
    // No answers are queued, so each pick returns empty; only the start folder recorded in each
    // entry's extra field matters, and a folder that does not exist is passed on as empty.
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[0].extra, dir.path());
    EXPECT_EQ(dialogs.shown[1].extra, "");
    EXPECT_EQ(dialogs.shown[2].extra, "");
}
} // namespace
