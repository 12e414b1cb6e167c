#pragma once

#include <QStringList>

// What users select: one line, three lines, a paragraph of eight lines, and a
// full-HD page, each drawn and cut from a real screen of screensDir, read by
// kelo-pane-host (with the plugins of pluginDir) cold, one process per image,
// and warm, many copies in one process, per image after the first; tesseract
// reads the same images the same two ways in the same run. Images are
// written to pageDir.
void benchSelections(const QStringList &lines, const QString &pluginDir, const QString &screensDir,
                     const QString &pageDir);
