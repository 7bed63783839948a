// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real X display, with the files the build puts beside the
// executable: every control where the design puts it, nothing cut off, the skin's
// colours or the plain white ones, and a picture of each for a person to look at.
#include "support/media_helpers.h"
#include "window/design_table.h"
#include "window/form_fixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeView>

namespace {
QString BuiltApplicationFolder()
{
    return QStringLiteral(TALLOWMERE_BUILT_APP_FOLDER);
}

QString PicturesFolder()
{
    const QString chosen = qEnvironmentVariable("TALLOWMERE_SHOTS_FOLDER");
    return chosen.isEmpty() ? QDir::temp().filePath(QStringLiteral("tallowmere-shots")) : chosen;
}

QStringList SampleNames()
{
    return QDir(BuiltApplicationFolder() + QStringLiteral("/Samples")).entryList(QDir::Files, QDir::Name);
}

bool CopyInto(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

// The files the window reads from its application folder, as the build made them.
bool CopyApplicationFiles(const QString &folder, bool withSkin)
{
    QStringList files{QStringLiteral("HAND-M.CUR"), QStringLiteral("drag.ico")};
    for (const QString &name : SampleNames())
        files << QStringLiteral("Samples/") + name;
    if (withSkin)
        files << QStringLiteral("x/o.cjs");
    for (const QString &file : files) {
        if (!CopyInto(BuiltApplicationFolder() + QLatin1Char('/') + file, folder + QLatin1Char('/') + file))
            return false;
    }
    return true;
}

// Equal to the eye. The plain style tints the inside of a frame by a few levels
// (white shows as #fcfcfc); the button face is further away than that.
bool SameColour(const QColor &seen, const QColor &expected)
{
    constexpr int Tolerance = 4;
    return qAbs(seen.red() - expected.red()) <= Tolerance && qAbs(seen.green() - expected.green()) <= Tolerance
        && qAbs(seen.blue() - expected.blue()) <= Tolerance;
}

// Places where nothing is drawn but the background of one control, in its own coordinates.
struct BackgroundSpot
{
    const char *control;
    QPoint point;
};

const BackgroundSpot TakesWindowColour[] = {
    {"Form1", {3, 3}},  {"Form1", {532, 200}}, {"Form1", {268, 444}}, {"Frame5", {400, 100}},
    {"Frame3", {6, 6}}, {"Frame3", {450, 48}}, {"Option1", {238, 2}}, {"Option2", {238, 2}},
};
} // namespace

class WindowScreenshotTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cursorDragPictureAndIconReadBack();
    void samplesAreShortMp3Files();
    void window_data();
    void window();
    void focusIsVisible_data();
    void focusIsVisible();
};

void WindowScreenshotTest::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "needs an X display: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    QVERIFY(QDir().mkpath(PicturesFolder()));
}

