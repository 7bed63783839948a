// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/result_note.h"

#include "platform/file_note.h"

#include <charconv>

namespace engine {

namespace {

// The name under which the note text is stored with the file through platform::ReadFileNote and
// WriteFileNote.
constexpr char NoteName[] = "tallowmere.checked";
// The note's form: "1", the result's size and time, the source's, then, for a result that carries
// folder art, " art " and FolderArtText.
constexpr std::string_view Version = "1 ";
// ParseResultNote splits at the first occurrence of this mark and takes everything after it,
// unparsed, as the art text.
constexpr std::string_view ArtMark = " art ";

// Reads one decimal number and the separator after it, if any; false when there is none.
template<typename Number> bool TakeNumber(std::string_view &text, Number &number, bool last)
{
    // Fails when the text does not start with a number, or when the number overflows Number. A
    // minus sign is accepted only for the signed time fields.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    // The last number must end the text; anything after it rejects the note.
    if (last)
        return text.empty();
    if (!text.starts_with(' '))
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::string FolderArtText(const std::optional<platform::FileSnapshot> &art)
{
    // For example, art of 2048 bytes modified at 17 ns gives "2048 17".
    return art ? std::to_string(art->size) + ' ' + std::to_string(art->modifiedNs) : "none";
}

std::string ResultNoteText(const ResultNote &note)
{
    // For example, a 5000-byte result at 42 from a 9000-byte source at 41, with no art: "1 5000 42
    // 9000 41".
    return std::string(Version) + std::to_string(note.resultSize) + ' ' + std::to_string(note.resultModifiedNs) + ' '
        + std::to_string(note.sourceSize) + ' ' + std::to_string(note.sourceModifiedNs)
        + (note.folderArt ? std::string(ArtMark) + *note.folderArt : "");
}

std::optional<ResultNote> ParseResultNote(std::string_view text)
{
    ResultNote note;
    const std::size_t mark = text.find(ArtMark);
    if (mark != std::string_view::npos)
        note.folderArt = std::string(text.substr(mark + ArtMark.size()));
    // When there is no mark, substr(0, npos) keeps the whole text.
    std::string_view files = text.substr(0, mark);
    if (!files.starts_with(Version))
        return std::nullopt;
    files.remove_prefix(Version.size());
    if (!TakeNumber(files, note.resultSize, false) || !TakeNumber(files, note.resultModifiedNs, false)
        || !TakeNumber(files, note.sourceSize, false) || !TakeNumber(files, note.sourceModifiedNs, true))
        return std::nullopt;
    // Only the form this engine writes: a number with a leading zero or sign is another's.
    if (ResultNoteText(note) != text)
        return std::nullopt;
    return note;
}

std::optional<ResultNote> ReadResultNote(const std::filesystem::path &file)
{
    const std::optional<std::string> text = platform::ReadFileNote(file, NoteName);
    // Nothing when no note is stored or the text does not parse.
    return text ? ParseResultNote(*text) : std::nullopt;
}

std::optional<std::string> NotedFolderArt(const std::filesystem::path &destination)
{
    const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(destination);
    const std::optional<ResultNote> note = ReadResultNote(destination);
    // The note's art is returned only while the note's size and time still match the file now
    // under `destination`.
    if (!result || !note || !note->holdsFor(*result))
        return std::nullopt;
    return note->folderArt;
}

void NoteWholeResult(const std::filesystem::path &destination, const platform::FileSnapshot &source,
                     const std::optional<std::string> &folderArt)
{
    // The result's size and time are taken now, after naming, while the source's come from the
    // caller's snapshot. If the destination cannot be snapshotted, no note is written.
    if (const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(destination))
        platform::WriteFileNote(
            destination, NoteName,
            ResultNoteText({result->size, result->modifiedNs, source.size, source.modifiedNs, folderArt}));
}

} // namespace engine
