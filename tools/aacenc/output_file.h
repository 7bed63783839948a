#pragma once

#include <filesystem>

namespace aacenc {

/** The file the encoder writes for `input`: its base name with ".aac" in place of its extension, beside it. */
std::filesystem::path AacOutputPath(const std::filesystem::path &input);

/**
 * A new file that appears under its final name only when complete. It is written as a hidden
 * temporary file in the target's folder and renamed over the target by commit(); without a
 * commit the temporary file is removed, and an older file under the target's name stays as it was.
 */
class OutputFile
{
public:
    /** Creates the temporary file; throws std::runtime_error when the folder does not allow it. */
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    /** Descriptor of the temporary file, open for writing. */
    int descriptor() const { return fd_; }

    /** Flushes the data to disk and moves the file to its target name; throws std::runtime_error on failure. */
    void commit();

private:
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace aacenc
