#pragma once

// Detection: the text lines of a page, from the whole page and from tiles.

#include "detect/det_model.h"
#include "detect/margin.h"
#include "detect/page_detection.h"
#include "detect/text_lines.h"
