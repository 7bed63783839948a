// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_system.h"
#include "platform/file_mode.h"
#include "platform/staged_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class UniqueFd
{
public:
    explicit UniqueFd(int fd = -1)
        : fd_(fd)
    { }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    /** Closes now and reports the close's own failure (a late write error shows here). */
    int close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

/**
 * Reads a folder's entries straight from getdents64 into one buffer: opendir
 * would add a status call and descriptor flag calls for every folder.
 */
class DirectoryReader
{
public:
    explicit DirectoryReader(const QString &folder)
    {
        const QByteArray native = QFile::encodeName(folder);
        fd_ = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            error_ = errno;
    }
    DirectoryReader(const DirectoryReader &) = delete;
    DirectoryReader &operator=(const DirectoryReader &) = delete;
    ~DirectoryReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int error() const { return error_; }
    int fd() const { return fd_; }

    /** The next entry, or null at the end; a failed read leaves its errno in error(). */
    const dirent64 *next()
    {
        while (offset_ >= filled_) {
            const ssize_t got = ::getdents64(fd_, buffer_, sizeof buffer_);
            if (got <= 0) {
                if (got < 0)
                    error_ = errno;
                return nullptr;
            }
            filled_ = got;
            offset_ = 0;
        }
        const auto *entry = reinterpret_cast<const dirent64 *>(buffer_ + offset_);
        offset_ += entry->d_reclen;
        return entry;
    }

private:
    int fd_ = -1;
    int error_ = 0;
    alignas(dirent64) char buffer_[32 * 1024];
    ssize_t filled_ = 0;
    ssize_t offset_ = 0;
};

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

/** Decodes a name; false when the text would not encode back to the same bytes. */
bool DecodeExactly(const char *bytes, QString &name)
{
    const char *p = bytes;
    while (*p && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    if (!*p) {
        name = QString::fromLatin1(bytes, p - bytes);
        return true;
    }
    name = QFile::decodeName(bytes);
    return QFile::encodeName(name) == bytes;
}

bool StatRegularFile(int folderFd, const char *name)
{
    struct stat status;
    return ::fstatat(folderFd, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

int WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

/** Copies up to length bytes from the current offsets; stops early at the end of the source. */
CopyFailure CopyRange(int from, int to, off_t length, qint64 &copied, const CopyWatch &watch)
{
    char buffer[128 * 1024];
    while (length > 0) {
        const ssize_t got = ::read(from, buffer, static_cast<size_t>(std::min<off_t>(length, sizeof buffer)));
        if (got == 0)
            return {};
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {errno, true};
        }
        if (const int error = WriteAll(to, buffer, got))
            return {error, false};
        length -= got;
        copied += got;
        if (watch && !watch(copied))
            return {ECANCELED, false};
    }
    return {};
}

/**
 * Copies the source's data and leaves its holes as holes, so a sparse file costs no
 * more space or time to copy than the data it holds; the copy gets the source's size.
 */
CopyFailure CopyBytes(int from, int to, off_t size, const CopyWatch &watch)
{
    off_t offset = 0;
    qint64 copied = 0;
    while (offset < size) {
        off_t data = ::lseek(from, offset, SEEK_DATA);
        off_t hole = data >= 0 ? ::lseek(from, data, SEEK_HOLE) : -1;
        if (data < 0 && errno == ENXIO)
            break; // nothing but a hole is left
        if (hole < 0) {
            // A file system that cannot tell: everything counts as data.
            if (errno != EINVAL && errno != EOPNOTSUPP)
                return {errno, true};
            data = offset;
            hole = size;
        }
        if (::lseek(from, data, SEEK_SET) < 0)
            return {errno, true};
        if (::lseek(to, data, SEEK_SET) < 0)
            return {errno, false};
        if (const CopyFailure failure = CopyRange(from, to, std::min(hole, size) - data, copied, watch); failure.error)
            return failure;
        offset = hole;
    }
    // Only a file that ends in a hole needs its size set; some file systems (FAT through FUSE)
    // refuse ftruncate altogether.
    struct stat written = {};
    if (::fstat(to, &written) == 0 && written.st_size == size)
        return {};
    return {::ftruncate(to, size) == 0 ? 0 : errno, false};
}

/** Fills the temporary file and gives it the source's time. */
CopyFailure FillCopy(int source, const struct stat &sourceStatus, int copy, const CopyWatch &watch)
{
    if (const CopyFailure failure = CopyBytes(source, copy, sourceStatus.st_size, watch); failure.error)
        return failure;
    const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStatus.st_mtim};
    if (::futimens(copy, times) != 0)
        return {errno, false};
    return {};
}
} // namespace

int ReadFileAttributes(const QString &path, int &attributes)
{
    QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return ENOENT;
    // Without its trailing separators the path shows a link as a link; with them it
    // must lead to a folder.
    qsizetype end = native.size();
    while (end > 1 && native[end - 1] == '/')
        --end;
    const bool mustBeFolder = end < native.size();
    native.truncate(end);

    struct stat entry;
    if (::lstat(native.constData(), &entry) != 0)
        return errno;
    int value = 0;
    struct stat resolved = entry;
    bool known = true;
    if (S_ISLNK(entry.st_mode)) {
        value |= FileAttribute::Alias;
        known = ::stat(native.constData(), &resolved) == 0;
    }
    if (mustBeFolder && !(known && S_ISDIR(resolved.st_mode)))
        return known ? ENOTDIR : ENOENT;
    if (known) {
        if (S_ISDIR(resolved.st_mode))
            value |= FileAttribute::Directory;
        else if (S_ISREG(resolved.st_mode))
            value |= FileAttribute::Archive;
        if (!(resolved.st_mode & S_IWUSR))
            value |= FileAttribute::ReadOnly;
    }
    const char *name = native.constData() + native.lastIndexOf('/') + 1;
    if (name[0] == '.' && !IsDotOrDotDot(name))
        value |= FileAttribute::Hidden;
    attributes = value;
    return 0;
}

bool NameMayBeHidden(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

int ReadModifiedTime(const QString &path, qint64 &secondsSinceEpoch)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0)
        return errno;
    secondsSinceEpoch = status.st_mtim.tv_sec;
    return 0;
}

