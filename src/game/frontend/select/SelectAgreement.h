#pragma once
// The select screens' node agreement: before car select (event 262) and
// before race loading (event 263) the linked cabinets agree on the race node
// mask in rounds. Each node keeps announcing which nodes it has heard this
// round; they agree when every node of the mask reports exactly the mask.
// A node that does not fit is dropped after at most 2000 ms.

namespace cvn {

// Every frame of track select while its agreement state is 2 or more; enters
// car select once the nodes agree.
void SyncCarSelectChoices();
// Every frame of car select's confirmation while its agreement state is 2.
void SyncCarSelectState();

} // namespace cvn
