/*
 * Turns the command line into a HostOptions, or into an error message and false. A table of
 * commands drives both the parser and the per-command help: parseHostOptions finds the command's
 * row, builds a QCommandLineParser from it, then runs takeValues, which copies the values, and
 * checkOptions, which refuses counts and combinations that do not fit the command. A --help or
 * --version option ends this early, before values are copied. Nothing here prints.
 */
#include "host_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

struct CommandUsage
{
    QString name;
    QString syntax;
    QString description;
    // Long names without dashes; setUpParser has commandOption turn each into a parser option, and
    // takeValues reads no others besides plugin-dir.
    QStringList options;
};

// Built on the first call and kept until the program ends, so the pointers findCommand returns
// into it stay valid.
const QList<CommandUsage> &commandUsages()
{
    static const QList<CommandUsage> usages = {
        {u"list"_s, u"[OPTIONS]"_s, u"the plugins found and whether they are available"_s, {u"json"_s}},
        {u"scan"_s, u"[OPTIONS] IMAGE..."_s, u"barcodes and 2-D codes in each IMAGE"_s,
         {u"json"_s, u"text"_s, u"annotate"_s}},
        {u"ocr"_s, u"[OPTIONS] IMAGE..."_s, u"the text of each IMAGE, optionally translated line by line"_s,
         {u"json"_s, u"text"_s, u"annotate"_s, u"translate"_s, u"paragraphs"_s}},
        {u"translate"_s, u"--to LANG [OPTIONS] [TEXT...]"_s, u"each TEXT, or each line of standard input, translated"_s,
         {u"json"_s, u"to"_s}},
        {u"help"_s, u"[COMMAND]"_s, u"an overview, or the options of COMMAND"_s, {}},
    };
    return usages;
}

const CommandUsage *findCommand(const QString &name)
{
    for (const CommandUsage &usage : commandUsages())
        if (usage.name == name)
            return &usage;
    return nullptr;
}

// The last return takes whatever name is left, which is "to" with the present table; an option
// added to the table needs its own branch here, or it would be described as a language and expect
// a value.
QCommandLineOption commandOption(const QString &name, const QString &command)
{
    if (name == "json"_L1)
        return {name, u"print one JSON object instead of a table"_s};
    if (name == "text"_L1 && command == "scan"_L1)
        return {name, u"print only the decoded texts, one code per line"_s};
    if (name == "text"_L1)
        return {name, u"print only the text, one line per text line (the translation with --translate)"_s};
    if (name == "annotate"_L1)
        return {name, u"write a copy of IMAGE with each result outlined and labelled to OUT (one IMAGE only)"_s,
                u"OUT"_s};
    if (name == "translate"_L1)
        return {name, u"translate each recognised line into LANG"_s, u"LANG"_s};
    if (name == "paragraphs"_L1)
        return {name, u"with --text or --translate: join the lines of each paragraph into one"_s};
    return {name, u"the language to translate into"_s, u"LANG"_s};
}

void setUpParser(const CommandUsage &usage, QCommandLineParser *parser)
{
    parser->addOption({{u"h"_s, u"help"_s}, u"show this help"_s});
    parser->addOption({u"version"_s, u"show the version of kelo-pane-host"_s});
    parser->addOption({u"plugin-dir"_s, u"look for plugins in DIR (repeatable)"_s, u"DIR"_s});
    for (const QString &name : usage.options)
        parser->addOption(commandOption(name, usage.name));
    if (usage.name == "scan"_L1 || usage.name == "ocr"_L1)
        parser->addPositionalArgument(u"IMAGE"_s, u"an image file in any format Qt reads, or - for standard input"_s);
    else if (usage.name == "translate"_L1)
        parser->addPositionalArgument(u"TEXT"_s, u"a text to translate; without any, each line of standard input"_s);
    else if (usage.name == "help"_L1)
        parser->addPositionalArgument(u"COMMAND"_s, u"list, scan, ocr or translate"_s);
}

QString commandHelp(const CommandUsage &usage)
{
    QCommandLineParser parser;
    setUpParser(usage, &parser);
    // Qt's first line names the program as it was started; ours names it as documented.
    const QString details = parser.helpText().section(u'\n', 1).trimmed();
    // The four texts go in with one arg call, so a percent sign inside one of them is not taken
    // for a place marker.
    return u"usage: kelo-pane-host %1 %2\n%3\n\n%4"_s
        .arg(usage.name, usage.syntax, usage.description, details);
}

