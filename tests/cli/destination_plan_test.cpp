// SPDX-License-Identifier: GPL-3.0-or-later
// Where each result goes, in process: the result's path under every placement rule (beside the
// source, -o, --keep-tree, --base, --portable-names, the format's extension), paths given
// relative or with trailing separators, names that are not UTF-8; the numbered name of a clash;
// whether a source lies below --base; and the clashes and numbers of a whole plan.
#include "cli/destination_plan.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cli::PlacementRules;
using cli::SourceFile;

// A source named by itself, and one found in a walk of `folder`.
SourceFile Given(fs::path path)
{
    return {std::move(path), {}, 0};
}

SourceFile Found(fs::path path, fs::path folder)
{
    return {std::move(path), cli::SharedPath(std::move(folder)), 0};
}

// The rules with -o `output` (none when empty) and the rest as `change` sets them.
PlacementRules Into(fs::path output, const std::function<void(PlacementRules &)> &change = {})
{
    PlacementRules rules;
    rules.outputFolder = std::move(output);
    if (change)
        change(rules);
    return rules;
}

TEST(ResultPath, PlacesEachResultAsTheRulesSay)
{
    const fs::path here = fs::current_path();
    struct Case
    {
        const char *name;
        SourceFile source; // path, the folder it was found under, size
        PlacementRules rules;
        fs::path result;
    };
    const auto keepTree = [](PlacementRules &r) { r.keepTree = true; };
    const auto portable = [](PlacementRules &r) { r.portableNames = true; };
    const auto portableTree = [](PlacementRules &r) {
        r.keepTree = true;
        r.portableNames = true;
    };
    const auto base = [](fs::path folder) {
        return [folder](PlacementRules &r) {
            r.keepTree = true;
            r.base = folder;
        };
    };
    const std::vector<Case> cases{
        // Beside the source.
        {"beside", Given("/music/a/song.mp3"), {}, "/music/a/song.aac"},
        {".m4a", Given("/music/a/song.mp3"), Into({}, [](PlacementRules &r) { r.extension = ".m4a"; }),
         "/music/a/song.m4a"},
        {"upper-case extension", Given("/music/SONG.MP3"), {}, "/music/SONG.aac"},
        {"dots in the name", Given("/music/a.b.c.mp3"), {}, "/music/a.b.c.aac"},
        {"no extension", Given("/music/song"), {}, "/music/song.aac"},
        {"a name starting with a dot", Given("/music/.song.mp3"), {}, "/music/.song.aac"},
        {"a name that is not UTF-8", Given("/music/caf\xe9.mp3"), {}, "/music/caf\xe9.aac"},
        // The file name alone is made portable: its folder is the source's own.
        {"portable, beside", Given("/music/Who? \"Live\".mp3"), Into({}, portable), "/music/Who_ _Live_.aac"},

        // Into -o: flat, whatever folder the source was found under.
        {"-o", Found("/music/a/song.mp3", "/music"), Into("/out"), "/out/song.aac"},
        {"-o with a trailing slash", Given("/music/a/song.mp3"), Into("/out/"), "/out/song.aac"},
        {"-o relative", Given("/music/a/song.mp3"), Into("out"), here / "out/song.aac"},
        {"-o relative, through ..", Given("/music/a/song.mp3"), Into("out/../aac/"), here / "aac/song.aac"},

        // --keep-tree: the path below the folder the source was found under.
        {"tree", Found("/music/Artist/Album/one.mp3", "/music"), Into("/out", keepTree), "/out/Artist/Album/one.aac"},
        {"tree, folder named with a trailing slash", Found("/music/Artist/one.mp3", "/music/"), Into("/out", keepTree),
         "/out/Artist/one.aac"},
        {"tree, straight in the folder", Found("/music/one.mp3", "/music"), Into("/out", keepTree), "/out/one.aac"},
        {"tree, a file named alone", Given("/music/Artist/one.mp3"), Into("/out", keepTree), "/out/one.aac"},
        {"tree, folders not UTF-8", Found("/music/\xff\xfe/one.mp3", "/music"), Into("/out", keepTree),
         "/out/\xff\xfe/one.aac"},

        // --base: the path below the base, whatever folder was named.
        {"base", Found("/music/Artist/Album/one.mp3", "/music/Artist"), Into("/out", base("/music")),
         "/out/Artist/Album/one.aac"},
        {"base with a trailing slash", Found("/music/Artist/one.mp3", "/music/Artist"), Into("/out", base("/music/")),
         "/out/Artist/one.aac"},
        {"base, a file named alone", Given("/music/Artist/one.mp3"), Into("/out", base("/music")),
         "/out/Artist/one.aac"},
        {"base relative", Given(here / "music/Artist/one.mp3"), Into("/out", base("music")), "/out/Artist/one.aac"},
        {"base spelt with ..", Given("/music/Artist/one.mp3"), Into("/out", base("/music/Artist/..")),
         "/out/Artist/one.aac"},

        // --portable-names: every name made below -o.
        {"portable", Found("/music/Band: Live./CON.mp3", "/music"), Into("/out", portableTree),
         "/out/Band_ Live/CON_.aac"},
        {"portable, a name that is not UTF-8 read as Latin-1", Found("/music/caf\xe9/\xc9t\xe9.mp3", "/music"),
         Into("/out", portableTree), "/out/caf\xc3\xa9/\xc3\x89t\xc3\xa9.aac"},
        {"portable, the folder above -o left as it is", Given("/music/a?.mp3"), Into("/out?", portable),
         "/out?/a_.aac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::ResultPath(c.source, c.rules), c.result);
    }
}

TEST(PlacedPath, PlacesAnotherFileWhereTheResultGoes)
{
    const SourceFile source = Found("/music/Artist/one.mp3", "/music");
    EXPECT_EQ(cli::PlacedPath(source, "list.m3u", Into("/out", [](PlacementRules &r) { r.keepTree = true; })),
              "/out/Artist/list.m3u");
    EXPECT_EQ(cli::PlacedPath(source, "a|b.m3u8", Into("/out", [](PlacementRules &r) { r.portableNames = true; })),
              "/out/a_b.m3u8");
    EXPECT_EQ(cli::PlacedPath(source, "list.m3u", {}), "/music/Artist/list.m3u");
}

TEST(NumberedName, KeepsTheNumberAndCutsTheBaseNameOnACharacterBoundary)
{
    const std::string cyrillic = "\xd1\x91"; // ё: two bytes, one UTF-16 unit
    const std::string emoji = "\xf0\x9f\x98\x80"; // four bytes, two UTF-16 units
    const auto times = [](const std::string &text, int count) {
        std::string joined;
        for (int i = 0; i < count; ++i)
            joined += text;
        return joined;
    };
    struct Case
    {
        const char *name;
        fs::path destination;
        int number;
        std::size_t nameBytes;
        fs::path numbered;
    };
    const std::vector<Case> cases{
        {"plain", "/out/Song.aac", 2, cli::NameMaxBytes, "/out/Song (2).aac"},
        {"two digits", "/out/Song.aac", 10, cli::NameMaxBytes, "/out/Song (10).aac"},
        {"dots in the name", "/out/a.b.m4a", 3, cli::NameMaxBytes, "/out/a.b (3).m4a"},
        {"no extension", "/out/Song", 2, cli::NameMaxBytes, "/out/Song (2)"},
        {"no folder", "Song.aac", 2, cli::NameMaxBytes, "Song (2).aac"},
        // 250 + 8 bytes would pass 255: the base name gives up whole characters.
        {"254 bytes of two-byte letters", "/out/" + times(cyrillic, 125) + ".aac", 2, cli::NameMaxBytes,
         "/out/" + times(cyrillic, 123) + " (2).aac"},
        {"the same where 255 UTF-16 units count", "/out/" + times(cyrillic, 125) + ".aac", 2, cli::Utf16NameMaxBytes,
         "/out/" + times(cyrillic, 125) + " (2).aac"},
        // Each takes two units: 247 units leave room for 123, never half of one.
        {"characters past the BMP", "/out/" + times(emoji, 130) + ".aac", 2, cli::Utf16NameMaxBytes,
         "/out/" + times(emoji, 123) + " (2).aac"},
        {"characters past the BMP, 255 bytes", "/out/" + times(emoji, 62) + ".aac", 2, cli::NameMaxBytes,
         "/out/" + times(emoji, 61) + " (2).aac"},
        // A byte that is not UTF-8 counts as one unit and one byte, and is kept.
        {"a name that is not UTF-8", "/out/" + std::string(250, '\xe9') + ".aac", 2, cli::NameMaxBytes,
         "/out/" + std::string(247, '\xe9') + " (2).aac"},
        // Latin-1 signs (© ° ±) are bytes UTF-8 uses only inside a character; alone, each is one.
        {"a name of bytes that only follow others in UTF-8", "/out/" + std::string(250, '\xa9') + ".aac", 2,
         cli::NameMaxBytes, "/out/" + std::string(247, '\xa9') + " (2).aac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path numbered = cli::NumberedName(c.destination, c.number, c.nameBytes);
        EXPECT_EQ(numbered, c.numbered);
        EXPECT_LE(numbered.filename().native().size(), c.nameBytes);
    }
}

TEST(LiesBelow, ComparesWholeNamesOfAbsoluteNormalPaths)
{
    const fs::path here = fs::current_path();
    struct Case
    {
        fs::path path;
        fs::path folder;
        bool below;
    };
    const std::vector<Case> cases{
        {"/music/a/x.mp3", "/music", true},
        {"/music/x.mp3", "/music/", true},
        {"/music/./a/x.mp3", "/music", true},
        {"/x.mp3", "/", true},
        {"music/x.mp3", here / "music", true},
        {here / "music/x.mp3", "music", true},
        {"/music/a/x.mp3", "/music/a/b/..", true},
        // Not below: the folder itself, a name that only starts the same, a path that leaves it.
        {"/music", "/music", false},
        {"/music/", "/music", false},
        {"/music2/x.mp3", "/music", false},
        {"/mus/x.mp3", "/music", false},
        {"/music/../other/x.mp3", "/music", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cli::LiesBelow(c.path, c.folder), c.below) << c.path << " below " << c.folder;
}

TEST(FirstSourceOutside, NamesTheFirstSourceNotBelowTheBase)
{
    const std::vector<SourceFile> sources{Given("/music/a.mp3"), Given("/music/b/c.mp3"), Given("/other/d.mp3")};
    const std::vector<SourceFile> inside(sources.begin(), sources.begin() + 2);
    struct Case
    {
        const char *name;
        std::vector<SourceFile> sources;
        fs::path base;
        std::optional<fs::path> outside;
    };
    const std::vector<Case> cases{
        {"all below", inside, "/music", std::nullopt},
        {"all below, base with a trailing slash", inside, "/music/", std::nullopt},
        {"one elsewhere", sources, "/music", fs::path("/other/d.mp3")},
        {"a subfolder as the base", inside, "/music/b", fs::path("/music/a.mp3")},
        {"a base that only starts the same name", inside, "/mus", fs::path("/music/a.mp3")},
        {"a source as the base", inside, "/music/a.mp3", fs::path("/music/a.mp3")},
        {"no sources", {}, "/music", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::FirstSourceOutside(c.sources, c.base), c.outside);
    }
}

// Plans over an empty folder of this test's own: nothing stands under any result's name.
class PlanDestinations : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    fs::path root() const { return fs::path(folder_.path().toStdString()); }
    fs::path path(const std::string &name) const { return root() / name; }

    // The sources at `names`, found under the folder "in" when they lie below it.
    std::vector<SourceFile> sources(const std::vector<std::string> &names) const
    {
        std::vector<SourceFile> files;
        for (const std::string &name : names)
            files.push_back(name.starts_with("in/") ? Found(path(name), path("in")) : Given(path(name)));
        return files;
    }

    // Each result's path below the folder, in the sources' order.
    std::vector<std::string> results(const cli::DestinationPlan &plan) const
    {
        std::vector<std::string> names;
        for (const cli::PlannedFile &file : plan.files)
            names.push_back(file.destination.lexically_relative(root()).string());
        return names;
    }

    // Each clash as "first + second -> result", below the folder.
    std::vector<std::string> clashes(const cli::DestinationPlan &plan) const
    {
        std::vector<std::string> text;
        const auto below = [&](const fs::path &p) { return p.lexically_relative(root()).string(); };
        for (const cli::Clash &clash : plan.clashes)
            text.push_back(below(clash.first) + " + " + below(clash.second) + " -> " + below(clash.destination));
        return text;
    }

    QTemporaryDir folder_;
};

TEST_F(PlanDestinations, ReportsEveryClashOrNumbersThemByTheSetOfSources)
{
    const auto out = [&](auto change) { return Into(path("out"), change); };
    const auto none = [](PlacementRules &) {};
    const auto tree = [](PlacementRules &r) { r.keepTree = true; };
    const auto portable = [](PlacementRules &r) { r.portableNames = true; };
    const auto rename = [](PlacementRules &r) { r.renameClashes = true; };
    const auto portableRename = [](PlacementRules &r) {
        r.portableNames = true;
        r.renameClashes = true;
    };
    struct Case
    {
        const char *name;
        std::vector<std::string> sources;
        PlacementRules rules;
        std::vector<std::string> results;
        std::vector<std::string> clashes;
    };
    const std::vector<Case> cases{
        {"one name from two folders",
         {"in/a/song.mp3", "in/b/song.mp3"},
         out(none),
         {"out/song.aac", "out/song.aac"},
         {"in/a/song.mp3 + in/b/song.mp3 -> out/song.aac"}},
        {"kept apart by the tree",
         {"in/a/song.mp3", "in/b/song.mp3"},
         out(tree),
         {"out/a/song.aac", "out/b/song.aac"},
         {}},
        {"one folder, two extensions",
         {"in/song.mp3", "in/song.flac"},
         {},
         {"in/song.aac", "in/song.aac"},
         {"in/song.mp3 + in/song.flac -> in/song.aac"}},
        // The .aac source's own result is itself.
        {"a result that is a source",
         {"in/x.mp3", "in/x.aac"},
         {},
         {"in/x.aac", "in/x.aac"},
         {"in/x.mp3 + in/x.aac -> in/x.aac", "in/x.aac + in/x.aac -> in/x.aac"}},
        {"letter case apart", {"in/Song.mp3", "in/song.mp3"}, out(none), {"out/Song.aac", "out/song.aac"}, {}},
        {"letter case, portable",
         {"in/Song.mp3", "in/song.mp3"},
         out(portable),
         {"out/Song.aac", "out/song.aac"},
         {"in/Song.mp3 + in/song.mp3 -> out/song.aac"}},
        {"names that become one when portable",
         {"in/a?.mp3", "in/a_.mp3"},
         out(portable),
         {"out/a_.aac", "out/a_.aac"},
         {"in/a?.mp3 + in/a_.mp3 -> out/a_.aac"}},

        // Numbered: the first in byte order of its path keeps the name, whatever the given order.
        {"numbered", {"in/b/song.mp3", "in/a/song.mp3"}, out(rename), {"out/song (2).aac", "out/song.aac"}, {}},
        {"numbered, a number a source holds passed over",
         {"in/song.mp3", "in/Song.mp3", "in/song (2).mp3"},
         out(portableRename),
         {"out/song (3).aac", "out/Song.aac", "out/song (2).aac"},
         {}},
        {"numbered, the other order",
         {"in/song (2).mp3", "in/Song.mp3", "in/song.mp3"},
         out(portableRename),
         {"out/song (2).aac", "out/Song.aac", "out/song (3).aac"},
         {}},
        // A result under a source's name is numbered too, and so is the source's own.
        {"numbered, a result that is a source",
         {"in/x.mp3", "in/x.aac"},
         Into({}, [](PlacementRules &r) { r.renameClashes = true; }),
         {"in/x (3).aac", "in/x (2).aac"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const cli::DestinationPlan plan = cli::PlanDestinations(sources(c.sources), c.rules);
        EXPECT_EQ(results(plan), c.results);
        EXPECT_EQ(clashes(plan), c.clashes);
    }
}

// On a file system that tells letter case apart the other spelling is a file of its own: nothing
// answers to the planned name, so nothing is noted.
TEST_F(PlanDestinations, AnotherSpellingIsNotedOnlyWhereTheNameAnswersToIt)
{
    ASSERT_TRUE(fs::create_directory(path("in")));
    std::ofstream(path("in/Song.aac")) << "another result";
    const cli::DestinationPlan plan = cli::PlanDestinations(sources({"in/song.mp3"}), {});
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].destination, path("in/song.aac"));
    EXPECT_EQ(plan.files[0].otherSpelling, fs::path());
}

} // namespace
