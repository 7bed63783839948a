// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/input_collection.h"

#include "engine/tags/ascii_text.h"
#include "platform/absolute_path.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

namespace cli {

namespace {

const std::vector<std::string> PlaylistExtensions = {"m3u", "m3u8"};

// Which file a name reaches, links resolved: the folder that holds it and its name there. The
// folder's inode stands for its path, so a walked file needs no call to the file system of its own.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;
    bool operator==(const FileIdentity &) const = default;
};

struct FileIdentityHash
{
    std::size_t operator()(const FileIdentity &file) const
    {
        return std::hash<std::string>()(file.name) ^ std::hash<std::uint64_t>()(file.inode * 31 + file.device);
    }
};

// The identity of the file `path` reaches through its links; nothing when its folder cannot be read.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path &path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    const std::filesystem::path &file = error ? path : resolved;
    const std::optional<platform::FileSnapshot> folder = platform::SnapshotOf(file.parent_path());
    if (!folder)
        return std::nullopt;
    return FileIdentity{folder->device, folder->inode, file.filename().native()};
}

class Walk
{
public:
    Walk(const std::vector<std::string> &extensions, const std::filesystem::path &outputFolder, CollectedInputs &inputs)
        : extensions_(extensions)
        , outputFolder_(outputFolder.empty() ? std::nullopt : platform::SnapshotOf(outputFolder))
        , inputs_(inputs)
    { }

    void add(const std::filesystem::path &path, const SharedPath &root, std::optional<FileIdentity> identity)
    {
        if (identity) {
            const auto [first, added] = taken_.emplace(std::move(*identity), inputs_.files.size());
            if (!added) {
                // Said only for a file named twice; a walk meets linked files as a matter of course.
                if (root.empty()) {
                    const std::filesystem::path &taken = inputs_.files[first->second].path;
                    inputs_.sameFiles.push_back(path == taken ? "'" + path.string() + "' is named more than once"
                                                              : "'" + path.string() + "' is '" + taken.string() + "'");
                }
                return;
            }
        }
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        inputs_.files.push_back({path, root, error ? 0 : size});
    }

    void folder(const std::filesystem::path &folder, const SharedPath &root)
    {
        const std::optional<platform::FileSnapshot> identity = platform::SnapshotOf(folder);
        if (identity && !folders_.insert({identity->device, identity->inode}).second)
            return; // a link back into the walk
        // The results of an output folder inside a walked one are not sources, nor its playlists.
        if (folder != root.get() && identity && outputFolder_ && identity->device == outputFolder_->device
            && identity->inode == outputFolder_->inode)
            return;
        std::error_code error;
        std::vector<std::filesystem::directory_entry> entries;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            entries.push_back(*it);
        if (error) {
            inputs_.unreadable.push_back("'" + folder.string() + "': " + error.message());
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.path().native() < b.path().native(); });
        for (const std::filesystem::directory_entry &entry : entries) {
            if (entry.path().filename().native().starts_with('.'))
                continue;
            // Links wait until the real tree is walked, so that a file or folder reached both ways is
            // taken under its own path, wherever the link's name sorts.
            if (entry.is_symlink(error))
                links_.push_back({entry, root});
            else
                visit(entry, root, identity);
        }
    }

    /** Walks what the links met so far lead to, and the links met there in turn. */
    void followLinks()
    {
        for (std::size_t i = 0; i < links_.size(); ++i) {
            const auto [entry, root] = links_[i];
            visit(entry, root, std::nullopt);
        }
        links_.clear();
    }

private:
    // `folder` is the identity of the folder holding `entry`, when it is no link.
    void visit(const std::filesystem::directory_entry &entry, const SharedPath &root,
               const std::optional<platform::FileSnapshot> &folder)
    {
        std::error_code error;
        const std::filesystem::file_status status = entry.status(error);
        if (error) {
            if (entry.is_symlink(error))
                return; // a link to nothing holds no audio
            inputs_.unreadable.push_back("'" + entry.path().string() + "': " + error.message());
            return;
        }
        if (std::filesystem::is_directory(status))
            this->folder(entry.path(), root);
        else if (std::filesystem::is_regular_file(status) && HasWantedExtension(entry.path(), extensions_))
            add(entry.path(), root,
                folder ? FileIdentity{folder->device, folder->inode, entry.path().filename().native()}
                       : IdentityOf(entry.path()));
        else if (std::filesystem::is_regular_file(status) && HasWantedExtension(entry.path(), PlaylistExtensions))
            inputs_.playlists.push_back({entry.path(), root, 0});
    }

    const std::vector<std::string> &extensions_;
    const std::optional<platform::FileSnapshot> outputFolder_;
    CollectedInputs &inputs_;
    std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> taken_; // -> its place in inputs_.files
    std::set<std::pair<std::uint64_t, std::uint64_t>> folders_;
    std::vector<std::pair<std::filesystem::directory_entry, SharedPath>> links_; // met, not yet followed
};

} // namespace

bool HasWantedExtension(const std::filesystem::path &path, const std::vector<std::string> &extensions)
{
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string extension = engine::AsciiLowercase(std::string_view(name).substr(dot + 1));
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

CollectedInputs CollectInputs(const std::vector<std::string> &paths, const std::vector<std::string> &extensions,
                              const std::filesystem::path &outputFolder)
{
    CollectedInputs inputs;
    Walk walk(extensions, outputFolder, inputs);
    for (const std::string &given : paths) {
        const std::filesystem::path path = platform::AbsoluteNormalPath(given);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        // Only a path that is not there is missing; one behind a folder this user may not enter is unreadable.
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            inputs.unreadable.push_back("'" + given + "': " + error.message());
        else if (!std::filesystem::exists(status))
            inputs.missing.push_back(given);
        else if (std::filesystem::is_directory(status)) {
            walk.folder(path, SharedPath(path));
            walk.followLinks();
        } else
            walk.add(path, {}, IdentityOf(path));
    }
    return inputs;
}

} // namespace cli
