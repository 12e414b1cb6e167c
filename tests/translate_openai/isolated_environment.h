#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace kelopane::translate_openai::test {

// Points HOME and XDG_CONFIG_HOME into a fresh temporary folder and unsets
// every variable the translation configuration reads; the previous
// environment comes back on destruction.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    IsolatedEnvironment(const IsolatedEnvironment &) = delete;
    IsolatedEnvironment &operator=(const IsolatedEnvironment &) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    QString path(const QString &relative) const;
    QString home() const { return path(QStringLiteral("home")); }
    QString xdgConfigHome() const { return path(QStringLiteral("xdg")); }

    void set(const QByteArray &name, const QString &value);
    void unset(const QByteArray &name);
    // "NAME=value;OTHER=value" with values taken verbatim, spaces included.
    void setAll(const QString &assignments);

    // Writes content to path (absolute, or relative to the temporary folder),
    // creating the folders on the way.
    bool writeFile(const QString &path, const QByteArray &content) const;

private:
    void remember(const QByteArray &name);

    QTemporaryDir m_root;
    QHash<QByteArray, QByteArray> m_saved;
    QHash<QByteArray, bool> m_wasSet;
};

} // namespace kelopane::translate_openai::test
