// SPDX-License-Identifier: GPL-3.0-or-later
// Result names valid on FAT, exFAT and NTFS, and the mounts that ask for them.
#include "cli/portable_file_system.h"
#include "cli/portable_name.h"
#include "platform/name_refusing_file_system.h"

#include "support/media_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PortableName, MakesEachRefusedNameValid)
{
    const struct
    {
        std::string name;
        std::string portable;
    } cases[] = {
        {"01 Plain.m4a", "01 Plain.m4a"},
        {"08 C8 The End?.m4a", "08 C8 The End_.m4a"},
        {"a:b*c\"d<e>f|g\\h.m4a", "a_b_c_d_e_f_g_h.m4a"},
        {"tab\there\x01.m4a", "tab_here_.m4a"},
        {"csi\xc2\x9b\x7f.m4a", "csi__.m4a"},
        {"Live...", "Live"},
        {"trailing. .m4a", "trailing. .m4a"},
        {"Ends . ", "Ends"},
        {"CON.m4a", "CON_.m4a"},
        {"con", "con_"},
        {"Nul.tar.gz", "Nul_.tar.gz"},
        {"COM1.m4a", "COM1_.m4a"},
        {"lpt9", "lpt9_"},
        {"COM0.m4a", "COM0.m4a"},
        {"CONSOLE.m4a", "CONSOLE.m4a"},
        {"...", "_"},
        {"Søren – Été.m4a", "Søren – Été.m4a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cli::PortableName(c.name), c.portable) << c.name;
}

// UTF-16 units of UTF-8 text.
std::size_t Utf16Units(const std::string &text)
{
    // A continuation byte (10xxxxxx) adds nothing. A lead byte from 0xF0 starts a four-byte
    // character, which UTF-16 stores as a surrogate pair, so it counts 2. Every other lead byte
    // counts 1. For example, "é" in two bytes counts 1.
    std::size_t units = 0;
    for (const unsigned char c : text)
        units += (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1;
    return units;
}

// Within 255 UTF-16 units (FAT, exFAT, NTFS) and the bytes the destination takes: 255 where Linux
// counts bytes, up to 765 where only the UTF-16 units count.
TEST(PortableName, CutsLongNamesOnACharacterBoundaryKeepingTheExtension)
{
    const struct
    {
        std::string character;
        std::size_t repeat;
        std::size_t maxBytes;
        // Worked for the byte limit of 255, where ".m4a" leaves 251 bytes: 125 two-byte "é" take
        // 250 bytes, giving 125 + 4 = 129 units; 83 three-byte characters give 87 units; 62
        // four-byte characters give 62 × 2 + 4 = 128 units. Under the UTF-16 limit the 251 units
        // left hold 125 four-byte characters at 2 units each, so 254 and not 255.
        std::size_t units; // of the portable name
    } cases[] = {
        {"a", 300, cli::NameMaxBytes, 255},
        {"a", 300, cli::Utf16NameMaxBytes, 255},
        {"a ", 200, cli::NameMaxBytes, 255},
        {"é", 300, cli::NameMaxBytes, 129},
        {"é", 300, cli::Utf16NameMaxBytes, 255},
        {"\xE6\x97\xA5", 300, cli::NameMaxBytes, 87},
        {"\xE6\x97\xA5", 300, cli::Utf16NameMaxBytes, 255},
        {"\xF0\x9F\x8E\xB5", 200, cli::NameMaxBytes, 128},
        {"\xF0\x9F\x8E\xB5", 200, cli::Utf16NameMaxBytes, 254},
    };
    for (const auto &c : cases) {
        std::string name;
        for (std::size_t i = 0; i < c.repeat; ++i)
            name += c.character;
        const std::string portable = cli::PortableName(name + ".m4a", c.maxBytes);
        SCOPED_TRACE(c.character + " within " + std::to_string(c.maxBytes) + " bytes");
        EXPECT_EQ(Utf16Units(portable), c.units);
        EXPECT_LE(portable.size(), c.maxBytes);
        EXPECT_TRUE(portable.ends_with(".m4a"));
        // The character just before ".m4a" must not be a space, so a cut that lands after one of
        // the "a " pairs cannot leave a trailing space on the stem.
        EXPECT_NE(portable[portable.size() - 5], ' ');
        // The kept stem must be a prefix of the uncut name, so the cut only drops characters from
        // the end and never rewrites them.
        EXPECT_TRUE(name.starts_with(portable.substr(0, portable.size() - 4)));
    }
    // 255 units in 757 bytes: whole where only units count, else cut to 83 characters.
    std::string stem;
    for (int i = 0; i < 251; ++i)
        stem += "\xE6\x97\xA5";
    // The stem is 251 × 3 = 753 bytes and ".m4a" brings it to 757.
    EXPECT_EQ(cli::PortableName(stem + ".m4a", cli::Utf16NameMaxBytes), stem + ".m4a");
    // With no limit given, the result must equal the cut to 83 characters: 83 × 3 + 4 = 253 bytes
    // fits in 255, while 84 characters would need 256.
    EXPECT_EQ(cli::PortableName(stem + ".m4a"), stem.substr(0, 83 * 3) + ".m4a");
}

// An image of `megabytes` made by `mkfs` with `arguments` (the image's path last); false when it cannot.
bool MakeImage(const QString &image, int megabytes, const QString &mkfs, QStringList arguments)
{
    // The parameter is a copy, so appending the image's path leaves the caller's list untouched.
    arguments << image;
    // The && skips mkfs when truncate could not make the file of the given size.
    return RunProcess("truncate", {"-s", QString::number(megabytes) + "M", image}).exitCode == 0
        && RunProcess(mkfs, arguments).exitCode == 0;
}

TEST(PortableFileSystem, TheMountHoldingAFolderSaysWhetherNamesMustBePortable)
{
    const QTemporaryDir folder;
    const QString fatImage = folder.filePath("fat.img");
    // A real FAT32 image, so that mount 48, which names it by absolute path, can be recognised
    // from its boot sector.
    ASSERT_TRUE(MakeImage(fatImage, 40, "mkfs.vfat", {"-F", "32"}));
    // The lines follow the mountinfo layout: mount ID, parent ID, major:minor, root, mount point,
    // options and optional fields, then "-", the type, the source and the super options. "\040" is
    // the octal escape for the space in "/media/my card".
    const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "40 22 8:17 / /media/stick rw,relatime shared:20 - vfat /dev/sdb1 rw,fmask=0022\n"
                              "41 22 7:0 / /media/my\\040card rw,relatime - fuseblk /dev/no-such-device rw,user_id=0\n"
                              "42 22 0:50 / /media/ex rw - exfat /dev/sdc1 rw\n"
                              "43 22 0:51 / /media/fuse rw - fuse.exfat /dev/sdd1 rw\n"
                              "44 22 0:52 / /media/win rw - ntfs3 /dev/sde1 rw\n"
                              "45 22 0:53 / /media/win3g rw - fuse.ntfs-3g /dev/sde2 rw\n"
                              "46 40 8:17 /sub /media/stick/bound rw - vfat /dev/sdb1 rw\n"
                              "47 22 0:54 / /media/fusefat rw - fuse.fusefat fusefat rw,user_id=0\n"
                              "48 22 0:55 / /media/image rw - fuse.anyfat "
        + fatImage.toStdString()
        + " rw\n"
          "49 22 0:56 / /media/named rw - fuse.anyfat fat.img rw\n"
          "50 22 0:57 / /media/remote rw - fuse.sshfs me@host:/music rw\n"
          "51 22 0:58 / /media/plain rw - fuse "
        + folder.path().toStdString() + " rw\n";
    const struct
    {
        unsigned major, minor;
        std::string path;
        std::string mountPoint;
        std::string fileSystem;
    } cases[] = {
        {8, 1, "/home/me/Music", "/", ""},
        {8, 17, "/media/stick/Music", "/media/stick", "FAT"},
        {8, 17, "/media/stick/bound/x", "/media/stick/bound", "FAT"},
        {8, 17, "/media/sticky", "", ""},
        {7, 0, "/media/my card/Music", "/media/my card", "exFAT or NTFS"},
        {0, 50, "/media/ex", "/media/ex", "exFAT"},
        {0, 51, "/media/fuse/a", "/media/fuse", "exFAT"},
        {0, 52, "/media/win/a", "/media/win", "NTFS"},
        {0, 53, "/media/win3g/a", "/media/win3g", "NTFS"},
        {0, 54, "/media/fusefat/a", "/media/fusefat", "FAT"},
        // Any FUSE driver serving an image by its absolute path: the image's boot sector tells.
        {0, 55, "/media/image/a", "/media/image", "FAT"},
        // A relative source is a name, never opened from wherever the program runs.
        {0, 56, "/media/named/a", "/media/named", ""},
        {0, 57, "/media/remote/a", "/media/remote", ""},
        {0, 58, "/media/plain/a", "/media/plain", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto mount = platform::FindMount(table, c.major, c.minor, c.path);
        // A mount is expected exactly when a mount point is given. For "/media/sticky" there is
        // none, because "/media/stick" matches only on a whole path component. For
        // "/media/stick/bound/x" the deeper mount 46 is chosen over 40.
        ASSERT_EQ(mount.has_value(), !c.mountPoint.empty());
        if (!mount)
            continue;
        EXPECT_EQ(mount->mountPoint, c.mountPoint);
        EXPECT_EQ(platform::NameRefusingFileSystem(*mount), c.fileSystem);
    }
}

TEST(PortableFileSystem, ABootSectorNamesItsFileSystemAndNothingElseIsTakenForOne)
{
    const QTemporaryDir folder;
    const struct
    {
        const char *image;
        int megabytes;
        const char *mkfs;
        QStringList arguments;
        std::string fileSystem;
    } cases[] = {
        {"fat12.img", 4, "mkfs.vfat", {"-F", "12"}, "FAT"},
        {"fat16.img", 20, "mkfs.vfat", {"-F", "16"}, "FAT"},
        {"fat32.img", 40, "mkfs.vfat", {"-F", "32"}, "FAT"},
        {"exfat.img", 8, "mkfs.exfat", {}, "exFAT"},
        {"ext4.img", 8, "mkfs.ext4", {"-q"}, ""},
        {"zeros.img", 1, "true", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        const QString image = folder.filePath(c.image);
        ASSERT_TRUE(MakeImage(image, c.megabytes, c.mkfs, c.arguments));
        EXPECT_EQ(platform::BootSectorFileSystem(image.toStdString()), c.fileSystem);
    }
    // "FAT" where FAT12/16 and FAT32 name their type, but no boot signature: not taken for FAT.
    QByteArray unsignedSector(512, ' ');
    unsignedSector.replace(54, 3, "FAT").replace(82, 3, "FAT");
    ASSERT_TRUE(WriteBytes(folder.filePath("text.img"), unsignedSector));
    EXPECT_EQ(platform::BootSectorFileSystem(folder.filePath("text.img").toStdString()), "");
    // A folder passed as the image yields "" like any other non-image.
    EXPECT_EQ(platform::BootSectorFileSystem(folder.path().toStdString()), "");
}

} // namespace
