// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/mp4_freeform_atoms.h"

#include <cstdint>
#include <vector>

namespace engine {

namespace {

constexpr std::size_t HeaderSize = 8;

// The four bytes are read big-endian; the caller must ensure that at + 4 lies within the string.
std::uint32_t Big32(const std::string &bytes, std::size_t at)
{
    const auto byte
        = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::string Big32Bytes(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The size counts the 8-byte header, so a body of 12 bytes gives an atom of 20.
std::string Atom(const char *type, const std::string &body)
{
    return Big32Bytes(static_cast<std::uint32_t>(HeaderSize + body.size())) + type + body;
}

// The offset of the child atom of `type` among the atoms in [begin, end), or npos.
std::size_t Child(const std::string &bytes, std::size_t begin, std::size_t end, const char *type)
{
    // Siblings are walked by their sizes; a size below 8 or one running past `end` stops the
    // search with npos.
    for (std::size_t at = begin; at + HeaderSize <= end;) {
        const std::uint32_t size = Big32(bytes, at);
        if (size < HeaderSize || size > end - at)
            return std::string::npos; // a 64-bit or damaged size: not one the muxer writes here
        if (bytes.compare(at + 4, 4, type) == 0)
            return at;
        at += size;
    }
    return std::string::npos;
}

} // namespace

bool AddFreeformAtoms(std::string &moov, const TagFields &fields)
{
    // The string must be exactly one moov atom, its size field equal to its length.
    if (moov.size() < HeaderSize || moov.compare(4, 4, "moov") != 0 || Big32(moov, 0) != moov.size())
        return false;
    // moov > udta > meta (a full atom: 4 bytes of version and flags before its children) > ilst
    std::vector<std::size_t> path{0};
    const std::size_t udta = Child(moov, HeaderSize, moov.size(), "udta");
    if (udta == std::string::npos)
        return false;
    path.push_back(udta);
    const std::size_t meta = Child(moov, udta + HeaderSize, udta + Big32(moov, udta), "meta");
    if (meta == std::string::npos)
        return false;
    path.push_back(meta);
    // The 4 bytes of meta's version and flags come before its first child.
    const std::size_t ilst = Child(moov, meta + HeaderSize + 4, meta + Big32(moov, meta), "ilst");
    if (ilst == std::string::npos)
        return false;
    path.push_back(ilst);

    const std::string noFlags(4, '\0');
    std::string atoms;
    for (const TagField &field : fields) {
        // Each field becomes a ---- atom holding mean, name and data; mean and name each start
        // with four zero bytes of version and flags, and data with type 1 and then four zero
        // bytes.
        atoms += Atom("----",
                      Atom("mean", noFlags + "com.apple.iTunes") + Atom("name", noFlags + field.key)
                          + Atom("data", Big32Bytes(1) + noFlags + field.value)); // type 1: UTF-8
    }
    // The atoms go at the end of ilst, after every byte at the recorded offsets, so those offsets
    // stay valid for the size updates.
    moov.insert(ilst + Big32(moov, ilst), atoms);
    // Each enclosing size grows by the same amount: an ilst of 100 bytes with 60 bytes added
    // becomes 160. With no fields nothing changes, and the result is still true.
    for (const std::size_t at : path)
        moov.replace(at, 4, Big32Bytes(static_cast<std::uint32_t>(Big32(moov, at) + atoms.size())));
    return true;
}

} // namespace engine