// Rewords Qt's message in the style of the other errors here; call it only after parse has
// returned false.
QString parseError(const QCommandLineParser &parser, const QString &command)
{
    // Qt gives the names without dashes, so they are put back by length: "x" is shown as -x and
    // "foo" as --foo.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return u"unknown option for %1: %2"_s.arg(command, (name.size() == 1 ? u"-"_s : u"--"_s) + name);
    }
    // The quoted part already has its dashes, so "Missing value after '--to'." becomes "option
    // --to needs a value". Text that does not match, such as a translated message, falls through
    // to the general rewording below.
    static const QRegularExpression missingValue(u"^Missing value after '(.+)'\\.$"_s);
    const QString text = parser.errorText();
    const QRegularExpressionMatch match = missingValue.match(text);
    if (match.hasMatch())
        return u"option %1 needs a value"_s.arg(match.captured(1));
    // Drops the full stop and lowers the first letter; the emptiness check keeps the index below
    // within the string.
    QString message = text.endsWith(u'.') ? text.chopped(1) : text;
    if (!message.isEmpty())
        message[0] = message.at(0).toLower();
    return message;
}

bool takeValues(const QCommandLineParser &parser, const CommandUsage &usage, HostOptions *options, QString *error)
{
    // QCommandLineParser warns when asked about an option it was not given, so both lambdas answer
    // for options the command lacks without asking it: no values, not set.
    const QStringList taken = QStringList{u"plugin-dir"_s} + usage.options;
    const auto values = [&](const QString &name) { return taken.contains(name) ? parser.values(name) : QStringList(); };
    const auto isSet = [&](const QString &name) { return taken.contains(name) && parser.isSet(name); };
    // An empty string later means "not given" for the path and the language, so a blank value such
    // as --to= must be refused here. Each repeated value is checked, not just the last, and this
    // happens before any field is written.
    for (const QString &name : QStringList{u"plugin-dir"_s, u"annotate"_s, u"translate"_s, u"to"_s}) {
        for (const QString &value : values(name)) {
            if (value.trimmed().isEmpty()) {
                *error = u"option --%1 needs a value"_s.arg(name);
                return false;
            }
        }
    }
    options->pluginDirs = values(u"plugin-dir"_s);
    options->json = isSet(u"json"_s);
    options->text = isSet(u"text"_s);
    options->paragraphs = isSet(u"paragraphs"_s);
    // Given twice, the last one counts, as elsewhere on a command line.
    const auto last = [&](const QString &name) { return values(name).isEmpty() ? QString() : values(name).last(); };
    options->annotatePath = last(u"annotate"_s);
    // Two spellings share one field: --to for the translate command, --translate for ocr. For the
    // other commands it stays empty, as the name is not among the options taken.
    options->translateTo = last(usage.name == "translate"_L1 ? u"to"_s : u"translate"_s);
    options->arguments = parser.positionalArguments();
    return true;
}

// Works on the fields takeValues has filled. The first problem in the chain is the one reported,
// so a missing IMAGE comes before a clash of options. The translate command may have no arguments,
// since its texts then come from standard input. On success the error is left untouched.
bool checkOptions(const HostOptions &options, QString *error)
{
    const QString &command = options.command;
    const qsizetype count = options.arguments.size();
    QString problem;
    if ((command == "scan"_L1 || command == "ocr"_L1) && count == 0)
        problem = u"%1 needs at least one IMAGE"_s.arg(command);
    else if (command == "list"_L1 && count != 0)
        problem = u"list takes no arguments"_s;
    else if (command == "help"_L1 && count > 1)
        problem = u"help takes at most one COMMAND"_s;
    else if (command == "translate"_L1 && options.translateTo.isEmpty())
        problem = u"translate needs --to LANG"_s;
    else if (options.json && options.text)
        problem = u"--json and --text cannot be combined"_s;
    else if (options.paragraphs && !options.text && options.translateTo.isEmpty())
        problem = u"--paragraphs needs --text or --translate"_s;
    else if (!options.annotatePath.isEmpty() && count > 1)
        problem = u"--annotate takes one IMAGE only"_s;
    if (!problem.isEmpty())
        *error = problem;
    return problem.isEmpty();
}

