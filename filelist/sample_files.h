#pragma once

#include <QString>

#include <functional>

class AppSettings;
class Dialogs;
class FileListModel;

/**
 * The sample files shipped in the "Samples" folder of the application folder. Their
 * paths are recorded once, scrambled, in the setting Snapshot; loading adds the
 * recorded files that still exist and are not listed yet.
 */
class SampleFiles
{
public:
    static constexpr char Key[] = "quivenor";

    SampleFiles(QString applicationFolder, AppSettings &settings);

    QString folder() const;
    /** Records the paths of the files now in the sample folder, overwriting Snapshot. */
    void RecordSampleList();
    /**
     * Adds the recorded samples to the list, then asks whether to open the sample
     * folder and opens it with `openFolder` on Yes.
     */
    void LoadSampleFiles(FileListModel &list, Dialogs &dialogs, const QString &caption,
                         const std::function<void(const QString &)> &openFolder);

private:
    QString applicationFolder_;
    AppSettings &settings_;
};
