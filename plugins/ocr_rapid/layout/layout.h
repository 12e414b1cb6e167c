#pragma once

// Layout: the reading frame and line crops, rows, blocks, rules and drop caps,
// the way up of the page and its lines. The only owner of reading order and of
// each line's number.

#include "layout/blocks.h"
#include "layout/drop_caps.h"
#include "layout/line_crop.h"
#include "layout/mark_lines.h"
#include "layout/orientation.h"
#include "layout/reading_frame.h"
#include "layout/rows.h"
#include "layout/rules.h"
