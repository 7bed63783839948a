// SPDX-License-Identifier: GPL-3.0-or-later
#include "sample_files.h"

#include "file_list_model.h"
#include "folder_enumeration.h"
#include "scramble.h"
#include "base/settings.h"
#include "base/file_utilities.h"
#include "platform/path_style.h"

namespace {
const QChar Separator = QLatin1Char(SeparatorOf(NativePathStyle));
// Joins the recorded paths into the single text stored in Snapshot, and splits that text back into
// paths on load.
const QChar PathDelimiter = QLatin1Char('|');
} // namespace

SampleFiles::SampleFiles(QString applicationFolder, AppSettings &settings)
    : applicationFolder_(std::move(applicationFolder))
    , settings_(settings)
{ }

QString SampleFiles::folder() const
{
    return applicationFolder_ + Separator + QStringLiteral("Samples");
}

void SampleFiles::RecordSampleList()
{
    // These are bare names in name order; each becomes a full path under the sample folder.
    const FileNameArray names = GetFilesInDirectory(folder(), QStringLiteral("*.*"));
    QStringList paths;
    for (int i = 1; i <= names.upperBound(); ++i)
        paths << folder() + Separator + names[i];
    settings_.write(Setting::Snapshot, ScrambleText(paths.join(PathDelimiter), QString::fromLatin1(Key)));
}

void SampleFiles::LoadSampleFiles(FileListModel &list)
{
    const QString plain = UnscrambleText(settings_.read(Setting::Snapshot), QString::fromLatin1(Key));
    // An empty unscrambled text adds nothing, rather than being split into one empty path.
    if (plain.isEmpty())
        return;
    for (const QString &path : plain.split(PathDelimiter)) {
        // The comparison is on exact text, and the list grows inside the loop, so a path already
        // listed or repeated in the record is added only once.
        if (PathExists(path) && !ListContains(list, path))
            list.append(path);
    }
}
