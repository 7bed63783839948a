// SPDX-License-Identifier: GPL-3.0-or-later
// A whole file read through the one descriptor it was opened with.
#include "platform/read_only_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A fixed byte pattern whose i/251 term moves the sequence every 251 bytes, so bytes read at a
// wrong offset would not match.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class ReadWholeFile : public ::testing::Test
{
protected:
    QTemporaryDir folder_;
    std::filesystem::path file_;

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        file_ = std::filesystem::path(folder_.path().toStdString()) / "bytes";
    }

    // Binary mode writes the bytes without newline translation and replaces the whole file.
    void write(const std::string &bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
};

TEST_F(ReadWholeFile, ReadsEveryByteOfFilesOfAnySize)
{
    // Covers an empty file, a single byte and 3 MiB.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3} << 20}) {
        const std::string bytes = Pattern(size);
        write(bytes);
        EXPECT_EQ(platform::ReadWholeFile(platform::ReadOnlyFile(file_)), bytes) << size;
    }
}

TEST_F(ReadWholeFile, AFileCutShortAfterItWasOpenedGivesWhatIsLeft)
{
    const std::string bytes = Pattern(100000);
    write(bytes);
    const platform::ReadOnlyFile opened(file_);
    // The file is cut after it was opened, so the read goes through the descriptor opened before
    // the cut.
    std::filesystem::resize_file(file_, 40000);
    // Reading the cut file gives the 40000 bytes that remain, with no error.
    EXPECT_EQ(platform::ReadWholeFile(opened), bytes.substr(0, 40000));
}

} // namespace
