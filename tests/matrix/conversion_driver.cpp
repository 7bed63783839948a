// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real main window through the steps given on the command line, so that a
// test can run it as another user, close its window in the middle of a run, or kill it.
//
//   temp DIR          set TEMP (read by the run at each use)
//   pause MS          the run's pause before each item (0 unless given; before the first drop)
//   wait-for PATH     keep the window working until PATH exists
//   to DIR | beside   choose the save option (and the output folder)
//   drop PATH         drop one path onto the file list
//   clear             click "Clear List"
//   chmod MODE PATH   change a file's permission bits (octal), as this user
//   close-during N    close the window while the script of item N of the next run is
//                     busy (the decoded WAV file is in TEMP), as the user would
//   start             click "Start Converting"; print what the run showed, one JSON line,
//                     with every caption the progress bar showed during the run
//
// Closing the window ends the process the way the program does: the running script and
// its tools are ended and the process exits at once, after printing {"closed":true}.
#include "matrix_support.h"
#include "window/form_fixture.h"

#include "convert/process_runner.h"
#include "filelist/file_list_model.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace {
void PrintLine(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Usage(const QString &problem)
{
    std::fprintf(stderr, "conversion_driver: %s\n", qPrintable(problem));
    std::exit(2);
}

class Driver
{
public:
    Driver()
    {
        f.services.conversion.pauseMilliseconds = 0;
        f.services.endProcess = [] {
            PrintLine({{"closed", true}});
            EndWaitedProcess();
            std::_Exit(0);
        };
    }

    void saveTo(const QString &folder)
    {
        if (!f.form) {
            f.store("Option1", "True");
            f.store("Option2", "False");
            f.store("Text1", folder);
            return;
        }
        QTest::mouseClick(f.control<QRadioButton>("Option1"), Qt::LeftButton);
        f.control<QLineEdit>("Text1")->setText(folder);
    }

    void saveBeside()
    {
        if (!f.form) {
            f.store("Option1", "False");
            f.store("Option2", "True");
            return;
        }
        QTest::mouseClick(f.control<QRadioButton>("Option2"), Qt::LeftButton);
    }

    Form1 &form()
    {
        if (!f.form) {
            f.load();
            f.form->show();
        }
        return *f.form;
    }

    void closeDuring(int item)
    {
        // The run yields to the event loop while it waits for the script: the timer
        // then finds the decoded file there and closes the window.
        auto *poll = new QTimer(&form());
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, &form(), [this] {
            if (QFile::exists(qEnvironmentVariable("TEMP") + QStringLiteral("/audio.wav")))
                form().close();
        });
        OnEachItem(form(), [poll, item](int index) {
            if (index == item)
                poll->start();
        });
    }

    void setPause(int milliseconds)
    {
        if (f.form)
            Usage(QStringLiteral("pause must come before the window is loaded"));
        f.services.conversion.pauseMilliseconds = milliseconds;
    }

    void waitFor(const QString &path)
    {
        form();
        while (!QFile::exists(path))
            QTest::qWait(5);
    }

    void start()
    {
        const int shownBefore = static_cast<int>(f.dialogs.shown.size());
        // The run yields to the event loop while it waits: the timer sees each caption.
        form();
        auto *bar = f.control<QProgressBar>("ProgressBar1");
        QStringList captions;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (captions.isEmpty() || captions.last() != bar->format())
                captions << bar->format();
        });
        watch.start();
        QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);
        watch.stop();
        QJsonArray messages;
        QJsonArray errors;
        for (qsizetype i = shownBefore; i < f.dialogs.shown.size(); ++i) {
            const ScriptedDialogs::Shown &shown = f.dialogs.shown[i];
            if (shown.kind == QLatin1String("message"))
                messages.append(shown.text);
            else if (shown.kind == QLatin1String("error"))
                errors.append(shown.text);
        }
        PrintLine({{"messages", messages},
                   {"errors", errors},
                   {"converting", form().isConverting()},
                   {"pointer", form().mousePointer()},
                   {"list", QJsonArray::fromStringList(form().fileList().texts())},
                   {"captions", QJsonArray::fromStringList(captions)}});
    }

    FormFixture f;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList steps = app.arguments().mid(1);
    Driver driver;
    auto next = [&](const QString &step) {
        if (steps.isEmpty())
            Usage(step + QStringLiteral(" needs an argument"));
        return steps.takeFirst();
    };
    while (!steps.isEmpty()) {
        const QString step = steps.takeFirst();
        if (step == QLatin1String("temp")) {
            qputenv("TEMP", QFile::encodeName(next(step)));
        } else if (step == QLatin1String("pause")) {
            driver.setPause(next(step).toInt());
        } else if (step == QLatin1String("wait-for")) {
            driver.waitFor(next(step));
        } else if (step == QLatin1String("to")) {
            driver.saveTo(next(step));
        } else if (step == QLatin1String("beside")) {
            driver.saveBeside();
        } else if (step == QLatin1String("drop")) {
            driver.form().ListView1_OLEDragDrop({next(step)});
        } else if (step == QLatin1String("clear")) {
            QTest::mouseClick(driver.f.control<QPushButton>("PushButton7"), Qt::LeftButton);
        } else if (step == QLatin1String("chmod")) {
            bool ok = false;
            const uint mode = next(step).toUInt(&ok, 8);
            const QString path = next(step);
            if (!ok || ::chmod(QFile::encodeName(path).constData(), mode) != 0)
                Usage(QStringLiteral("cannot change the mode of ") + path);
        } else if (step == QLatin1String("close-during")) {
            driver.closeDuring(next(step).toInt());
        } else if (step == QLatin1String("start")) {
            driver.start();
        } else {
            Usage(QStringLiteral("unknown step ") + step);
        }
    }
    return 0;
}
