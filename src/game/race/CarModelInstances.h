#pragma once
// The car and effect models resolved per load and the world objects of each
// car on screen.

namespace cvn {

// Resolves the model handles of the cars (and in a race of the effects and
// track items) for the loaded asset folders.
void LoadCarModels(bool race);
// Forgets every car's world objects.
void ClearCarInstances();

} // namespace cvn
