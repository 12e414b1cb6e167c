#include "host_options.h"
#include "host_output.h"
#include "list_command.h"
#include "ocr_command.h"
#include "plugin_catalog.h"
#include "scan_command.h"
#include "translate_command.h"

#include <QGuiApplication>

using namespace kelopane::host;

namespace {

int runCommand(const HostOptions &options)
{
    if (options.command == "help") {
        printLine(hostUsage());
        return ExitOk;
    }
    PluginCatalog catalog(pluginSearchDirs(options.pluginDirs));
    if (options.command == "list")
        return runList(options, &catalog);
    if (options.command == "scan")
        return runScan(options, &catalog);
    if (options.command == "ocr")
        return runOcr(options, &catalog);
    return runTranslate(options, &catalog);
}

} // namespace

int main(int argc, char **argv)
{
    // A command-line tool needs no display; fonts for annotations still work offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelo-pane-host"));

    HostOptions options;
    QString error;
    if (!parseHostOptions(app.arguments().mid(1), &options, &error)) {
        printError(QStringLiteral("kelo-pane-host: %1").arg(error));
        printError(QStringLiteral("try 'kelo-pane-host help'"));
        return ExitUsage;
    }
    return runCommand(options);
}
