#pragma once

#include <QStringList>

// Whole kelo-pane-host processes beside tesseract on the same inputs, with
// peak memory: rendered pages, a one-line selection, a blank page and the
// real screens of screensDir (when it exists) one by one and all in one call.
// The host loads the plugins of pluginDir; pages are written to pageDir.
// tesseract reads the large scan only with scanPeer.
void benchProcesses(const QStringList &lines, const QString &pluginDir, const QString &screensDir,
                    const QString &pageDir, bool scanPeer);
