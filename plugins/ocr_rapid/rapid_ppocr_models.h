#pragma once

#include "rapid_det_model.h"
#include "rapid_page_reader.h"
#include "rapid_rec_model.h"

#include <future>

namespace kelopane::ocr_rapid {

// The PP-OCR detection and recognition models, found where
// locateRapidModels looks, and the page pipeline that reads with them.
class RapidPpOcrModels : public RapidPageModels
{
public:
    ~RapidPpOcrModels() override;
    bool load(QString *error) override;
    bool read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error) override;

private:
    // Waits for the recognition model's load once and keeps its outcome.
    bool recognitionReady(QString *error);

    RapidDetModel detector;
    RapidRecModel recognizer;
    std::future<bool> recognizerLoad;
    QString recognizerError;
    bool recognizerLoaded = false;
};

} // namespace kelopane::ocr_rapid
