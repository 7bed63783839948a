// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of one window of the X display and prints the colour of chosen pixels:
//   screen_grab <window id> <picture.png> [x,y]...
// prints "size <width>x<height>", then "<x>,<y> #rrggbb" for each pixel asked for.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: screen_grab <window id> <picture.png> [x,y]...\n");
        return 2;
    }
    bool isNumber = false;
    const WId window = arguments[1].toULongLong(&isNumber, 0);
    if (!isNumber) {
        std::fprintf(stderr, "screen_grab: %s is no window id\n", qPrintable(arguments[1]));
        return 2;
    }
    const QImage picture = app.primaryScreen()->grabWindow(window).toImage();
    if (picture.isNull() || !picture.save(arguments[2], "PNG")) {
        std::fprintf(stderr, "screen_grab: cannot take or save the picture\n");
        return 1;
    }
    std::printf("size %dx%d\n", picture.width(), picture.height());
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        const QStringList xy = arguments[i].split(QLatin1Char(','));
        const QPoint point(xy.value(0).toInt(), xy.value(1).toInt());
        if (xy.size() != 2 || !picture.rect().contains(point)) {
            std::fprintf(stderr, "screen_grab: %s is not a pixel of the picture\n", qPrintable(arguments[i]));
            return 2;
        }
        std::printf("%d,%d %s\n", point.x(), point.y(), qPrintable(picture.pixelColor(point).name()));
    }
    return 0;
}
