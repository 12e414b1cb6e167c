#pragma once

#include <QString>
#include <QStringList>

namespace kelopane::ocr_rapid {

// Where the detection model, the recognition model and its dictionary were
// found; an empty member means that file was not found. The direction
// classifier is optional: without it only upright text is read.
struct RapidModelPaths
{
    QString detModel;
    QString recModel;
    QString recDict;
    QString clsModel;

    bool isComplete() const;
};

// Every directory the search looks in, absolute and without duplicates, in
// search order, whether it exists or not: what a user is told to fill.
QStringList rapidModelCandidateDirs();

// True for a regular file or a link to one. Anything else, a FIFO above all,
// could block the first read forever or never end.
bool isRapidRegularFile(const QString &path);

// Existing model directories, absolute and without duplicates, in search order.
QStringList rapidModelSearchDirs();

// Each file from its environment variable, else searched in rapidModelSearchDirs().
RapidModelPaths locateRapidModels();

// True when the set is complete and every file named by its environment
// variable exists; otherwise says what is missing and where it was looked for.
bool checkRapidModelPaths(const RapidModelPaths &paths, QString *error);

// What a complete set without the direction classifier cannot do; empty when
// the classifier was found.
QString rapidModelPathsNote(const RapidModelPaths &paths);

} // namespace kelopane::ocr_rapid