bool OpensAsFile(const QString &path)
{
    // Opening without access rights (O_PATH) succeeds exactly when the path
    // resolves, so stat answers the same question in one call.
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    return ::stat(native.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsSameEntry(const QString &first, const QString &second)
{
    struct stat a;
    struct stat b;
    return ::stat(QFile::encodeName(first).constData(), &a) == 0
        && ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {
int ReadIdentity(const QString &path, EntryIdentity &identity, bool folderOnly)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0)
        return errno;
    if (folderOnly && !S_ISDIR(status.st_mode))
        return ENOTDIR;
    identity = {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
    return 0;
}
} // namespace

int ReadDirectoryIdentity(const QString &path, EntryIdentity &identity)
{
    return ReadIdentity(path, identity, true);
}

int ReadEntryIdentity(const QString &path, EntryIdentity &identity)
{
    return ReadIdentity(path, identity, false);
}

int ListSubFolders(const QString &folder, QStringList &names)
{
    DirectoryReader directory(folder);
    if (directory.error())
        return directory.error();
    while (const dirent64 *entry = directory.next()) {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status;
            isFolder = ::fstatat(directory.fd(), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        if (isFolder)
            names.append(QFile::decodeName(entry->d_name));
    }
    return directory.error();
}

int ListFiles(const QString &folder, const std::function<bool(const QString &)> &wanted, QStringList &names)
{
    DirectoryReader directory(folder);
    if (directory.error())
        return directory.error();
    // A name under the folder resolves only with search permission on it. Given
    // that, the listed type already says whether a name opens as a regular file;
    // only links and untyped entries need a look of their own.
    if (::faccessat(directory.fd(), ".", X_OK, AT_EACCESS) != 0)
        return 0;
    QString name;
    while (const dirent64 *entry = directory.next()) {
        const unsigned char type = entry->d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        if (!DecodeExactly(entry->d_name, name) || !wanted(name))
            continue;
        if (type != DT_REG && !StatRegularFile(directory.fd(), entry->d_name))
            continue;
        names.append(name);
    }
    return directory.error();
}

int DeleteFileEntry(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    return ::unlink(native.constData()) == 0 ? 0 : errno;
}

int CopyFileReplacing(const QString &source, const QString &target, int permissions)
{
    return CopyFileWatched(source, target, permissions, {}).error;
}

CopyFailure CopyFileWatched(const QString &source, const QString &target, int permissions, const CopyWatch &watch)
{
    const QByteArray nativeSource = QFile::encodeName(source);
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (nativeSource.isEmpty())
        return {ENOENT, true};
    if (nativeTarget.isEmpty())
        return {ENOENT, false};

    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    UniqueFd input(::open(nativeSource.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (input.get() < 0)
        return {errno, true};
    struct stat sourceStatus;
    if (::fstat(input.get(), &sourceStatus) != 0)
        return {errno, true};
    if (!S_ISREG(sourceStatus.st_mode))
        return {S_ISDIR(sourceStatus.st_mode) ? EISDIR : EINVAL, true};

    try {
        // A staged file: a copy cut off by a kill is found and removed by a later run.
        platform::StagedFile copy{std::filesystem::path(nativeTarget.toStdString())};
        // Only the permission bits travel, never set-user-ID and the like.
        copy.setMode((permissions >= 0 ? static_cast<mode_t>(permissions) : sourceStatus.st_mode) & 0777);
        if (const CopyFailure failure = FillCopy(input.get(), sourceStatus, copy.handle(), watch); failure.error)
            return failure;
        if (watch && !watch(sourceStatus.st_size))
            return {ECANCELED, false};
        copy.commit();
    } catch (const std::system_error &error) {
        return {error.code().value(), false};
    }
    return {};
}

int WriteFileBytes(const QString &path, QByteArrayView bytes)
{
    const QByteArray native = QFile::encodeName(path);
    UniqueFd file(::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.get() < 0)
        return errno;
    const int error = WriteAll(file.get(), bytes.data(), bytes.size());
    const int closeError = file.close();
    return error ? error : closeError;
}

bool EntryExists(const QString &path)
{
    struct stat entry;
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

int ReplaceWithOwnFile(const QString &path, QByteArrayView bytes, unsigned permissions)
{
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return errno;
    UniqueFd file(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (file.get() < 0)
        return errno;
    int error = WriteAll(file.get(), bytes.data(), bytes.size());
    // Exactly these bits, whatever the umask left of them.
    if (!error)
        error = platform::SetModeWhereKept(file.get(), static_cast<mode_t>(permissions));
    const int closeError = file.close();
    if (!error)
        error = closeError;
    if (error)
        ::unlink(native.constData());
    return error;
}

QString EntryOwnerName(const QString &path)
{
    struct stat entry;
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return {};
    const passwd *owner = ::getpwuid(entry.st_uid);
    return owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(entry.st_uid);
}
