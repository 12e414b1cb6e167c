#include "engine/graph_folding.h"

#include <cstddef>
#include <cstdint>

using namespace kelopane::ocr_rapid;

// Model files are named by settings and environment variables, so the
// folding reads whatever bytes such a file holds before ONNX Runtime does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray model = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray folded;
    RapidGraphFolds folds;
    if (foldRapidModelGraph(model, &folded, &folds) && folds.total() > 0) {
        QByteArray again;
        foldRapidModelGraph(folded, &again);
    }
    return 0;
}
