#pragma once

// Recognition: the text of a line crop, read whole or in pieces, its word spaces
// and character columns from the ink, the misreads the ink or the word around
// them settle, and the direction classifier.

#include "recognize/accents/accents.h"
#include "recognize/accents/languages.h"
#include "recognize/case_heights.h"
#include "recognize/cls_model.h"
#include "recognize/currency_shapes.h"
#include "recognize/curly_quotes.h"
#include "recognize/dash_shapes.h"
#include "recognize/glyph_context.h"
#include "recognize/half_width.h"
#include "recognize/ink_boxes.h"
#include "recognize/ink_spaces.h"
#include "recognize/letter_zeros.h"
#include "recognize/ligatures.h"
#include "recognize/line_pieces.h"
#include "recognize/neighbour_rows.h"
#include "recognize/rec_model.h"
#include "recognize/rec_result.h"
#include "recognize/scripts.h"
#include "recognize/slash_shapes.h"
#include "recognize/quote_shapes.h"
#include "recognize/speck_marks.h"
#include "recognize/stop_shapes.h"
#include "recognize/stroke_slashes.h"
#include "recognize/word_list.h"
#include "recognize/word_shapes.h"
