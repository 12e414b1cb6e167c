/*
 * Changes environment variables for the whole process and puts the former ones back on
 * destruction. The constructor, set() and unset() go through remember(), which saves a variable's
 * state before its first change, and the destructor replays what was saved. home() and
 * xdgConfigHome() lie in the same temporary folder that relative paths resolve into.
 */
#include "isolated_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kelopane::translate_openai::test {

namespace {

const QByteArray kConfigVariables[] = {
    "KELO_PANE_CONFIG", "KELO_PANE_LLM_API_BASE", "OPENAI_BASE_URL", "OPENAI_API_BASE", "KELO_PANE_LLM_MODEL",
    "OPENAI_MODEL",     "KELO_PANE_LLM_API_KEY",  "OPENAI_API_KEY",
};

} // namespace

IsolatedEnvironment::IsolatedEnvironment()
{
    QDir().mkpath(home());
    QDir().mkpath(xdgConfigHome());
    set("HOME", home());
    set("XDG_CONFIG_HOME", xdgConfigHome());
    for (const QByteArray &name : kConfigVariables)
        unset(name);
}

IsolatedEnvironment::~IsolatedEnvironment()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (m_wasSet.value(it.key()))
            qputenv(it.key().constData(), it.value());
        else
            qunsetenv(it.key().constData());
    }
}

QString IsolatedEnvironment::path(const QString &relative) const
{
    return QDir(m_root.path()).filePath(relative);
}

void IsolatedEnvironment::remember(const QByteArray &name)
{
    // Only the first call for a name may save: after two set() calls, a second save would restore
    // the first test value instead of the original.
    if (m_saved.contains(name))
        return;
    // The separate flag lets the destructor unset a variable that did not exist, rather than leave
    // it defined but empty.
    m_wasSet.insert(name, qEnvironmentVariableIsSet(name.constData()));
    m_saved.insert(name, qgetenv(name.constData()));
}

void IsolatedEnvironment::set(const QByteArray &name, const QString &value)
{
    remember(name);
    qputenv(name.constData(), value.toUtf8());
}

void IsolatedEnvironment::unset(const QByteArray &name)
{
    remember(name);
    qunsetenv(name.constData());
}

void IsolatedEnvironment::setAll(const QString &assignments)
{
    for (const QString &assignment : assignments.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        // Splits at the first equals sign, so A=b=c gives A the value b=c; pieces with no sign or
        // no name are skipped.
        if (equals > 0)
            set(assignment.left(equals).toUtf8(), assignment.mid(equals + 1));
    }
}

bool IsolatedEnvironment::writeFile(const QString &filePath, const QByteArray &content) const
{
    const QString target = QFileInfo(filePath).isAbsolute() ? filePath : path(filePath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace kelopane::translate_openai::test
