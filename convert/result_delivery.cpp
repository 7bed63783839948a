// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_delivery.h"

#include "base/error_trap.h"
#include "base/file_utilities.h"
#include "base/path_utilities.h"
#include "platform/comparable_path.h"
#include "platform/name_refusing_file_system.h"
#include "platform/staged_file.h"
#include "run_report.h"

#include <QFile>

namespace {

// The characters of a name that FAT, exFAT and NTFS do not allow, as they stand in it ("" when none).
QString CharactersRefusedInNames(const QString &name)
{
    QString refused;
    for (const QChar c : name) {
        const bool printableRefused
            = c.unicode() < 0x80 && platform::RefusedNameCharacters.find(char(c.unicode())) != std::string_view::npos;
        if ((printableRefused || c.unicode() < 0x20) && !refused.contains(c))
            refused += c;
    }
    return refused;
}

// Replacing by rename would get past the file's own write protection.
bool IsReadOnlyFile(const QString &path)
{
    int attributes = 0;
    return ReadFileAttributes(path, attributes) == 0 && (attributes & FileAttribute::ReadOnly);
}

std::filesystem::path Folded(const QString &path)
{
    return platform::ComparablePath(QFile::encodeName(path).toStdString(), true);
}

bool IgnoresCaseBeside(const QString &path)
{
    return platform::IgnoresLetterCase(std::filesystem::path(QFile::encodeName(path).toStdString()).parent_path());
}

} // namespace

bool ResultDelivery::Delivered::sameSourceAs(const Delivered &other) const
{
    if (source == other.source || (sourceKnown && other.sourceKnown && sourceIdentity == other.sourceIdentity))
        return true;
    return IgnoresCaseBeside(other.source) && Folded(source) == Folded(other.source);
}

std::optional<QString> ResultDelivery::deliver(ErrorTrap &trap, const QString &source, const QString &result,
                                               const QString &destination)
{
    // Where the destination's file system ignores letter case, names are compared as it compares
    // them as well: it may give each spelling of one name an identity of its own (FUSE does).
    const bool ignoresCase = IgnoresCaseBeside(destination);
    const std::filesystem::path foldedDestination = ignoresCase ? Folded(destination) : std::filesystem::path();
    if (IsSameEntry(source, destination) || (ignoresCase && Folded(source) == foldedDestination))
        return FailureReason::WouldReplaceSource;
    if (IsSameEntry(result, destination) || (ignoresCase && Folded(result) == foldedDestination))
        return FailureReason::IsTemporaryFile;
    Delivered delivered{source, {}, false};
    delivered.sourceKnown = ReadEntryIdentity(source, delivered.sourceIdentity) == 0;
    if (std::optional<QString> refused
        = refusesReplacing(destination, ignoresCase ? &foldedDestination : nullptr, delivered))
        return refused;
    if (!FolderExists(GetFolderPart(destination, style_)))
        return FailureReason::NotWritten(QStringLiteral("the folder does not exist"));
    if (std::optional<QString> failed = copy(trap, result, destination))
        return failed;

    EntryIdentity written;
    if (ReadEntryIdentity(destination, written) == 0)
        byIdentity_[written] = delivered;
    if (ignoresCase)
        byFoldedName_[foldedDestination] = delivered;
    return std::nullopt;
}

std::optional<QString> ResultDelivery::refusesReplacing(const QString &destination,
                                                        const std::filesystem::path *foldedDestination,
                                                        const Delivered &item) const
{
    EntryIdentity existing;
    if (ReadEntryIdentity(destination, existing) != 0)
        return std::nullopt;
    const auto byIdentity = byIdentity_.find(existing);
    if (byIdentity != byIdentity_.end() && !byIdentity->second.sameSourceAs(item))
        return FailureReason::SameResultName;
    if (foldedDestination) {
        const auto byName = byFoldedName_.find(*foldedDestination);
        if (byName != byFoldedName_.end() && !byName->second.sameSourceAs(item))
            return FailureReason::SameResultName;
    }
    if (IsReadOnlyFile(destination))
        return FailureReason::NotWritten(QStringLiteral("the existing file is read-only"));
    return std::nullopt;
}

std::optional<QString> ResultDelivery::copy(ErrorTrap &trap, const QString &result, const QString &destination)
{
    int error = 0;
    const QString folder = GetFolderPart(destination, style_);
    // Copies cut off when an earlier window was killed are named as hidden files beside the results.
    if (!cleanedFolders_.contains(folder)) {
        cleanedFolders_.insert(folder);
        platform::RemoveStaleStagedFiles(QFile::encodeName(folder).toStdString(), {".aac"});
    }
    trap.run(182, [&] { error = CopyFileReplacing(result, destination); });
    if (error == ENOENT || error == EINVAL) {
        // The folder is there (see above): a file system that refuses some characters in names.
        if (const QString refused = CharactersRefusedInNames(GetFileNamePart(destination, style_)); !refused.isEmpty())
            return FailureReason::NameNotAllowed(refused);
    }
    if (error != 0)
        return FailureReason::NotWritten(error);
    return std::nullopt;
}

void ResultDelivery::clear()
{
    byIdentity_.clear();
    byFoldedName_.clear();
    cleanedFolders_.clear();
}
