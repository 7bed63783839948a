#include "sample_files.h"

#include "file_list_model.h"
#include "folder_enumeration.h"
#include "scramble.h"
#include "base/dialogs.h"
#include "base/settings.h"
#include "base/file_utilities.h"
#include "platform/path_style.h"

namespace {
const QChar Separator = QLatin1Char(SeparatorOf(NativePathStyle));
const QChar PathDelimiter = QLatin1Char('|');
} // namespace

SampleFiles::SampleFiles(QString applicationFolder, AppSettings &settings)
    : applicationFolder_(std::move(applicationFolder))
    , settings_(settings)
{
}

QString SampleFiles::folder() const
{
    return applicationFolder_ + Separator + QStringLiteral("Samples");
}

void SampleFiles::RecordSampleList()
{
    const FileNameArray names = GetFilesInDirectory(folder(), QStringLiteral("*.*"));
    QStringList paths;
    for (int i = 1; i <= names.upperBound(); ++i)
        paths << folder() + Separator + names[i];
    settings_.write(Setting::Snapshot,
                    ScrambleText(paths.join(PathDelimiter), QString::fromLatin1(Key)));
}

void SampleFiles::LoadSampleFiles(FileListModel &list, Dialogs &dialogs, const QString &caption,
                                  const std::function<void(const QString &)> &openFolder)
{
    const QString plain = UnscrambleText(settings_.read(Setting::Snapshot), QString::fromLatin1(Key));
    if (!plain.isEmpty()) {
        for (const QString &path : plain.split(PathDelimiter)) {
            if (PathExists(path) && !ListContains(list, path))
                list.append(path);
        }
    }
    const bool open = dialogs.question(
        QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                       "(so that you can view them before working with them)?"),
        caption);
    if (open)
        openFolder(folder() + Separator);
}
