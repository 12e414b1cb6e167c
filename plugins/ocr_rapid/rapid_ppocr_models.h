#pragma once

#include "rapid_det_model.h"
#include "rapid_page_reader.h"
#include "rapid_rec_model.h"

namespace kelopane::ocr_rapid {

// The PP-OCR detection and recognition models, found where
// locateRapidModels looks, and the page pipeline that reads with them.
class RapidPpOcrModels : public RapidPageModels
{
public:
    bool load(QString *error) override;
    bool read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error) override;

private:
    RapidDetModel detector;
    RapidRecModel recognizer;
};

} // namespace kelopane::ocr_rapid
