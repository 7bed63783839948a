// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_files.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

void WriteTestFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // Truncate keeps a longer earlier file from leaving its tail behind the new content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
    file.close();
    // Permissions are set after close, so a read-only mode cannot block the write itself.
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

QByteArray ReadTestFile(const QString &path)
{
    QFile file(path);
    // Any failure to open, a missing file included, gives an empty array, the same as an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

StdoutToFile::StdoutToFile(const QString &path)
{
    // Flushing first sends output buffered before the redirection to the old standard output
    // rather than into the file.
    std::fflush(stdout);
    // A duplicate of the original standard output descriptor, which the destructor puts back with
    // dup2.
    saved_ = ::dup(STDOUT_FILENO);
    const int target = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(target, STDOUT_FILENO);
    ::close(target);
}

StdoutToFile::~StdoutToFile()
{
    // Flushing before the switch back makes everything written during this object's lifetime land
    // in the file.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : name_(name)
    , wasSet_(qEnvironmentVariableIsSet(name))
    , old_(qgetenv(name))
{
    // wasSet_ and old_ are taken before the variable is overwritten. That lets the destructor
    // restore the old value, or unset the variable if it was absent.
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (wasSet_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

ScopedUnset::ScopedUnset(const char *name)
    : name_(name)
    , wasSet_(qEnvironmentVariableIsSet(name))
    , old_(qgetenv(name))
{
    qunsetenv(name);
}

ScopedUnset::~ScopedUnset()
{
    // Nothing is restored when the variable was absent before.
    if (wasSet_)
        qputenv(name_, old_);
}
