// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/cover_picture.h"

#include "engine/bitstream/byte_order.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

constexpr std::string_view JpegStart("\xFF\xD8", 2);
constexpr std::string_view JpegEnd("\xFF\xD9", 2);
constexpr std::string_view PngSignature("\x89PNG\r\n\x1A\n", 8);
constexpr std::string_view PngEnd("IEND\xAE\x42\x60\x82", 8);

// A size field; one too large for an int counts as none.
int SizeField(std::string_view bytes, std::size_t at, std::size_t count)
{
    const std::uint64_t value = engine::BigEndian(reinterpret_cast<const unsigned char *>(bytes.data()) + at, count);
    return value > 0x7FFFFFFF ? 0 : static_cast<int>(value);
}

// The size a JPEG's start-of-frame segment declares; the segments before it are stepped over.
void ReadJpegSize(std::string_view bytes, int &width, int &height)
{
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF)
            return;
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const int length = SizeField(bytes, at + 2, 2);
        const bool startOfFrame
            = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > bytes.size())
                return;
            height = SizeField(bytes, at + 5, 2);
            width = SizeField(bytes, at + 7, 2);
            return;
        }
        if (marker == 0xDA || length < 2) // the image data starts before any frame header
            return;
        at += 2 + static_cast<std::size_t>(length);
    }
}

// The kind of an image that is neither JPEG nor PNG, from its signature; empty when unknown.
std::string OtherKindName(std::string_view bytes)
{
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
        return "gif";
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
        return "webp";
    if (bytes.starts_with("BM"))
        return "bmp";
    if (bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4)))
        return "tiff";
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") {
        const std::string_view brand = bytes.substr(8, 4);
        if (brand == "avif" || brand == "avis")
            return "avif";
        if (brand == "heic" || brand == "heix" || brand == "mif1")
            return "heif";
    }
    if (bytes.starts_with("\xFF\x0A") || bytes.starts_with(std::string_view("\0\0\0\x0CJXL ", 8)))
        return "jpegxl";
    return {};
}

// Whether a picture's declared type (a MIME type, an ID3v2.2 format, a codec's name) is JPEG or PNG.
bool NamesJpegOrPng(std::string_view type)
{
    std::string lower(type);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view name : {"image/jpeg", "image/jpg", "image/pjpeg", "image/png", "jpeg", "jpg", "png", "mjpeg"})
        if (lower == name)
            return true;
    return false;
}

} // namespace

std::string CoverProblem(const CoverPicture &picture)
{
    if (picture.unreadable)
        return "it is damaged or cut short";
    if (picture.bytes.empty())
        return "it is empty";
    switch (picture.kind) {
    case CoverPicture::Kind::Jpeg: {
        // A complete JPEG ends with its end-of-image marker; some writers pad it with zeros.
        const std::string_view bytes(picture.bytes);
        const std::string_view image = bytes.substr(0, bytes.find_last_not_of('\0') + 1);
        if (!image.starts_with(JpegStart) || !image.ends_with(JpegEnd))
            return "it is damaged or cut short";
        break;
    }
    case CoverPicture::Kind::Png:
        if (!std::string_view(picture.bytes).starts_with(PngSignature)
            || !std::string_view(picture.bytes).ends_with(PngEnd))
            return "it is damaged or cut short";
        break;
    case CoverPicture::Kind::Other:
        // Bytes that are no image under a JPEG or PNG type are that image spoiled.
        if (NamesJpegOrPng(picture.kindName))
            return "it is damaged or cut short";
        return "it is " + (picture.kindName.empty() ? std::string("an unknown format") : picture.kindName)
            + ", not JPEG or PNG";
    }
    if (picture.width <= 0 || picture.height <= 0)
        return "its size cannot be read";
    return {};
}

CoverPicture PictureFromImageBytes(std::string bytes)
{
    CoverPicture picture;
    const std::string_view view(bytes);
    if (view.starts_with(JpegStart)) {
        picture.kind = CoverPicture::Kind::Jpeg;
        ReadJpegSize(view, picture.width, picture.height);
    } else if (view.starts_with(PngSignature)) {
        picture.kind = CoverPicture::Kind::Png;
        // The first chunk is IHDR: its width and height follow its length and name.
        if (view.size() >= 24 && view.substr(12, 4) == "IHDR") {
            picture.width = SizeField(view, 16, 4);
            picture.height = SizeField(view, 20, 4);
        }
    } else {
        picture.kindName = OtherKindName(view);
    }
    picture.bytes = std::move(bytes);
    return picture;
}

} // namespace engine
