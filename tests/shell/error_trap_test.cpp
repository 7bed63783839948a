// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/error_trap.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {
const QString FormLoad = QStringLiteral("in Tallowmere2021/08/31.Form1.Form_Load ");
const QString Request = QStringLiteral("Please email screenshot of this message to support@tallowmere.org");

TEST(ErrorTrap, FailureAtFirstLineGivesTheExactBoxText)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, FormLoad);
    trap.run(100, [] { throw AppError(ErrorNumber::InvalidProcedureCall); });

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, QStringLiteral("Application Error"));
    // The box text is the description, "\r\n", the location with its line, two bare "\r", and then
    // the request.
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Invalid procedure call or argument\r\n"
                             "in Tallowmere2021/08/31.Form1.Form_Load at line 100\r\r")
                  + Request);
}

TEST(ErrorTrap, TwoFailuresGiveTwoBoxesInOrderAndExecutionResumes)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, FormLoad);
    QStringList ran;
    trap.run(100, [&] { ran << "100"; });
    trap.run(102, [] { throw AppError(ErrorNumber::FileNotFound); });
    trap.run([&] { ran << "102 continued"; }); // keeps line 102
    trap.run([] { throw AppError(ErrorNumber::TypeMismatch); });
    trap.run(104, [&] { ran << "104"; });

    EXPECT_EQ(ran, QStringList({"100", "102 continued", "104"}));
    const QStringList texts = dialogs.errorTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("File not found\r\nin Tallowmere2021/08/31.Form1.Form_Load at line 102\r\r"));
    EXPECT_TRUE(texts[1].startsWith("Type mismatch\r\nin Tallowmere2021/08/31.Form1.Form_Load at line 102\r\r"));
    for (const QString &text : texts) {
        // The only "\r\n" is the one after the description. The other two '\r' are the bare
        // separators, which makes three in all.
        EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
        EXPECT_EQ(text.count(QLatin1Char('\r')), 3);
        EXPECT_TRUE(text.endsWith(Request));
    }
}

TEST(ErrorTrap, FailingConditionRunsItsFirstStatement)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, FormLoad);
    // When the condition throws, test reports the error and returns true, so the caller takes the
    // branch's first statement. A condition that is simply false gives false and shows no box.
    EXPECT_TRUE(trap.test(104, []() -> bool { throw AppError(ErrorNumber::PermissionDenied); }));
    EXPECT_FALSE(trap.test(106, [] { return false; }));
    ASSERT_EQ(dialogs.errorTexts().size(), 1);
    EXPECT_TRUE(dialogs.errorTexts()[0].startsWith("Permission denied\r\n" + FormLoad + "at line 104\r\r"));
}

TEST(ErrorTrap, OtherExceptionsAreReportedNotPropagated)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, FormLoad);
    // Neither throw escapes the trap: std::bad_alloc becomes "Out of memory", and a thrown int
    // falls through to "Internal error".
    trap.run(100, [] { throw std::bad_alloc(); });
    trap.run(102, [] { throw 42; });
    const QStringList texts = dialogs.errorTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("Out of memory\r\n"));
    EXPECT_TRUE(texts[1].startsWith("Internal error\r\n"));
}

TEST(ErrorTrap, UntrappedHandlerFailureNamesTheHandler)
{
    ScriptedDialogs dialogs;
    bool after = false;
    // Error 70 is "Permission denied". An untrapped handler's text has no line part: the location,
    // with its trailing space, is followed straight by "\r\r".
    RunUntrappedHandler(dialogs, "in Tallowmere2021/08/31.Form1.Option1_Click ", [] { throw AppError(70); });
    after = true;
    EXPECT_TRUE(after);
    ASSERT_EQ(dialogs.errorTexts().size(), 1);
    EXPECT_EQ(dialogs.errorTexts()[0],
              "Permission denied\r\nin Tallowmere2021/08/31.Form1.Option1_Click \r\r" + Request);
}

TEST(AppError, RuntimeTexts)
{
    const std::pair<int, const char *> table[] = {
        {5, "Invalid procedure call or argument"},
        {13, "Type mismatch"},
        {53, "File not found"},
        {70, "Permission denied"},
        {75, "Path/File access error"},
        {76, "Path not found"},
    };
    for (const auto &[number, text] : table)
        EXPECT_EQ(AppError(number).description(), QString::fromLatin1(text)) << number;
    // A description passed in replaces the table text for that number.
    EXPECT_EQ(AppError(9, "custom").description(), "custom");
}
} // namespace
