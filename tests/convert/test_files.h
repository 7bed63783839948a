// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <ostream>

/** Lets test failures show texts readably. */
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

/** Permissions of a program file: owner may read, write and run it. */
inline constexpr QFileDevice::Permissions OwnerProgram
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions OwnerDocument = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/** Writes a file whole and sets its permissions; fails the test when it cannot. */
void WriteTestFile(const QString &path, const QByteArray &content,
                   QFileDevice::Permissions permissions = OwnerDocument);
/** The whole content of a file; empty when it cannot be read. */
QByteArray ReadTestFile(const QString &path);

/** Sends this process's standard output to a file for its lifetime. */
class StdoutToFile
{
public:
    explicit StdoutToFile(const QString &path);
    ~StdoutToFile();
    StdoutToFile(const StdoutToFile &) = delete;
    StdoutToFile &operator=(const StdoutToFile &) = delete;

private:
    int saved_;
};

/** Sets an environment variable for its lifetime, restoring the old value (or its absence). */
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *name_;
    bool wasSet_;
    QByteArray old_;
};

/** Removes an environment variable for its lifetime. */
class ScopedUnset
{
public:
    explicit ScopedUnset(const char *name);
    ~ScopedUnset();
    ScopedUnset(const ScopedUnset &) = delete;
    ScopedUnset &operator=(const ScopedUnset &) = delete;

private:
    const char *name_;
    bool wasSet_;
    QByteArray old_;
};
