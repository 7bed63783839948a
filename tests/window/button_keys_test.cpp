// SPDX-License-Identifier: GPL-3.0-or-later
// Return and keypad Enter press the button that has the keyboard focus, as Space does,
// with the focus brought there by Tab, as a user brings it.
#include "form_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

class ButtonKeysTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
};

void ButtonKeysTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Object name and caption of each button; the caption only names the data rows. Each button
    // gets three rows: Return, keypad Enter with the KeypadModifier Qt reports for keypad keys,
    // and Space.
    const std::pair<const char *, const char *> buttons[] = {
        {"PushButton1", "Add MP3 File(s)"}, {"PushButton3", "Add All"},     {"PushButton2", "Start Converting"},
        {"PushButton7", "Clear List"},      {"PushButton8", "Load Sample"}, {"PushButton4", "..."},
    };
    for (const auto &[name, caption] : buttons) {
        QTest::addRow("%s, Return", caption) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s, keypad Enter", caption) << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::addRow("%s, Space", caption) << name << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
}

void ButtonKeysTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    FormFixture f;
    f.load();
    f.form->show();
    // The window must be active before keys are sent, or the key events may reach no focused
    // widget.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QWindow *window = f.form->windowHandle();
    auto *target = f.control<QPushButton>(qPrintable(button));

    // Focus starts in the list and Tab walks the focus chain from there, for at most 10 presses,
    // so a button out of reach fails the comparison instead of looping forever.
    f.control<QTreeView>("ListView1")->setFocus();
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != target; ++presses)
        QTest::keyClick(window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);

    // The spy is made only once focus is in place, so it counts just the key under test, which
    // must click exactly once.
    QSignalSpy clicked(target, &QPushButton::clicked);
    QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(ButtonKeysTest)
#include "button_keys_test.moc"
