#pragma once

#include <QStringList>

// Times whole recognize calls on the given lines rendered onto a full-HD and
// a 4K page: the lines read one after another against at once, the built
// plugin loaded as the host loads it, and whole host processes beside
// tesseract on the same pages.
void benchRecognizeCalls(const QStringList &lines);
