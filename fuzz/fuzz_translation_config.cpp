#include "openai_translate_config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace kelopane::translate_openai;

namespace {

QString configPath;

} // namespace

// Each input becomes the file KELO_PANE_CONFIG names; the other candidate
// folders are empty, so nothing from the machine running the fuzzer is read.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static QTemporaryDir scratch;
    if (!scratch.isValid())
        std::abort();
    QDir(scratch.path()).mkpath(QStringLiteral("home"));
    QDir(scratch.path()).mkpath(QStringLiteral("xdg"));
    configPath = scratch.filePath(QStringLiteral("config.json"));
    qputenv("KELO_PANE_CONFIG", QFile::encodeName(configPath));
    qputenv("HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("xdg"))));
    for (const char *name : {"KELO_PANE_LLM_API_BASE", "OPENAI_BASE_URL", "OPENAI_API_BASE", "KELO_PANE_LLM_MODEL",
                             "OPENAI_MODEL", "OPENAI_API_KEY", "KELO_PANE_LLM_API_KEY"})
        qunsetenv(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    const OpenAiTranslateConfig config = readOpenAiTranslateConfig();
    QString error;
    validateOpenAiTranslateConfig(config, &error);
    // The documented bounds of the timeout hold whatever the file says.
    if (config.timeoutMs < 1000 || config.timeoutMs > 300000)
        std::abort();
    return 0;
}
