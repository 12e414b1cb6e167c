#pragma once

#include <QString>
#include <QStringList>

// Times whole recognize calls on the given lines rendered onto a full-HD and
// a 4K page: the lines read one after another against at once, and the built
// plugin loaded as the host loads it, with the first call's model loading
// from and without the optimised models in cacheHome's cache folder.
void benchRecognizeCalls(const QStringList &lines, const QString &cacheHome);