// Runs after checkOptions has limited the help command to one argument. The name is looked up in
// the same table, so "help help" works while "help version" is an unknown command.
bool setHelpText(HostOptions *options, QString *error)
{
    if (options->arguments.isEmpty()) {
        options->helpText = hostUsage();
        return true;
    }
    const CommandUsage *usage = findCommand(options->arguments.first());
    if (!usage) {
        *error = u"unknown command: %1"_s.arg(options->arguments.first());
        return false;
    }
    options->helpText = commandHelp(*usage);
    return true;
}

} // namespace

// The arguments start with the command, without the program's name. A null error is allowed, as a
// local string then takes the message for the helpers, which write through the pointer unchecked.
// After false, the options may be partly filled.
bool parseHostOptions(const QStringList &args, HostOptions *options, QString *error)
{
    QString message;
    if (!error)
        error = &message;
    if (args.isEmpty()) {
        *error = u"no command given"_s;
        return false;
    }
    const QString first = args.first();
    // These are recognised without a command, and whatever follows them is ignored.
    if (first == "--version"_L1) {
        options->command = u"version"_s;
        return true;
    }
    if (first == "-h"_L1 || first == "--help"_L1) {
        options->command = u"help"_s;
        options->helpText = hostUsage();
        return true;
    }
    // The command has to come first: "--plugin-dir DIR scan" fails here with --plugin-dir as the
    // unknown command.
    const CommandUsage *usage = findCommand(first);
    if (!usage) {
        *error = u"unknown command: %1"_s.arg(first);
        return false;
    }
    options->command = first;
    QCommandLineParser parser;
    setUpParser(*usage, &parser);
    // parse skips the first entry as the program's name, so one is put in front in place of the
    // command; otherwise the first real argument would be lost.
    if (!parser.parse(QStringList{u"kelo-pane-host"_s} + args.mid(1))) {
        *error = parseError(parser, first);
        return false;
    }
    // Looked at before the values and counts are checked, so "scan --help" works without an IMAGE.
    // An unknown option still fails, as parse has already run. With both options given, help wins
    // over version.
    if (parser.isSet(u"help"_s)) {
        options->command = u"help"_s;
        options->helpText = commandHelp(*usage);
        return true;
    }
    if (parser.isSet(u"version"_s)) {
        options->command = u"version"_s;
        return true;
    }
    if (!takeValues(parser, *usage, options, error) || !checkOptions(*options, error))
        return false;
    return options->command != "help"_L1 || setHelpText(options, error);
}

// Written out by hand rather than built from commandUsages, so a new or changed command has to be
// entered in both places.
QString hostUsage()
{
    return u"usage: kelo-pane-host COMMAND [OPTIONS] [ARGUMENTS]\n"
           "  list                         the plugins found and whether they are available\n"
           "  scan IMAGE...                barcodes and 2-D codes in each IMAGE\n"
           "  ocr IMAGE...                 the text of each IMAGE, optionally translated line by line\n"
           "  translate --to LANG [TEXT...]\n"
           "                               each TEXT, or each line of standard input, translated\n"
           "  help [COMMAND]               this overview, or the options of COMMAND\n"
           "IMAGE is a file in any format Qt reads, or - for standard input.\n"
           "options for every command (values as --opt VALUE or --opt=VALUE):\n"
           "  -h, --help         the options of the command\n"
           "  --version          the version of kelo-pane-host\n"
           "  --plugin-dir DIR   look for plugins in DIR (repeatable); otherwise in the\n"
           "                     colon-separated KELO_PANE_PLUGIN_PATH, otherwise in the\n"
           "                     plugin folder beside this program\n"
           "exit status: 0 success, 1 the operation failed, 2 usage error, unreadable image\n"
           "             or no available plugin of the needed type, 3 nothing found"_s;
}

QString hostVersion()
{
    // The macro must expand to a plain string literal, as it is joined to the text before it at
    // compile time.
    return QStringLiteral("kelo-pane-host " KELO_PANE_VERSION);
}

} // namespace kelopane::host
