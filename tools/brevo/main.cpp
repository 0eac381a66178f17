// Brevo: the power-supply capacity calculator of the suite, started by the environment.
#include "platform/widgets/qtprompt.h"
#include "tools/brevo/brevoapp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brevo"));
    QApplication::setOrganizationName(QStringLiteral("Tessaly"));
    g_InstallQtPromptService();
    CBrevoApp app;
    app.InitInstance();
    return 0;
}
