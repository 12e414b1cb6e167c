#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kelopane {

// A config.json larger than this is refused, not read.
inline constexpr qint64 kMaxConfigFileBytes = 1024 * 1024;

// The config.json files the plugins take their settings from, in the order
// they are looked for; the first that exists is the only one read.
inline QStringList kelopaneConfigCandidates(const QProcessEnvironment &environment)
{
    QStringList candidates;
    const auto append = [&](const QString &path) {
        const QString trimmed = path.trimmed();
        if (!trimmed.isEmpty() && !candidates.contains(trimmed))
            candidates.append(trimmed);
    };
    const QString fileName = QStringLiteral("config.json");
    append(environment.value(QStringLiteral("KELO_PANE_CONFIG")));
    const QString appConfig = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!appConfig.trimmed().isEmpty())
        append(QDir(appConfig).filePath(fileName));
    const QString genericConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    append(QDir(QDir(genericConfig).filePath(QStringLiteral("kelo-pane"))).filePath(fileName));
    append(QDir(QDir::homePath()).filePath(QStringLiteral(".config/kelo-pane/config.json")));
    return candidates;
}

} // namespace kelopane
