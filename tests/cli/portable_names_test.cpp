// SPDX-License-Identifier: GPL-3.0-or-later
// Result names valid on FAT, exFAT and NTFS, and the mounts that ask for them.
#include "cli/portable_file_system.h"
#include "cli/portable_name.h"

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
    std::size_t units = 0;
    for (const unsigned char c : text)
        units += (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1;
    return units;
}

// Within 255 UTF-16 units (FAT, exFAT, NTFS) and 255 bytes (what Linux takes for a name).
TEST(PortableName, CutsLongNamesOnACharacterBoundaryKeepingTheExtension)
{
    const struct
    {
        std::string character;
        std::size_t repeat;
    } cases[] = {{"a", 300}, {"é", 300}, {"\xF0\x9F\x8E\xB5", 200}, {"a ", 200}};
    for (const auto &c : cases) {
        std::string name;
        for (std::size_t i = 0; i < c.repeat; ++i)
            name += c.character;
        const std::string portable = cli::PortableName(name + ".m4a");
        SCOPED_TRACE(c.character);
        EXPECT_LE(Utf16Units(portable), 255u);
        EXPECT_LE(portable.size(), 255u);
        EXPECT_TRUE(Utf16Units(portable) >= 252u || portable.size() >= 252u) << portable.size();
        EXPECT_TRUE(portable.ends_with(".m4a"));
        EXPECT_NE(portable[portable.size() - 5], ' ');
        EXPECT_TRUE(name.starts_with(portable.substr(0, portable.size() - 4)));
    }
}

TEST(PortableFileSystem, TheMountHoldingAFolderSaysWhetherNamesMustBePortable)
{
    const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "40 22 8:17 / /media/stick rw,relatime shared:20 - vfat /dev/sdb1 rw,fmask=0022\n"
                              "41 22 7:0 / /media/my\\040card rw,relatime - fuseblk /dev/no-such-device rw,user_id=0\n"
                              "42 22 0:50 / /media/ex rw - exfat /dev/sdc1 rw\n"
                              "43 22 0:51 / /media/fuse rw - fuse.exfat /dev/sdd1 rw\n"
                              "44 22 0:52 / /media/win rw - ntfs3 /dev/sde1 rw\n"
                              "45 22 0:53 / /media/win3g rw - fuse.ntfs-3g /dev/sde2 rw\n"
                              "46 40 8:17 /sub /media/stick/bound rw - vfat /dev/sdb1 rw\n";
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
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto mount = platform::FindMount(table, c.major, c.minor, c.path);
        ASSERT_EQ(mount.has_value(), !c.mountPoint.empty());
        if (!mount)
            continue;
        EXPECT_EQ(mount->mountPoint, c.mountPoint);
        EXPECT_EQ(cli::NameRefusingFileSystem(*mount), c.fileSystem);
    }
}

} // namespace
