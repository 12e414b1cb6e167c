#pragma once

#include "layout_pages.h"

// Rendered pages of printed documents: a two-column paper, a magazine
// spread and a magazine page with a photo between its columns, both scanned
// to black and white and reduced, the same magazine layout as a full 300-dpi
// scan (a textured photo, lines ragged around it, six lines of caption
// between the columns) and a ruled table, each with its text in reading
// order (a column read whole before the next, table rows across).
namespace layout_pages {

// One page per family. Needs a QGuiApplication.
QList<LayoutPage> documentPages();

// A two-page spread scanned at 300 dpi a degree askew, for the benchmarks:
// its columns are read in order, but specks of its scan read as marks and a
// few last words of lines read apart keep it below the documents test's
// accuracy.
QList<LayoutPage> askewDocumentPages();

} // namespace layout_pages
