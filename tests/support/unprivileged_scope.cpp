// SPDX-License-Identifier: GPL-3.0-or-later
#include "unprivileged_scope.h"

#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

UnprivilegedScope::UnprivilegedScope()
{
    if (::geteuid() != 0) {
        unprivileged_ = true;
        return;
    }
    const passwd *user = ::getpwnam("nobody");
    const group *nogroup = ::getgrnam("nogroup");
    if (!user || !nogroup)
        return;
    group_ = ::getegid();
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return;
    groups_.resize(static_cast<std::size_t>(count));
    if (::getgroups(count, groups_.data()) != count)
        return;
    // glibc makes every thread take these, as POSIX asks; the effective user last, as it gives up
    // the right to change the others. The real and saved user stay root, to come back.
    switched_ = true;
    unprivileged_ = ::setgroups(0, nullptr) == 0 && ::setegid(nogroup->gr_gid) == 0 && ::seteuid(user->pw_uid) == 0;
}

UnprivilegedScope::~UnprivilegedScope()
{
    if (!switched_)
        return;
    // A test process left acting as nobody would fail every later test for a false reason.
    if ((::geteuid() != 0 && ::seteuid(0) != 0) || ::setegid(group_) != 0
        || ::setgroups(groups_.size(), groups_.data()) != 0)
        std::abort();
}
