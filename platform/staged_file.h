// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/**
 * A new file that appears under its final name only when complete. It is written as a hidden
 * temporary file in the target's folder (".NAME.tallowmere-XXXXXX", the name shortened where that
 * would not fit) and renamed to the target by commit(); without a commit the temporary file is removed, and
 * an older file under the target's name stays as it was. The writer holds an advisory lock on the
 * temporary file, so RemoveStaleStagedFiles can tell a killed writer's file from a live one. Plain
 * C++ with no Qt, for the conversion engine and the command-line tools.
 */
class StagedFile
{
public:
    enum class Publish {
        Replace, // an existing file under the target's name is replaced
        NoReplace, // commit fails with EEXIST when the name is taken, even at the last instant
    };

    /** Creates the temporary file; throws std::system_error (errno) when the folder does not allow it. */
    explicit StagedFile(std::filesystem::path target);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    /** Writes all the bytes at the current position: 0, or the errno of the failure. */
    int write(const void *data, std::size_t size);
    /** Moves the write position (lseek's whence); the new position, or -errno. */
    long long seek(long long offset, int whence);
    /** Up to `count` bytes written so far, from `offset`: the number read (0 at the end), or -errno. */
    long long readAt(unsigned long long offset, void *data, std::size_t count) const;
    /** Cuts the file to `size` bytes, or lengthens it with zeros: 0, or the errno of the failure. */
    int resize(unsigned long long size);
    /**
     * Flushes the data to disk, gives the file its name and syncs the folder, so that a result
     * reported done survives a power cut. Throws std::system_error; with Publish::NoReplace its
     * code is EEXIST when another file holds the name.
     */
    void commit(Publish publish = Publish::Replace);
    /**
     * Flushes the data to disk ahead of commit(), whose own flush then has little left to do: a
     * caller can look at its stop between the slow part and the naming. Throws std::system_error.
     */
    void sync();

    const std::filesystem::path &temporaryPath() const { return temporary_; }
    /** The temporary file's descriptor, for what write() does not do (its times, say). */
    int handle() const { return fd_; }
    /** The permission bits commit() gives the file; without a call, a new file's under the umask. */
    void setMode(unsigned mode) { mode_ = static_cast<int>(mode); }

private:
    void discard() noexcept;
    void publish(Publish publish);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    int slot_ = -1; // in the table of files RemoveStagedFilesNow removes
    bool committed_ = false;
    int mode_ = -1; // -1: the umask's default
};

/**
 * Removes every staged file of the process that is not yet committed. Async-signal-safe: a signal
 * handler that ends the process at once calls it so that no temporary file is left behind.
 */
void RemoveStagedFilesNow() noexcept;

/**
 * Removes from `folder` the temporary files that a StagedFile for a target ending in one of
 * `extensions` (".aac") left when its process was killed: hidden files of this user named as
 * StagedFile names them, that no live writer holds locked. Returns the names removed; a folder that cannot be read
 * removes nothing.
 */
std::vector<std::string> RemoveStaleStagedFiles(const std::filesystem::path &folder,
                                                const std::vector<std::string> &extensions);

} // namespace platform
