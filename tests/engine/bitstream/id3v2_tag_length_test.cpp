// SPDX-License-Identifier: GPL-3.0-or-later
// The length of an ID3v2 tag read from its ten header bytes.
#include "engine/bitstream/id3v2_tag_length.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// The ten header bytes decide the length: a footer adds ten more, and bytes that break the
// header's rules (a version of 0xFF, a size byte with its high bit set) start no tag at all.
TEST(Id3v2TagLengthOf, CountsTheFooterAndRefusesMalformedHeaders)
{
    const struct
    {
        const char *name;
        QByteArray header;
        std::uint64_t length;
    } cases[] = {
        {"plain", QByteArray("ID3\x04\x00\x00\x00\x00\x27\x08", 10), 10 + 5000},
        {"footer", QByteArray("ID3\x04\x00\x10\x00\x00\x27\x08", 10), 10 + 5000 + 10},
        {"largest size", QByteArray("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10), 10 + 0x0FFFFFFF},
        {"size byte over 0x7F", QByteArray("ID3\x04\x00\x00\x00\x00\x27\x88", 10), 0},
        {"version 0xFF", QByteArray("ID3\xff\x00\x00\x00\x00\x27\x08", 10), 0},
        {"no ID3", QByteArray("ID2\x04\x00\x00\x00\x00\x27\x08", 10), 0},
    };
    for (const auto &tag : cases)
        EXPECT_EQ(engine::Id3v2TagLength(reinterpret_cast<const unsigned char *>(tag.header.constData())), tag.length)
            << tag.name;
}

} // namespace
