// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/tag_streams.h"

#include "platform/read_only_file.h"
#include "platform/staged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace engine {

namespace {

// Size of the buffer moveTail copies through. A tail longer than this moves in several reads and
// writes of at most 1 MiB each.
constexpr std::size_t MoveBlock = 1024 * 1024;

} // namespace

PositionedTagStream::PositionedTagStream(std::string name)
    : name_(std::move(name))
{ }

void PositionedTagStream::seek(long offset, Position from)
{
    // A position before the start is clamped to 0. A position past the end is kept as it is, and
    // readBlock then returns an empty block because no bytes are available; for example, seek(-10,
    // End) on a 4-byte stream gives 0.
    const long base = from == Beginning ? 0 : from == Current ? position_ : length();
    position_ = std::max(0L, base + offset);
}

SourceTagStream::SourceTagStream(const platform::ReadOnlyFile &file, std::string name)
    : PositionedTagStream(std::move(name))
    , file_(file)
{ }

long SourceTagStream::length()
{
    return static_cast<long>(file_.size());
}

TagLib::ByteVector SourceTagStream::readBlock(unsigned long length)
{
    // Never more than the file holds: a damaged size in a tag asks for gigabytes.
    const long available = std::max(0L, static_cast<long>(file_.size()) - position_);
    // The block is allocated at the clamped size and then shrunk to what was actually read.
    TagLib::ByteVector block(static_cast<unsigned>(std::min<unsigned long>(length, available)), '\0');
    std::size_t done = 0;
    // readAt may deliver fewer bytes than asked, so the loop repeats until the block is full. A
    // zero or negative result ends it early, and TagLib sees the short block as the end of the
    // file.
    while (done < block.size()) {
        const std::int64_t read
            = file_.readAt(static_cast<std::uint64_t>(position_) + done, block.data() + done, block.size() - done);
        if (read <= 0)
            break;
        done += static_cast<std::size_t>(read);
    }
    block.resize(static_cast<unsigned>(done));
    // The position advances only by the bytes that were actually read.
    position_ += static_cast<long>(done);
    return block;
}

StagedTagStream::StagedTagStream(platform::StagedFile &file)
    : PositionedTagStream(file.temporaryPath().string())
    , file_(file)
{ }

long StagedTagStream::length()
{
    // A negative result is taken as a negated errno. The first error is kept, and the length reads
    // as 0.
    const long long end = file_.seek(0, SEEK_END);
    if (end < 0) {
        error_ = error_ ? error_ : static_cast<int>(-end);
        return 0;
    }
    return static_cast<long>(end);
}

void StagedTagStream::readAt(long offset, char *data, std::size_t size)
{
    std::size_t done = 0;
    // The loop stops as soon as any error is recorded, so the rest of `data` stays as the caller
    // filled it (zeros from readBlock).
    while (done < size && error_ == 0) {
        const long long read = file_.readAt(static_cast<unsigned long long>(offset) + done, data + done, size - done);
        if (read < 0)
            error_ = static_cast<int>(-read);
        else if (read == 0)
            error_ = EIO; // the file is shorter than its own length said
        else
            done += static_cast<std::size_t>(read);
    }
}

void StagedTagStream::writeAt(long offset, const char *data, std::size_t size)
{
    // Once one write or read has failed, every later write is skipped, so error() reports the
    // first failure.
    if (error_ != 0)
        return;
    const long long at = file_.seek(offset, SEEK_SET);
    if (at < 0)
        error_ = static_cast<int>(-at);
    else
        error_ = file_.write(data, size);
}

TagLib::ByteVector StagedTagStream::readBlock(unsigned long length)
{
    // length() seeks the staged file to its end. That does not disturb this read, because readAt
    // reads at the offset it is given.
    const long available = std::max(0L, this->length() - position_);
    TagLib::ByteVector block(static_cast<unsigned>(std::min<unsigned long>(length, available)), '\0');
    readAt(position_, block.data(), block.size());
    // The position advances by the whole block even when readAt stopped on an error; error() tells
    // the caller.
    position_ += static_cast<long>(block.size());
    return block;
}

void StagedTagStream::writeBlock(const TagLib::ByteVector &data)
{
    writeAt(position_, data.data(), data.size());
    position_ += static_cast<long>(data.size());
}

void StagedTagStream::moveTail(long from, long to)
{
    const long end = length();
    std::vector<char> block(MoveBlock);
    // With end 2,500,000, from 100 and to 150, the blocks move in this order: 1,451,424–2,500,000,
    // then 402,848–1,451,424, then 100–402,848, each written 50 bytes further on.
    if (to > from) {
        // Growing: the last block first, so nothing is overwritten before it has moved.
        for (long blockEnd = end; blockEnd > from && error_ == 0;) {
            const long blockStart = std::max(from, blockEnd - static_cast<long>(MoveBlock));
            const auto size = static_cast<std::size_t>(blockEnd - blockStart);
            readAt(blockStart, block.data(), size);
            writeAt(blockStart + (to - from), block.data(), size);
            blockEnd = blockStart;
        }
    } else {
        // Shrinking runs front to back, since each destination lies before its source. The file is
        // then cut short by from − to bytes; growing needs no resize, because writing past the end
        // extends the file.
        for (long blockStart = from; blockStart < end && error_ == 0;) {
            const auto size = static_cast<std::size_t>(std::min(end - blockStart, static_cast<long>(MoveBlock)));
            readAt(blockStart, block.data(), size);
            writeAt(blockStart - (from - to), block.data(), size);
            blockStart += static_cast<long>(size);
        }
        truncate(end - (from - to));
    }
}

void StagedTagStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    const auto at = static_cast<long>(start);
    // `grows` may be negative. For example, replacing 10 bytes at 100 with 4 gives −6: the tail
    // from 110 moves to 104, then the 4 bytes are written at 100.
    const long grows = static_cast<long>(data.size()) - static_cast<long>(replace);
    if (grows != 0)
        moveTail(at + static_cast<long>(replace), at + static_cast<long>(replace) + grows);
    writeAt(at, data.data(), data.size());
    position_ = at + static_cast<long>(data.size());
}

void StagedTagStream::removeBlock(unsigned long start, unsigned long length)
{
    // The stream position is left unchanged.
    moveTail(static_cast<long>(start + length), static_cast<long>(start));
}

void StagedTagStream::truncate(long length)
{
    // A negative length is clamped to 0.
    if (error_ == 0)
        error_ = file_.resize(static_cast<unsigned long long>(std::max(0L, length)));
}

} // namespace engine
