#pragma once

#include "plugin/provider_interfaces.h"

#include <QList>
#include <QString>

namespace kelopane::scan_bench {

// One photo of the real code corpus: its path and, unless no code can be
// read in it, the text it holds.
struct CorpusPhoto
{
    QString path;
    bool hasCode = false;
    QString expected;
};

// The folder of the corpus: $KELO_PANE_CODE_CORPUS, else the one beside the checkout.
QString codeCorpusDir();

// The photos of the folder in name order, each with the text of its NAME.txt.
// Empty when the folder does not exist.
QList<CorpusPhoto> codeCorpusPhotos(const QString &dir);

// A result's text as the corpus writes it: without what ZXing-C++ adds around
// some symbols (Codabar's start and stop letters, DataBar's application
// identifier (01), an EAN/UPC add-on after a space), with MaxiCode's control
// characters, shown by name or as control pictures, back as themselves.
QString corpusText(const QString &format, const QString &text);

// How the reads of one photo count.
struct PhotoVerdict
{
    bool read = false;    // some result has the expected text
    bool wrong = false;   // some result has another text
};

PhotoVerdict judgePhoto(const CorpusPhoto &photo, const QList<plugin::CodeScanResult> &results);

} // namespace kelopane::scan_bench
