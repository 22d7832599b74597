// The cards of the running machine, one per [Card], [Card2], ... section of its profile.
// Linking this library is what puts them in the machine: it registers with the machine's
// boot, which maps each card's window at its Base, connects it to its IRQ line and starts
// its controller. Keys of a card section besides Base, IRQ, Tuner and Channel:
//   Tuned=559.25   where the tuner stands at power-on (MHz); default the first [Air] station
//   Noise=0.001    bit error rate added to what this card receives (default 0)
//   Seed=7         of its bit error generator (default: the card's number)
//   LoaderDelay=30 milliseconds the loader takes to take a block (default 30): a slow card
#pragma once

#include "card/card.h"

namespace card {

// The card of [Card] (1), [Card2] (2), ... in the running machine; nullptr when there is
// none. For tests and diagnostics: programs reach cards through the bus only.
Card* FindCard(int number);

}  // namespace card
