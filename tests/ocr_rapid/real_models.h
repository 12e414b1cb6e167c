#pragma once

#include <QString>

// The PP-OCRv4 models and the direction classifier that tools/dev installs, for the tests that read real text.
namespace kelopane::testing {

inline const QString kRealDetModel = QStringLiteral(KELO_PANE_TEST_MODEL_DIR "/ch_PP-OCRv4_det_infer.onnx");
inline const QString kRealRecModel = QStringLiteral(KELO_PANE_TEST_MODEL_DIR "/ch_PP-OCRv4_rec_infer.onnx");
inline const QString kRealRecDict = QStringLiteral(KELO_PANE_TEST_MODEL_DIR "/ppocr_keys_v1.txt");
inline const QString kRealClsModel = QStringLiteral(KELO_PANE_TEST_MODEL_DIR "/ch_ppocr_mobile_v2.0_cls_infer.onnx");

} // namespace kelopane::testing
