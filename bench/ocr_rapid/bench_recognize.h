#pragma once

#include <QStringList>

// Times whole recognize calls of the built OCR plugin, loaded as the host
// loads it, on the given lines rendered onto a full-HD and a 4K page.
void benchRecognizeCalls(const QStringList &lines);
