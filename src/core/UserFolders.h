#pragma once
// The per-user folders: the user folder (corvane.toml, highscores.bin), its Data/
// folder (extracted game files) and its Logs/ folder. Each path is computed once,
// cached for the run and ends with a separator, so joining a file name to it
// gives a path inside the folder.

#include <filesystem>

namespace cvn {

// Fills the home cache from the environment when it is still empty.
void GetHomeFolder();
// Created with its parents on the call that computes it.
const std::filesystem::path& GetUserFolder();
// Not created here: the setup wizard creates it when it extracts the game's files.
const std::filesystem::path& GetDataFolder();
// Created with its parents on the call that computes it.
const std::filesystem::path& GetLogsFolder();

// Forgets every cached folder, so that tests can point the environment elsewhere.
void ResetUserFolders();

} // namespace cvn
