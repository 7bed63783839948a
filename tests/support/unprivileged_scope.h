// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <vector>

/**
 * Root passes every permission check, so a check of a refused permission cannot fail for it.
 * When the test runs as root, the whole process (every thread, and every program it starts) acts
 * as nobody in nogroup while the object lives, and as root again afterwards; otherwise nothing
 * changes. Files meanwhile made belong to nobody, and the folders the test uses must let nobody in.
 */
class UnprivilegedScope
{
public:
    UnprivilegedScope();
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

    /** False when the process is root and could not give up being root. */
    bool unprivileged() const { return unprivileged_; }

private:
    bool switched_ = false;
    bool unprivileged_ = false;
    gid_t group_ = 0;
    std::vector<gid_t> groups_;
};
