#include "host_options.h"

namespace kelopane::host {

namespace {

const QStringList knownCommands = {"list", "scan", "ocr", "translate", "help"};

bool takeValue(const QStringList &args, qsizetype *index, QString *value, QString *error)
{
    const QString option = args.at(*index);
    if (*index + 1 >= args.size() || args.at(*index + 1).isEmpty()) {
        *error = QStringLiteral("option %1 needs a value").arg(option);
        return false;
    }
    *value = args.at(++*index);
    return true;
}

bool optionAllowed(const QString &command, const QString &option)
{
    if (option == "--plugin-dir")
        return true;
    if (option == "--json")
        return command != "help";
    if (option == "--annotate")
        return command == "scan" || command == "ocr";
    if (option == "--translate")
        return command == "ocr";
    if (option == "--to")
        return command == "translate";
    return false;
}

bool checkArgumentCount(const HostOptions &options, QString *error)
{
    const qsizetype count = options.arguments.size();
    if ((options.command == "scan" || options.command == "ocr") && count != 1) {
        *error = QStringLiteral("%1 needs exactly one IMAGE").arg(options.command);
        return false;
    }
    if ((options.command == "list" || options.command == "help") && count != 0) {
        *error = QStringLiteral("%1 takes no arguments").arg(options.command);
        return false;
    }
    if (options.command == "translate" && options.translateTo.trimmed().isEmpty()) {
        *error = QStringLiteral("translate needs --to LANG");
        return false;
    }
    return true;
}

} // namespace

bool parseHostOptions(const QStringList &args, HostOptions *options, QString *error)
{
    if (args.isEmpty()) {
        *error = QStringLiteral("no command given");
        return false;
    }
    options->command = args.first();
    if (options->command == "-h" || options->command == "--help")
        options->command = QStringLiteral("help");
    if (!knownCommands.contains(options->command)) {
        *error = QStringLiteral("unknown command: %1").arg(options->command);
        return false;
    }
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (optionsEnded || !arg.startsWith("--") || arg == "-") {
            options->arguments.append(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionAllowed(options->command, arg)) {
            *error = QStringLiteral("unknown option for %1: %2").arg(options->command, arg);
            return false;
        }
        QString value;
        if (arg == "--json") {
            options->json = true;
        } else if (!takeValue(args, &i, &value, error)) {
            return false;
        } else if (arg == "--plugin-dir") {
            options->pluginDirs.append(value);
        } else if (arg == "--annotate") {
            options->annotatePath = value;
        } else if (arg == "--translate") {
            options->translateTo = value;
        } else if (arg == "--to") {
            options->translateTo = value;
        }
    }
    return checkArgumentCount(*options, error);
}

QString hostUsage()
{
    return QStringLiteral(
        "usage: kelo-pane-host COMMAND [OPTIONS]\n"
        "  list [--json]                          the plugins found and whether they are available\n"
        "  scan IMAGE [--json] [--annotate OUT]   barcodes and 2-D codes in IMAGE\n"
        "  ocr IMAGE [--json] [--annotate OUT] [--translate LANG]\n"
        "                                         the text of IMAGE, optionally translated line by line\n"
        "  translate --to LANG [--json] [TEXT...] TEXT, or the lines of standard input, translated\n"
        "options for every command:\n"
        "  --plugin-dir DIR   look for plugins in DIR (repeatable); otherwise in the\n"
        "                     colon-separated KELO_PANE_PLUGIN_PATH, otherwise in the\n"
        "                     plugin folder beside this program\n"
        "exit status: 0 success, 1 the operation failed, 2 usage error, unreadable image\n"
        "             or no plugin of the needed type\n");
}

} // namespace kelopane::host
