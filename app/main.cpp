#include "form1.h"
#include "guarded_application.h"
#include "qt_dialogs.h"
#include "settings.h"

#include <QDesktopServices>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    AppSettings settings;
    QtDialogs dialogs;
    app.setDialogs(&dialogs);

    Form1Services services;
    services.dialogs = &dialogs;
    services.settings = &settings;
    services.applicationFolder = QCoreApplication::applicationDirPath();
    services.desktopLookUp = [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); };
    services.homePage.uniform = UniformFromTimeOfDay;
    services.homePage.open = [](const QString &address) { QDesktopServices::openUrl(QUrl(address)); };
    services.endProcess = [] { std::_Exit(0); };
    services.openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    Form1 window(services);
    dialogs.setOwner(&window);
    window.Form_Load();
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
