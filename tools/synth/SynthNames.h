#pragma once
// The names the game looks up, read from the game's own tables, and where the
// synthetic set puts each. Every list here is walked from the game code, so a
// name the game starts to ask for shows up in the set (and in its test)
// without being typed a second time.

#include <string>
#include <vector>

namespace cvn::synth {

// Objects of every car folder (CARS/CARn/COLm and CARS/DRONES/DRONEn), the
// car's parts as the model table looks them up.
[[nodiscard]] std::vector<std::string> CarPartObjectNames();
// Effect and track item models, looked up by name in any loaded folder.
[[nodiscard]] std::vector<std::string> SharedModelNames();
// Objects the front end places as world objects (the loading screen letters).
[[nodiscard]] std::vector<std::string> FrontEndObjectNames();
// Textures looked up in any loaded folder at any time: effects, the finish
// line, the fonts and digit sheets, the countdown, the loading screen's
// carrier and the select prompts.
[[nodiscard]] std::vector<std::string> SharedTextureNames();
// The race HUD's textures: its layout lists, the textures its animations
// switch to and the track maps.
[[nodiscard]] std::vector<std::string> HudTextureNames();

// Pictures of the select and attract screens (with the high-score pages, the
// start prompt and the movie backdrop), each written as a texture and as a
// flat object of the same name: their layout lists, the pictures their
// animations switch to, and the car select room's objects.
[[nodiscard]] std::vector<std::string> SelectScreenNames();
[[nodiscard]] std::vector<std::string> AttractScreenNames();

// Every name above, without repeats, in the order given.
[[nodiscard]] std::vector<std::string> Unique(std::vector<std::string> names);

} // namespace cvn::synth
