#pragma once

#include "layout_pages.h"

// Rendered pages of printed documents: a two-column paper, a magazine
// spread scanned to black and white, and a ruled table, each with its text in
// reading order (a column read whole before the next, table rows across).
namespace layout_pages {

// One page per family. Needs a QGuiApplication.
QList<LayoutPage> documentPages();

} // namespace layout_pages
