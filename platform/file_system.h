// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <compare>
#include <functional>

/**
 * Low-level file-system probes. Paths are native; failures come back as errno
 * values (0 means success), never as exceptions.
 */

/** The Windows attribute bits that the program reads. */
namespace FileAttribute {
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;
inline constexpr int Alias = 1024;
} // namespace FileAttribute

/**
 * The Windows-style attribute value of a path: ReadOnly when the owner may not
 * write, Hidden when the name starts with ".", Directory for a folder, Archive for
 * a regular file, Alias for a symbolic link; System never. A symbolic link carries
 * Alias plus the Directory or Archive and ReadOnly bits of what it points to, as a
 * Windows folder link carries the directory bit; a dangling link is Alias only.
 * A path ending in a separator must name a folder.
 */
int ReadFileAttributes(const QString &path, int &attributes);

/**
 * False when no file of this bare name can carry the Hidden attribute, so that a
 * test for it needs no look at the disk: here only a name starting with "." can.
 */
bool NameMayBeHidden(const QString &name);

/** Whether the path's last-modified time can be read (following links): 0 or errno. */
int ReadModifiedTime(const QString &path, qint64 &secondsSinceEpoch);

/**
 * Whether the path opens as a file the way the program opens one to test for it:
 * without asking for access rights, so read permission is not needed. True only for
 * a regular file (after links): folders never, and neither FIFOs nor devices, whose
 * reading could block or never end.
 */
bool OpensAsFile(const QString &path);

/** Where a file or folder lives: equal identities are the same entry, whatever path reached it. */
struct EntryIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    friend auto operator<=>(const EntryIdentity &, const EntryIdentity &) = default;
};

/** True when both paths lead (following links) to the same existing file or folder. */
bool IsSameEntry(const QString &first, const QString &second);

/** The identity of the folder a path leads to (following links); ENOTDIR for anything else. */
int ReadDirectoryIdentity(const QString &path, EntryIdentity &identity);
/** The identity of the file or folder a path leads to (following links). */
int ReadEntryIdentity(const QString &path, EntryIdentity &identity);

/**
 * Appends the names of a folder's sub-folders (links to folders included, "." and
 * ".." not) in the order the system lists them. A name whose bytes are not valid
 * UTF-8 comes back with replacement characters. On a failure part-way, the names
 * read so far stay appended.
 */
int ListSubFolders(const QString &folder, QStringList &names);

/**
 * Appends the names of the entries of a folder that are accepted by wanted and
 * pass OpensAsFile (hidden ones included), in the order the system lists them.
 * Names whose text cannot name the entry (bytes that are not valid UTF-8) are
 * left out, as a path built from them would not open.
 */
int ListFiles(const QString &folder, const std::function<bool(const QString &)> &wanted, QStringList &names);

/** Deletes one directory entry that is not a folder (a link itself, not its target). */
int DeleteFileEntry(const QString &path);

/**
 * Copies a regular file over the target, keeping the source's permission bits (or giving
 * the copy exactly `permissions`, from its making on, when they are 0 to 0777) and its
 * last-modified time. The bytes go to a temporary file in the target's folder that
 * is then renamed over the target, so a failed copy leaves the target as it was.
 */
int CopyFileReplacing(const QString &source, const QString &target, int permissions = -1);

/** Told the bytes copied so far after each part of a watched copy; false stops it (ECANCELED). */
using CopyWatch = std::function<bool(qint64 copiedBytes)>;
/** Why a copy failed (0: it did not), and whether reading the source did. */
struct CopyFailure
{
    int error = 0;
    bool inSource = false;
};
/**
 * CopyFileReplacing that tells `watch` of its progress and asks it once more before the copy
 * takes the target's name. A source that is not a regular file fails with EISDIR or EINVAL.
 * The temporary copy is a platform::StagedFile, so one left by a killed process can be found
 * and removed (RemoveStaleStagedFiles).
 */
CopyFailure CopyFileWatched(const QString &source, const QString &target, int permissions, const CopyWatch &watch);

/**
 * The name of the user who owns the entry at the path (a link itself, not followed), or
 * their number when the system knows no name; empty when the entry cannot be looked at.
 */
QString EntryOwnerName(const QString &path);

/** Creates or truncates the file and writes the bytes. */
int WriteFileBytes(const QString &path, QByteArrayView bytes);

/** True when anything is at the path, a symbolic link itself included (not followed). */
bool EntryExists(const QString &path);

/**
 * Puts a new file of the user's own at the path: the entry there (a link itself, never
 * its target) is removed first, then the file is made exclusively, so no link or file
 * planted at the name is followed or written through. The file gets the bytes and
 * exactly the permission bits given. The errno value of the step that failed: EPERM
 * or EACCES when the entry there is someone else's and cannot be removed, EEXIST when
 * one was put there again in between.
 */
int ReplaceWithOwnFile(const QString &path, QByteArrayView bytes, unsigned permissions);
