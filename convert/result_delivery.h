// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_system.h"
#include "platform/path_style.h"

#include <QSet>
#include <QString>

#include <filesystem>
#include <map>
#include <optional>

class ErrorTrap;

/**
 * Copies the checked results of a conversion run to their destinations. A destination is
 * replaced only by a fresh, complete result, and never when it is the source itself, the result
 * (TEMP as the output folder), a file the user made read-only, or the result of another source
 * in this run.
 */
class ResultDelivery
{
public:
    explicit ResultDelivery(PathStyle style)
        : style_(style)
    { }

    /**
     * Copies the `result` of `source` to `destination`; the reason for the closing message when
     * it is not delivered, none when it is. The copy runs under the trap's line 182.
     */
    std::optional<QString> deliver(ErrorTrap &trap, const QString &source, const QString &result,
                                   const QString &destination);
    /** Forgets the results delivered and the folders cleared: the next run starts afresh. */
    void clear();

private:
    /** A result delivered by this run, and the source it came from. */
    struct Delivered
    {
        QString source;
        EntryIdentity sourceIdentity;
        bool sourceKnown = false;

        /** Whether `other` is this source listed again: by another path, or another spelling where its name ignores
         * case. */
        bool sameSourceAs(const Delivered &other) const;
    };

    /**
     * Why an existing file at the destination may not be replaced by the result of `item`'s
     * source; none when it may. `foldedDestination` is the destination's case-folded name where
     * its file system ignores letter case, else null.
     */
    std::optional<QString> refusesReplacing(const QString &destination, const std::filesystem::path *foldedDestination,
                                            const Delivered &item) const;
    /** Copies the result over the destination; why it could not be written, none once it is. */
    std::optional<QString> copy(ErrorTrap &trap, const QString &result, const QString &destination);

    PathStyle style_;
    /** The results of the run in progress, by the identity of the file written. */
    std::map<EntryIdentity, Delivered> byIdentity_;
    /**
     * The same, by the destination's ComparablePath, case-folded, where its file system ignores
     * letter case: through FUSE each spelling of a name has an identity of its own.
     */
    std::map<std::filesystem::path, Delivered> byFoldedName_;
    /** The folders this run has cleared of copies that killed runs left. */
    QSet<QString> cleanedFolders_;
};
