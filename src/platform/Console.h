#pragma once
// The console window of the process.

namespace cvn {

// A terminal program has no console window of its own to hide here; the call
// exists so that start-up reads the same on every platform.
void HideConsoleWindow();

} // namespace cvn