void WindowScreenshotTest::cursorDragPictureAndIconReadBack()
{
    const QString cursorFile = BuiltApplicationFolder() + QStringLiteral("/HAND-M.CUR");
    const QPixmap hand(cursorFile, "ICO");
    QCOMPARE(hand.size(), QSize(32, 32));

    // A cursor file (type 2) keeps the hotspot in its directory entry.
    const QByteArray bytes = ReadBytes(cursorFile);
    QVERIFY(bytes.size() > 22);
    const auto word = [&bytes](int offset) { return int(quint8(bytes[offset])) | int(quint8(bytes[offset + 1])) << 8; };
    QCOMPARE(word(2), 2);
    const QPoint hotspot(word(10), word(12));
    // The hotspot is the topmost visible pixel of the hand: the tip of the index finger.
    const QImage image = hand.toImage();
    QVERIFY2(qAlpha(image.pixel(hotspot)) > 128, "the hotspot lies on the hand");
    for (int y = 0; y < hotspot.y(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(qAlpha(image.pixel(x, y)) < 64, "nothing of the hand above the hotspot");
    }

    const QString dragFile = BuiltApplicationFolder() + QStringLiteral("/drag.ico");
    QCOMPARE(QPixmap(dragFile, "ICO").size(), QSize(32, 32));
    QCOMPARE(ReadBytes(dragFile).mid(0, 4), QByteArray("\0\0\1\0", 4)); // an icon file, type 1

    QCOMPARE(QImage(QStringLiteral(":/tallowmere/icon.png")).size(), QSize(256, 256));
}

void WindowScreenshotTest::samplesAreShortMp3Files()
{
    const QStringList names = SampleNames();
    QVERIFY2(names.size() >= 3 && names.size() <= 4, qPrintable(names.join(QLatin1Char(','))));
    bool hasMono = false;
    for (const QString &name : names) {
        QVERIFY2(name.endsWith(QLatin1String(".mp3")), qPrintable(name));
        const AudioProbe probe = ProbeAudio(BuiltApplicationFolder() + QStringLiteral("/Samples/") + name);
        QVERIFY2(probe.ok, qPrintable(probe.error));
        QCOMPARE(probe.codec, QString("mp3"));
        // MPEG-1 frames (44.1 kHz) hold 1152 samples, MPEG-2 frames (22.05 kHz) 576.
        const double seconds = double(probe.packets) * (probe.sampleRate >= 32000 ? 1152 : 576) / probe.sampleRate;
        QVERIFY2(seconds >= 5 && seconds <= 10, qPrintable(name + QStringLiteral(": %1 s").arg(seconds)));
        if (probe.channels == 1) {
            hasMono = true;
            QCOMPARE(probe.sampleRate, 22050);
        } else {
            QCOMPARE(probe.channels, 2);
            QCOMPARE(probe.sampleRate, 44100);
        }
    }
    QVERIFY(hasMono);
}

void WindowScreenshotTest::window_data()
{
    QTest::addColumn<bool>("withSkin");
    QTest::newRow("skin") << true;
    QTest::newRow("no-skin") << false;
}

void WindowScreenshotTest::window()
{
    QFETCH(bool, withSkin);
    FormFixture f;
    QVERIFY(CopyApplicationFiles(f.appFolder(), withSkin));
    f.store("Text1", QStringLiteral("/home/user/Music/"));
    Form1 &form = f.load();
    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(form.styleSheet().isEmpty(), !withSkin);

    // The list shows the samples, so the picture has rows to read.
    form.PushButton8_Click();
    QCOMPARE(f.control<QTreeView>("ListView1")->model()->rowCount(), SampleNames().size());

    form.move(40, 40);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(536, 448));
    qInfo("window font: %s", qPrintable(QFontInfo(form.font()).family()));

    for (const Placement &placement : DesignTable) {
        auto *control = f.control<QWidget>(placement.name);
        QVERIFY2(control, placement.name);
        QCOMPARE(control->parentWidget()->objectName(), QString(placement.container));
        QCOMPARE(control->geometry(), placement.pixels());
        QVERIFY2(control->isVisible(), placement.name);
    }

    // Every caption fits its control at 96 dots per inch.
    for (auto *button : form.findChildren<QPushButton *>()) {
        const QFontMetrics metrics(button->font());
        QVERIFY2(metrics.horizontalAdvance(button->text()) + 4 <= button->width(), qPrintable(button->text()));
        QVERIFY2(metrics.height() <= button->height(), qPrintable(button->text()));
    }
    for (auto *option : form.findChildren<QRadioButton *>()) {
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = option->text();
        const QRect text = option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option);
        QVERIFY2(QFontMetrics(option->font()).horizontalAdvance(option->text()) <= text.width(),
                 qPrintable(option->text()));
    }

    // A pointer over a button and a run under way, so the picture shows those looks too.
    // The pointer is moved for real, so it has to come from somewhere else first.
    QTest::mouseMove(&form, QPoint(3, 3));
    QTest::qWait(50);
    QTest::mouseMove(f.control<QWidget>("PushButton3"), QPoint(20, 10));
    QTRY_COMPARE(form.mousePointer(), MousePointer::Custom);
    QCOMPARE(form.cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(form.cursor().pixmap().size(), QSize(32, 32));
    auto *progress = f.control<QProgressBar>("ProgressBar1");
    progress->setValue(40);
    progress->setFormat(QStringLiteral("Processing: Sample 2 - Arpeggio.mp3"));

    QTest::qWait(200);
    const QImage picture = form.screen()->grabWindow(form.winId()).toImage();
    QCOMPARE(picture.size(), QSize(536, 448));
    const QString file = QDir(PicturesFolder()).filePath(QStringLiteral("window-%1.png").arg(QTest::currentDataTag()));
    QVERIFY(picture.save(file));
    qInfo("picture: %s", qPrintable(file));

    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QVERIFY(!SameColour(buttonFace, Qt::white));
    const QColor expected = withSkin ? buttonFace : QColor(Qt::white);
    for (const BackgroundSpot &spot : TakesWindowColour) {
        const QWidget *control = spot.control == QLatin1String("Form1") ? &form : f.control<QWidget>(spot.control);
        const QPoint point = control->mapTo(&form, spot.point);
        const QColor seen = picture.pixelColor(point);
        QVERIFY2(SameColour(seen, expected),
                 qPrintable(QStringLiteral("%1 at %2,%3 is %4, not %5")
                                .arg(spot.control)
                                .arg(spot.point.x())
                                .arg(spot.point.y())
                                .arg(seen.name(), expected.name())));
    }
    // The text box stays white inside, skin or not.
    const auto *text = f.control<QWidget>("Text1");
    const QColor inside = picture.pixelColor(text->mapTo(&form, QPoint(text->width() - 6, text->height() / 2)));
    QVERIFY2(inside.lightness() >= 240, qPrintable(inside.name()));
}

