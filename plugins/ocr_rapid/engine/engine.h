#pragma once

// The engine under every stage: ONNX Runtime sessions with their model cache, the
// models' discovery, the work pool, the models' input constants, image tensors,
// ink and medians, the store of large blocks and the heaps' limits.

#include "engine/heap_release.h"
#include "engine/image_tensor.h"
#include "engine/ink.h"
#include "engine/large_blocks.h"
#include "engine/memory_budget.h"
#include "engine/model_cache.h"
#include "engine/model_paths.h"
#include "engine/onnx_session.h"
#include "engine/ppocr_input.h"
#include "engine/work_pool.h"
