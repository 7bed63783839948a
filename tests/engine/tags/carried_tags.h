// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches an .m4a result from a source's tags: a table of sources, each converted beside
// itself, and the tags, cover and warning its result must have.
#pragma once

#include "synthesized_sources.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CarriedTags : public SynthesizedSources
{
protected:
    struct Case
    {
        const char *name;
        std::function<QString()> source;
        QStringList tags; // each must be among ffprobe's format tags
        QByteArray cover; // the cover's bytes, or empty for none
        const char *warning; // part of the result's warning, or "" for none
    };

    /** Converts each case's source into an .m4a beside it and checks what reached it. */
    void expectCarried(const std::vector<Case> &cases);

    /** A file `name` holding `before`, the audio of one MP3 without tags, then `after`. */
    QString withTag(const QString &name, const QByteArray &before, const QByteArray &after = {});

    // Not named as album art (cover, folder, front, album), which a source without a picture would take.
    QByteArray backCover() { return picture("back.jpg", "color=c=red:s=32x24"); }
    QByteArray frontCover() { return picture("front picture.jpg", "testsrc=s=48x40"); }

private:
    QByteArray audio_;
};
