#include "host_options.h"
#include "host_output.h"
#include "list_command.h"
#include "ocr_command.h"
#include "plugin_catalog.h"
#include "scan_command.h"
#include "translate_command.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

using namespace kelopane::host;

namespace {

int runCommand(const HostOptions &options)
{
    if (options.command == "help"_L1) {
        printLine(options.helpText);
        return ExitOk;
    }
    if (options.command == "version"_L1) {
        printLine(hostVersion());
        return ExitOk;
    }
    PluginCatalog catalog(pluginSearchDirs(options.pluginDirs));
    if (options.command == "list"_L1)
        return runList(options, &catalog);
    if (options.command == "scan"_L1)
        return runScan(options, &catalog);
    if (options.command == "ocr"_L1)
        return runOcr(options, &catalog);
    return runTranslate(options, &catalog);
}

// The sanitizers look for leaks and report as the process ends.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Once a command has printed and written everything, and its plugin objects
// are deleted, what is left (the application object, the libraries' static
// objects and threads) the system releases in a fraction of the some 25 ms
// their destructors take, on every call.
[[noreturn]] void leave(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    // A command-line tool never needs a display, also over ssh or from cron with
    // a desktop session's QT_QPA_PLATFORM exported; fonts for annotations still work.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, so that none of the user's arguments is
    // taken for one of its own options (-platform, -display, -reverse, ...).
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QCoreApplication::setApplicationName(u"kelo-pane-host"_s);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    HostOptions options;
    QString error;
    if (!parseHostOptions(args, &options, &error)) {
        printError(u"kelo-pane-host: %1"_s.arg(error));
        printError(options.command.isEmpty() ? u"try 'kelo-pane-host --help'"_s
                                             : u"try 'kelo-pane-host %1 --help'"_s.arg(options.command));
        return ExitUsage;
    }
    const int code = runCommand(options);
    if (!kSanitized)
        leave(code);
    return code;
}