void WindowScreenshotTest::focusIsVisible_data()
{
    window_data();
}

void WindowScreenshotTest::focusIsVisible()
{
    // Each control is captured with the keyboard focus elsewhere and on it, moved there
    // with the Tab key; the control must look plainly different. The list's current item
    // as well.
    QFETCH(bool, withSkin);
    FormFixture f;
    QVERIFY(CopyApplicationFiles(f.appFolder(), withSkin));
    f.store("Text1", QStringLiteral("/home/user/Music/"));
    Form1 &form = f.load();
    form.PushButton8_Click();
    auto *list = f.control<QTreeView>("ListView1");
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    form.move(40, 40);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto capture = [&](QWidget *focused) {
        for (int presses = 0; presses < 30 && form.focusWidget() != focused; ++presses)
            QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Tab);
        // Tab reaches only the selected option of the two; the window still knows the
        // focus is moved by keyboard.
        focused->setFocus(Qt::TabFocusReason);
        QTest::qWait(100);
        return form.screen()->grabWindow(form.winId()).toImage();
    };
    // Pixels of a region that differ plainly between two captures: a shade that
    // changes by a few levels does not count.
    auto changedPixels = [](const QImage &a, const QImage &b, const QRect &region) {
        constexpr int PlainDifference = 48;
        int changed = 0;
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                changed += qMax(qAbs(p.red() - q.red()), qMax(qAbs(p.green() - q.green()), qAbs(p.blue() - q.blue())))
                    >= PlainDifference;
            }
        }
        return changed;
    };
    const char *controls[] = {"PushButton1", "PushButton3", "PushButton7", "PushButton8", "PushButton4",
                              "PushButton2", "Option1",     "Option2",     "Text1",       "ListView1"};
    for (const char *name : controls) {
        auto *control = f.control<QWidget>(name);
        auto *other = f.control<QWidget>(name == QLatin1String("PushButton1") ? "PushButton3" : "PushButton1");
        const QImage away = capture(other);
        const QImage on = capture(control);
        QCOMPARE(form.focusWidget(), control);
        const QRect region = QRect(control->mapTo(&form, QPoint(0, 0)), control->size()).adjusted(-2, -2, 2, 2);
        const int changed = changedPixels(away, on, region);
        qInfo("%s: %d pixels change with the focus", name, changed);
        QVERIFY2(changed >= 40, qPrintable(QStringLiteral("%1: only %2 pixels show the focus").arg(name).arg(changed)));
        if (control == list) {
            QRect item = list->visualRect(list->currentIndex());
            item.moveTopLeft(list->viewport()->mapTo(&form, item.topLeft()));
            const int itemChanged = changedPixels(away, on, item);
            QVERIFY2(itemChanged >= 40,
                     qPrintable(QStringLiteral("the current item: only %1 pixels").arg(itemChanged)));
            QVERIFY(on.save(
                QDir(PicturesFolder()).filePath(QStringLiteral("focus-list-%1.png").arg(QTest::currentDataTag()))));
        }
    }
}

QTEST_MAIN(WindowScreenshotTest)
#include "window_screenshot_test.moc"
