#pragma once

#include "layout_pages.h"

// Rendered pages of printed documents: a two-column paper, a magazine
// spread and a magazine page with a photo between its columns, both scanned
// to black and white, and a ruled table, each with its text in
// reading order (a column read whole before the next, table rows across).
namespace layout_pages {

// One page per family. Needs a QGuiApplication.
QList<LayoutPage> documentPages();

} // namespace layout_pages
