// The cards of the running machine, one per [Card], [Card2], ... section of its profile.
// The card is a part of the machine (pc/part.h): at boot it maps each card's window at its
// Base, connects it to its IRQ line and starts its controller. The keys of a card section:
//   Base=0xD0000   where its window lies: a multiple of 0x1000 below 16 MB (default D0000)
//   IRQ=10         its interrupt line, 0 to 15 (default 10)
//   Tuner=1        1 when it carries a tuner, 0 when not (default 1)
//   Tuned=559.25   where the tuner stands at power-on (MHz); default the first [Air] station
//   Noise=0.001    bit error rate added to what this card receives, 0 to 0.5 (default 0)
//   Seed=7         of its bit error generator (default: the card's number)
//   LoaderDelay=30 milliseconds the loader takes to take a block (default 30): a slow card
// Naming `card` in VORNAK_TRACE has bad accesses to a card's window reported.
#pragma once

#include "card/card.h"

namespace card {

// The card of [Card] (1), [Card2] (2), ... in the running machine; nullptr when there is
// none. For tests and diagnostics: programs reach cards through the bus only.
Card* FindCard(int number);

}  // namespace card
