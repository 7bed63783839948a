// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <taglib/tfile.h>
#include <taglib/tiostream.h>

#include <string>

namespace platform {
class ReadOnlyFile;
class StagedFile;
} // namespace platform

namespace engine {

/** What both streams share: a name for TagLib's messages and a position that reads and writes move. */
class PositionedTagStream : public TagLib::IOStream
{
public:
    explicit PositionedTagStream(std::string name);

    TagLib::FileName name() const override { return name_.c_str(); }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from = Beginning) override;
    void clear() override { }
    long tell() const override { return position_; }

protected:
    long position_ = 0;

private:
    std::string name_;
};

/**
 * A source as TagLib reads it: through the descriptor the conversion opened, never by its name
 * again. Read-only; a failed read reads as the end of the file (TagLib has no error to report).
 */
class SourceTagStream : public PositionedTagStream
{
public:
    SourceTagStream(const platform::ReadOnlyFile &file, std::string name);

    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &) override { }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    bool readOnly() const override { return true; }
    long length() override;
    void truncate(long) override { }

private:
    const platform::ReadOnlyFile &file_;
};

/**
 * A staged result as TagLib edits it in place. TagLib reports no write errors, so the first one
 * is kept in error() and every later write is skipped: a caller checks it once TagLib is done.
 */
class StagedTagStream : public PositionedTagStream
{
public:
    explicit StagedTagStream(platform::StagedFile &file);

    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace) override;
    void removeBlock(unsigned long start, unsigned long length) override;
    bool readOnly() const override { return false; }
    long length() override;
    void truncate(long length) override;

    /** The errno of the first read or write that failed; 0 when none did. */
    int error() const { return error_; }

private:
    void writeAt(long offset, const char *data, std::size_t size);
    void readAt(long offset, char *data, std::size_t size);
    // Moves the bytes from `from` to the end of the file to `to`, in blocks, in the order that
    // never overwrites a byte before it is moved.
    void moveTail(long from, long to);

    platform::StagedFile &file_;
    int error_ = 0;
};

/** A TagLib file over a stream that is nothing but one tag at its start, for TagLib's tag classes to read from. */
class TagOnlyFile : public TagLib::File
{
public:
    explicit TagOnlyFile(TagLib::IOStream *stream)
        : TagLib::File(stream)
    { }
    TagLib::Tag *tag() const override { return nullptr; }
    TagLib::AudioProperties *audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

} // namespace engine
