// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cli {

/**
 * A path held once for the many files that share it: a copy costs a pointer, where a copy of a
 * std::filesystem::path copies its text and the list of its parts.
 */
class SharedPath
{
public:
    SharedPath() = default;
    SharedPath(std::filesystem::path path) // NOLINT(google-explicit-constructor): stands in for a path
        : path_(path.empty() ? nullptr : std::make_shared<const std::filesystem::path>(std::move(path)))
    { }
    bool empty() const { return !path_; }
    const std::filesystem::path &get() const
    {
        static const std::filesystem::path none;
        return path_ ? *path_ : none;
    }
    operator const std::filesystem::path &() const { return get(); } // NOLINT(google-explicit-constructor)

private:
    std::shared_ptr<const std::filesystem::path> path_;
};

/** A file to convert. */
struct SourceFile
{
    std::filesystem::path path; // absolute
    SharedPath root; // the folder it was found under, shared by its files; empty for a file given by name
    std::uintmax_t size = 0; // bytes, for the time left
};

struct CollectedInputs
{
    std::vector<SourceFile> files;
    std::vector<SourceFile> playlists; // the .m3u and .m3u8 files of the walked folders
    std::vector<std::string> missing; // paths given that name nothing
    std::vector<std::string> unreadable; // folders (or entries) of the walk that could not be read, with why
    std::vector<std::string> sameFiles; // files named that are a file taken already, converted once
};

/** Whether the name of `path` ends in a dot and one of `extensions` (lower case), in any ASCII case. */
bool HasWantedExtension(const std::filesystem::path &path, const std::vector<std::string> &extensions);

/**
 * The files to convert, in the order given: a path that is not a folder is taken as it is; a
 * folder is walked, its names taken as bytes whatever their encoding or length, taking every
 * regular file whose extension is one of `extensions` (lower case, compared without regard to
 * ASCII case). Hidden entries (names starting with ".") are passed over; linked folders are
 * followed, each folder entered once; `outputFolder`, when the walk meets it, is passed over. A file reached twice is
 * taken once. The walk also gathers the playlists (.m3u, .m3u8 in any letter case) that are not taken as sources.
 */
CollectedInputs CollectInputs(const std::vector<std::string> &paths, const std::vector<std::string> &extensions,
                              const std::filesystem::path &outputFolder = {});

} // namespace cli
