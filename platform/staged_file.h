// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>

namespace platform {

/**
 * A new file that appears under its final name only when complete. It is written as a hidden
 * temporary file in the target's folder and renamed over the target by commit(); without a
 * commit the temporary file is removed, and an older file under the target's name stays as it
 * was. Plain C++ with no Qt, for the conversion engine and the command-line tools.
 */
class StagedFile
{
public:
    /** Creates the temporary file; throws std::system_error (errno) when the folder does not allow it. */
    explicit StagedFile(std::filesystem::path target);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    /** Writes all the bytes at the current position: 0, or the errno of the failure. */
    int write(const void *data, std::size_t size);
    /** Moves the write position (lseek's whence); the new position, or -errno. */
    long long seek(long long offset, int whence);
    /** Flushes the data to disk and renames the file to its target name; throws std::system_error. */
    void commit();

    const std::filesystem::path &temporaryPath() const { return temporary_; }

private:
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    int slot_ = -1; // in the table of files RemoveStagedFilesNow removes
    bool committed_ = false;
};

/**
 * Removes every staged file of the process that is not yet committed. Async-signal-safe: a signal
 * handler that ends the process at once calls it so that no temporary file is left behind.
 */
void RemoveStagedFilesNow() noexcept;

} // namespace platform
