// SPDX-License-Identifier: GPL-3.0-or-later
#include "home_page.h"

#include "base/app_identity.h"

#include <QRandomGenerator>
#include <QTime>

bool HomePageVisit::OpenHomePageAtRandom() const
{
    // uniform() in [0, 1) times 100 truncates to 0..99, so n is 1..100; 0.065 gives 7 and opens
    // the page, 0.07 gives 8 and does not.
    const int n = static_cast<int>(uniform() * 100) + 1;
    if (n != 7)
        return false;
    open(QString::fromLatin1(AppIdentity::HomePage));
    return true;
}

double UniformFromTimeOfDay()
{
    QRandomGenerator generator(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay()));
    return generator.generateDouble();
}
