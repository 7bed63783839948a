// SPDX-License-Identifier: GPL-3.0-or-later
#include "scoped_environment.h"

#include <QFile>

// The old value is kept only when the variable was set, so the destructor can tell set-to-empty
// from unset and restore exactly that. name_ keeps the caller's pointer, which must outlive the
// object.
ScopedEnvironment::ScopedEnvironment(const char *name, const std::optional<QString> &value)
    : name_(name)
    , old_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
{
    // The new value is encoded with QFile::encodeName; nullopt unsets the variable.
    if (value)
        qputenv(name, QFile::encodeName(*value));
    else
        qunsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (old_)
        qputenv(name_, *old_);
    else
        qunsetenv(name_);
}
