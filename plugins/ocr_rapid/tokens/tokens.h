#pragma once

// Tokens: the words of the recognised lines, numbered by line and word, with
// their boxes in image pixels.

#include "tokens/assembly.h"
#include "tokens/image_mapping.h"
#include "tokens/word_segmentation.h"
