// The air as a part of the machine (pc/part.h): the stations of the profile's [Air]
// section, a frequency in MHz each with what is received there (air.h lists the sources).
// The air boots before the cards; each card then gets a receiver of its own on it.
#pragma once

#include "air/air.h"

namespace air {

// A receiver of its own on the running machine's stations, with the card's noise and
// seed; no station when the profile has no [Air]. A station whose source cannot be had
// stops the program with the file and line of its [Air] entry.
Air ReceiverOnTheAir(AirSettings settings);

}  // namespace air
