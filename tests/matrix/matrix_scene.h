// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "matrix_support.h"
#include "window/form_fixture.h"
#include "support/scoped_environment.h"

#include <QString>
#include <QStringList>

#include <memory>

/**
 * The real main window with a TEMP folder of its own, ready for a conversion run
 * without the pause before each item.
 */
class MatrixScene
{
public:
    enum SaveOption {
        ToFolder,
        BesideOriginal
    };

    /** TEMP is a folder of the given name under the fixture's root, created here. */
    explicit MatrixScene(const QString &tempName = QStringLiteral("temp"));

    QString root() const { return f.root.path(); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

    /** Stores the save option and output folder, then creates and shows the window. */
    void load(SaveOption option, const QString &outputFolder = {});
    /** Drops the paths onto the file list, as from the file manager. */
    void drop(const QStringList &paths);
    /** Clicks "Start Converting"; the run is over when this returns. */
    void start();
    /** The closing message of the last run. */
    QString lastMessage() const;

    FormFixture f;
    QString temp;

private:
    std::unique_ptr<ScopedEnvironment> tempVariable_;
};

/**
 * After a run: no run is left in progress, the pointer is back, the list is the one
 * given, and a further run in the same window converts a good file beside itself.
 * Fails the current QtTest case when any of this does not hold.
 */
void CheckStillUsable(MatrixScene &scene, const QStringList &list, const MatrixMedia &media);
