/*
 * Appends every sent word to one file-local list that tests read and clear through
 * SentSoundCommands; every send returns 0.
 */
#include "game/race/SoundCommandsStandIn.h"

namespace cvn {
namespace {

std::vector<std::uint16_t> gSentSoundCommands;

} // namespace

std::uint16_t gEngineSoundIndex = 0;

int SendSoundCommand(std::uint16_t word)
{
    gSentSoundCommands.push_back(word);
    return 0;
}

// The two arguments are dropped, so tests see only the word.
int SendSoundCommand2(std::uint16_t word, std::int32_t, std::int32_t)
{
    return SendSoundCommand(word);
}

std::vector<std::uint16_t>& SentSoundCommands()
{
    return gSentSoundCommands;
}

} // namespace cvn
