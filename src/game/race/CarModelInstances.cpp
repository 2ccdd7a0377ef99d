#include "game/race/CarModelInstances.h"

namespace cvn {

// STAND-IN for the car model table: the model lookups come with the car
// model instances; until then a load resolves nothing.
void LoadCarModels(bool) {}

// STAND-IN for the car instance table (see LoadCarModels).
void ClearCarInstances() {}

} // namespace cvn
