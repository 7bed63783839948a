// SPDX-License-Identifier: GPL-3.0-or-later
#include "matrix_scene.h"

#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The member initializer can use f.root because f is declared before temp in the class, and
// members are initialized in declaration order.
MatrixScene::MatrixScene(const QString &tempName)
    : temp(f.root.path() + QLatin1Char('/') + tempName)
{
    // The folder is made before TEMP points at it; tempVariable_ keeps the variable set for as
    // long as the scene lives.
    QDir().mkpath(temp);
    tempVariable_ = std::make_unique<ScopedEnvironment>("TEMP", temp);
    f.services.conversion.pauseMilliseconds = 0;
}

void MatrixScene::load(SaveOption option, const QString &outputFolder)
{
    // The two options are written as opposite "True"/"False" strings before load(), so the window
    // finds exactly one radio button chosen when it reads its settings.
    f.store("Option1", option == ToFolder ? "True" : "False");
    f.store("Option2", option == BesideOriginal ? "True" : "False");
    f.store("Text1", outputFolder);
    f.load();
    f.form->show();
}

void MatrixScene::drop(const QStringList &paths)
{
    // Calls the form's drag-and-drop handler directly, so no real drag is needed.
    f.form->ListView1_OLEDragDrop(paths);
}

void MatrixScene::start()
{
    QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);
}

QString MatrixScene::lastMessage() const
{
    const QStringList messages = f.dialogs.messageTexts();
    // Empty when no message box has been shown yet.
    return messages.isEmpty() ? QString() : messages.last();
}

void CheckStillUsable(MatrixScene &scene, const QStringList &list, const MatrixMedia &media)
{
    Form1 &form = *scene.f.form;
    QVERIFY(!form.isConverting());
    QCOMPARE(form.mousePointer(), MousePointer::Default);
    QCOMPARE(form.fileList().texts(), list);

    const QString later = scene.path("later/later.mp3");
    QVERIFY(Copy(media.monoMp3, later));
    // PushButton7 empties the list, which the next line checks, so that the later run converts
    // only the new file.
    QTest::mouseClick(scene.f.control<QPushButton>("PushButton7"), Qt::LeftButton);
    QCOMPARE(form.fileList().count(), 0);
    // Option2 is the beside-the-original choice, as in load().
    QTest::mouseClick(scene.f.control<QRadioButton>("Option2"), Qt::LeftButton);
    scene.drop({later});
    // Counting the messages first lets the check after the run require exactly one new closing
    // message.
    const int messagesBefore = scene.f.dialogs.messageTexts().size();
    scene.start();

    QCOMPARE(scene.f.dialogs.messageTexts().size(), messagesBefore + 1);
    QCOMPARE(scene.lastMessage(), QString("Done."));
    QCOMPARE(ConversionProblem(scene.path("later/later.aac"), MatrixMedia::Mono), QString());
    QVERIFY(!form.isConverting());
}
