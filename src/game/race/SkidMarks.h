#pragma once
// Skid marks: textured road quads laid by sliding wheels and faded by age.

namespace cvn {

// Clears the skid segments and puts every skid quad back on the free list.
void ResetSkidMarks();

} // namespace cvn
