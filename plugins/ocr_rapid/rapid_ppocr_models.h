#pragma once

#include "detect/detect.h"
#include "layout/layout.h"
#include "rapid_page_reader.h"
#include "recognize/recognize.h"

#include <future>

namespace kelopane::ocr_rapid {

// The PP-OCR detection and recognition models and, where it was found, the
// direction classifier, found where locateRapidModels looks, and the page
// pipeline that reads with them. With the classifier a page is read the way
// up its text stands, and lines and labels turned within it are read turned
// back; without it text is read as it stands.
class RapidPpOcrModels : public RapidPageModels
{
public:
    RapidPpOcrModels();
    ~RapidPpOcrModels() override;
    bool load(QString *error) override;
    // A page without ink, when the models are there to load for the next one.
    bool readsEmptyUnloaded(const QImage &argb32) const override;
    bool read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error) override;

private:
    bool readPage(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error);
    // The lines of the page, with its tilt and reading boxes.
    bool detectPage(const QImage &argb32, RapidPageLayout *layout, QString *error);
    // Finds the quarter turns clockwise that set the detected page upright,
    // detects it so turned and classifies its lines.
    bool orientPage(const QImage &argb32, int *quarterTurns, RapidPageLayout *layout, QList<RapidClsResult> *cls,
                    QString *error);
    bool classifyLines(const RapidPageLayout &layout, QList<RapidClsResult> *cls, QString *error);
    // The tokens of a detected page, in its pixels; cls is empty without the classifier.
    bool readLayout(const QImage &argb32, const RapidPageLayout &layout, const QList<RapidClsResult> &cls,
                    QList<plugin::OcrToken> *tokens, QString *error);
    // Tall boxes of an upright page, each read turned as a line of its own.
    bool readLabels(const RapidPageLayout &layout, const QList<QRect> &labels, QList<RapidLoneLine> *lines,
                    QString *error);
    // onPool: the crop reads on the session over ONNX Runtime's pool, as the
    // lines of a page of short recognition do.
    bool recognizeCrop(const QImage &crop, RapidRecResult *rec, QString *error, bool onPool);
    // A box of a level page that read as nothing, read again after a line of
    // boxes (rapidGlyphContextBox); rec is left empty where that reads no glyph.
    // markLine: the box is a line of marks found on the lines' grid.
    bool readLoneGlyph(const RapidPageLayout &layout, const QList<QRect> &boxes, const QRect &box, bool markLine,
                       RapidRecResult *rec, QString *error);
    // Builds the one-thread recognition session on a worker, once.
    void startLineSession();
    // Waits once for the recognition and direction models' load and keeps its outcome.
    bool recognitionReady(QString *error);

    RapidDetModel detector;
    RapidRecModel recognizer;
    RapidClsModel classifier;
    std::future<bool> recognizerLoad;
    std::future<bool> classifierLoad;
    std::future<bool> wordListLoad;
    std::future<bool> lineSessionLoad;
    std::future<bool> environmentMade;
    std::shared_ptr<void> environment;
    QString recModel;
    QString recCacheDir;
    QString recognizerError;
    QString classifierError;
    bool recognizerLoaded = false;
    // The languages the page in hand is read in, taken at the start of each call.
    RapidLanguageWords languageWords;
    // True also without a classifier to load.
    bool classifierLoaded = true;
};

} // namespace kelopane::ocr_rapid
