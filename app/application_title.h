// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/**
 * The application title for a product name: the name cut before its last space,
 * repeatedly, until it has at most 40 characters (always cut at least once).
 * A name without a space cannot be cut: invalid procedure call (error 5).
 */
QString ApplicationTitleFrom(const QString &productName);
