#pragma once

// The engine under every stage: ONNX Runtime sessions with their model cache, the
// models' discovery, the work pool, image tensors and the store of large blocks.

#include "engine/image_tensor.h"
#include "engine/large_blocks.h"
#include "engine/model_cache.h"
#include "engine/model_paths.h"
#include "engine/onnx_session.h"
#include "engine/work_pool.h"
