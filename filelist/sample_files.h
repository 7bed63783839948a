// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class AppSettings;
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
    /** Adds the recorded samples that still exist and are not listed yet. */
    void LoadSampleFiles(FileListModel &list);

private:
    QString applicationFolder_;
    AppSettings &settings_;
};
