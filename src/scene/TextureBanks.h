#pragma once
// The asset folders each phase of the game loads synchronously on the main
// thread (attract, high scores, HUD, select screens, language, movies), and
// the current 2D bank, which only keeps the same bank from loading twice in
// a row. Unlike the arcade: a bank folder that cannot be loaded is logged and gives -1,
// as the game's callers expect; the phases' own folders still raise.

#include <cstdint>
#include <string_view>

namespace cvn {

inline constexpr std::int32_t kBankNone = 0;
inline constexpr std::int32_t kBankAttract = 1;
inline constexpr std::int32_t kBankHiscore = 2;
inline constexpr std::int32_t kBankHud = 3;
inline constexpr std::int32_t kBankKeep = 4;

// The current 2D bank; the game also sets it directly.
extern std::int32_t TextureBank;

// Loads a folder and returns its loader index.
using FolderLoad = std::int32_t (*)(std::string_view folderName);
// Null: the synchronous load with GPU uploads (LoadObjectLoader).
void SetTextureBankLoad(FolderLoad load);

// With reset, a new world with no behaviours (loaders after the pinned ones
// unloaded) first. The loader index, or -1 (logged) when the folder fails.
std::int32_t LoadTextureBank(std::string_view folderName, bool reset);
// True when the bank is current afterwards.
bool SelectTextureBank(std::int32_t bank);
// The folders of a game phase; false only when phase 6's bank fails.
bool LoadPhaseTextures(std::int32_t phase);

} // namespace cvn
