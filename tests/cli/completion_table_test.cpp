// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion, written by hand, against the option table: it offers every option the
// table has and no other, and after each option that takes a value what the table says it takes.
#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Strips spaces, tabs and newlines at both ends, e.g. "  -j|-b) \n" becomes "-j|-b)". A blank line
// gives an empty string.
std::string Trimmed(const std::string &line)
{
    const std::size_t first = line.find_first_not_of(" \t\n");
    const std::size_t last = line.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

struct Completion
{
    std::set<std::string> offeredOptions; // the words offered for an argument that starts with '-'
    std::map<std::string, std::string> armOf; // option name -> body of its `case $prev` arm
};

// Pulls two things from the script text: the word list offered after a leading '-', and each arm
// of the `case $prev` block keyed by its labels.
Completion ReadCompletion(const std::string &file)
{
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    Completion completion;

    // The search starts at the `if [[ $cur == -* ]]` test, so the `compgen -W` found is the one
    // after it.
    const std::size_t options = text.find("compgen -W \"", text.find("if [[ $cur == -* ]]"));
    EXPECT_NE(options, std::string::npos);
    const std::size_t first = options + std::string("compgen -W \"").size();
    // The words run from the opening quote to the next quote and are split on whitespace.
    std::istringstream words(text.substr(first, text.find('"', first) - first));
    for (std::string word; words >> word;)
        completion.offeredOptions.insert(word);

    // The slice ends at the first "esac" in the file, so the `case $prev` block must be the first
    // case statement.
    std::istringstream cases(text.substr(text.find("case $prev in"), text.find("esac") - text.find("case $prev in")));
    std::string line;
    // The first line read is "case $prev in" itself, so it is dropped.
    std::getline(cases, line);
    std::vector<std::string> labels;
    std::string body;
    while (std::getline(cases, line)) {
        const std::string trimmed = Trimmed(line);
        // A line ending in ')' counts as labels only while no arm is open. Names are split on
        // whitespace and "|" tokens are dropped, so labels must be written "-o | --output)";
        // "-o|--output" would stay one label.
        if (labels.empty() && trimmed.ends_with(')')) {
            std::istringstream names(trimmed.substr(0, trimmed.size() - 1));
            for (std::string name; names >> name;)
                if (name != "|")
                    labels.push_back(name);
        } else if (trimmed == ";;") {
            for (const std::string &label : labels)
                completion.armOf[label] = Trimmed(body);
            labels.clear();
            body.clear();
        } else if (!trimmed.empty()) {
            // Body lines are kept trimmed and joined with newlines. The final Trimmed drops the
            // last newline, so a lone `return` arm reads "return".
            body += trimmed + "\n";
        }
    }
    return completion;
}

TEST(CliCompletion, OffersTheOptionTableAndWhatEachValueTakes)
{
    // COMPLETION_FILE comes from the build and names the script under test.
    const Completion completion = ReadCompletion(COMPLETION_FILE);
    ASSERT_FALSE(completion.armOf.empty());

    std::set<std::string> tableNames;
    for (const cli::OptionRow &row : cli::OptionTable()) {
        // Each row yields its long name and, when shortName is set, its short name. Both must be
        // handled the same way.
        std::vector<std::string> names{"--" + std::string(row.longName)};
        if (row.shortName)
            names.push_back(std::string("-") + row.shortName);
        for (const std::string &name : names) {
            SCOPED_TRACE(name);
            tableNames.insert(name);
            const auto arm = completion.armOf.find(name);
            if (row.valueName.empty()) {
                // After a flag comes a path, or nothing at all.
                if (arm != completion.armOf.end()) {
                    EXPECT_EQ(arm->second, "return");
                }
                continue;
            }
            ASSERT_NE(arm, completion.armOf.end()) << "no completion for its value";
            const std::string &body = arm->second;
            // The arm's body must match the kind of value the row declares: no completion, a
            // folder, a count built from nproc, or the row's word list.
            switch (row.completes) {
            case cli::ValueCompletion::Nothing: EXPECT_EQ(body, "return"); break;
            case cli::ValueCompletion::Folder: EXPECT_TRUE(body.starts_with("_filedir -d\n")) << body; break;
            case cli::ValueCompletion::ProcessorCount:
                EXPECT_NE(body.find("$(nproc"), std::string::npos) << body;
                break;
            case cli::ValueCompletion::Words:
                EXPECT_NE(body.find("compgen -W \"" + std::string(row.words) + "\""), std::string::npos) << body;
                break;
            }
        }
    }
    // The offered words must equal the table's names exactly, with none missing and none extra.
    EXPECT_EQ(completion.offeredOptions, tableNames);
    // Every arm's label must be a real option, so no arm is left for a removed or misspelled
    // option.
    for (const auto &[label, body] : completion.armOf)
        EXPECT_TRUE(tableNames.contains(label)) << label << " is no option";
}

} // namespace
