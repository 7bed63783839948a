// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

/** Which file a name stands for and the state of its contents, as stat gives them. */
struct FileSnapshot
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0; // the inode's change time: a rewrite in place moves it too

    /**
     * Whether both name one file: the same device and inode, or, where a file system numbers each
     * spelling of a name apart (exFAT through FUSE gives every letter case its own inode), the same
     * device, size and times to the nanosecond. A false match errs on the safe side: a file that
     * is not replaced.
     */
    bool sameFile(const FileSnapshot &other) const
    {
        return device == other.device
            && (inode == other.inode
                || (size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs));
    }
    bool operator==(const FileSnapshot &) const = default;
};

/** The snapshot of what `path` names (links followed); nothing when it cannot be read. */
std::optional<FileSnapshot> SnapshotOf(const std::filesystem::path &path);
/** The snapshot of the entry `path` itself (a link is not followed); nothing when there is none. */
std::optional<FileSnapshot> EntrySnapshotOf(const std::filesystem::path &path);

/**
 * A regular file opened for reading, read at explicit offsets. Opening never blocks: a FIFO, a
 * device or a socket is refused before it is opened, so the bytes read are those of one regular
 * file that no other reader competes for. Plain C++ with no Qt, for the conversion engine.
 */
class ReadOnlyFile
{
public:
    /** Throws std::system_error (errno; ENODEV for a path that is no regular file). */
    explicit ReadOnlyFile(const std::filesystem::path &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    /** Up to `count` bytes at `offset`: the number read (0 at the end), or -errno. */
    std::int64_t readAt(std::uint64_t offset, void *data, std::size_t count) const;
    /** The file's size when it was opened. */
    std::uint64_t size() const { return opened_.size; }
    /** The file as it was when opened. */
    const FileSnapshot &opened() const { return opened_; }
    /** The file as it is now, through the open descriptor. */
    FileSnapshot now() const;

private:
    int fd_ = -1;
    FileSnapshot opened_;
};

/**
 * The bytes of `file` from its start to its size when opened (fewer when it has shrunk since).
 * Throws std::system_error (errno) when a read fails.
 */
std::string ReadWholeFile(const ReadOnlyFile &file);

} // namespace platform
