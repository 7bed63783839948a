// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/input_collection.h"

#include "base/file_utilities.h"
#include "filelist/add_operations.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <set>

namespace cli {

namespace {

std::filesystem::path Absolute(const std::filesystem::path &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::filesystem::path normal = (error ? path : absolute).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path(); // "music/" names the folder "music"
    return normal;
}

bool HasWantedExtension(const QString &path, const std::vector<std::string> &extensions)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    const QString extension = path.mid(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(), [&extension](const std::string &wanted) {
        return extension.compare(QString::fromStdString(wanted), Qt::CaseInsensitive) == 0;
    });
}

std::filesystem::path PathOf(const QString &text)
{
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace

std::vector<SourceFile> CollectInputs(const std::vector<std::string> &paths, const std::vector<std::string> &extensions,
                                      Dialogs &dialogs)
{
    std::vector<SourceFile> files;
    std::set<std::filesystem::path> seen;
    const auto add = [&](const std::filesystem::path &path, const std::filesystem::path &root) {
        std::error_code error;
        std::filesystem::path identity = std::filesystem::weakly_canonical(path, error);
        if (!seen.insert(error ? path : identity).second)
            return;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        files.push_back({path, root, error ? 0 : size});
    };

    for (const std::string &given : paths) {
        const std::filesystem::path path = Absolute(given);
        const QString text = QFile::decodeName(QByteArray::fromStdString(path.string()));
        if (!FolderExists(text)) {
            add(path, {});
            continue;
        }
        AddFilesInTree(text, QStringLiteral("*"), dialogs, [&](const QStringList &found) {
            for (const QString &file : found) {
                if (HasWantedExtension(file, extensions))
                    add(PathOf(file), path);
            }
        });
    }
    return files;
}

} // namespace cli
