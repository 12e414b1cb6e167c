#pragma once

#include <QImage>

namespace kelopane::ocr_rapid {

// A detected box often reaches into the line above or below it: the tops of
// the next line's ascenders along its bottom edge, the tails of the last
// line's descenders along its top. The recogniser reads those strokes as part
// of the line's glyphs and, squeezed to its height, drops letters around them
// (`angldbrackts torepresent aal thuser` for `angled brackets to represent a
// value the user`). Takes the crop with one more row of the page above and
// below it (rapidLineCropWithRowsAround) and gives the crop. The line's own
// rows are the run of rows with ink around its fullest row; a run beyond
// blank rows that reaches the crop's top or bottom edge, goes on into the
// page's row past that edge (a stroke cut off, not an underscore or a tail
// that ends there) and is at most half as high as the line's own rows (a
// whole second line is text) is another line's, and is painted over with the
// crop's background colour. Where one was, the box was grown by that line
// too, and blank rows beyond 0.4 of the ink's rows above and below it are
// cut off, as they only make the text smaller in the recogniser's input.
QImage rapidWithoutNeighbourRows(const QImage &withRowsAround);

} // namespace kelopane::ocr_rapid
