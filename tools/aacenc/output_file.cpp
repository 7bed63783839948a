/*
 * Creates a hidden temporary file with mkstemp in the target's own folder, so the final rename
 * stays within one filesystem. commit() gives the file the usual new-file permissions, syncs it,
 * closes it and renames it over the target. The destructor closes and unlinks the temporary file
 * unless commit() succeeded.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aacenc {

namespace {

std::runtime_error SystemError(const std::string &what, int error)
{
    return std::runtime_error(what + ": " + std::strerror(error));
}

// The permissions an ordinary newly created file gets (mkstemp makes it private).
mode_t DefaultFileMode()
{
    // umask can only be read by setting it, so it is restored at once. With a mask of 022 the mode
    // becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::filesystem::path AacOutputPath(const std::filesystem::path &input)
{
    std::filesystem::path output = input;
    output.replace_extension(".aac");
    return output;
}

OutputFile::OutputFile(std::filesystem::path target)
    : target_(std::move(target))
{
    const std::filesystem::path folder = target_.parent_path();
    // For "out/a.aac" the pattern is "out/.a.aac.XXXXXX"; mkstemp replaces the X's in place.
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0)
        throw SystemError("cannot create the output file in '" + (folder.empty() ? "." : folder.string()) + "'", errno);
    temporary_ = pattern;
}

OutputFile::~OutputFile()
{
    if (!committed_)
        discard();
}

void OutputFile::commit()
{
    if (::fchmod(fd_, DefaultFileMode()) != 0 || ::fsync(fd_) != 0)
        throw SystemError("cannot write '" + target_.string() + "'", errno);
    const int fd = fd_;
    // The descriptor is cleared before close so that discard() never closes it a second time if
    // close fails.
    fd_ = -1;
    if (::close(fd) != 0)
        throw SystemError("cannot write '" + target_.string() + "'", errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw SystemError("cannot replace '" + target_.string() + "'", errno);
    committed_ = true;
}

void OutputFile::discard() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
}

} // namespace aacenc
