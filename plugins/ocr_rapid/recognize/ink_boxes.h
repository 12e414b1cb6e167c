#pragma once

#include "recognize/rec_result.h"

#include <QList>

namespace kelopane::ocr_rapid {

// Moves each character of a line onto the crop columns of its own ink. The
// decoder places a character on the one or two time steps where it fired,
// about half a character wide and often late, so the gaps between the words
// and signs built from them say little about the gaps printed. Neighbouring
// characters are parted in the widest ink-free gap between their steps (or
// halfway where there is none), and each takes the ink on its side; the
// first and last reach no farther than inkHeight beyond their steps. Time
// steps become crop columns. Characters without ink keep their place.
void fitRapidCharsToInk(const QList<bool> &inkColumns, int inkHeight, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
