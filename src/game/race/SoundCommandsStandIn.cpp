#include "game/race/SoundCommandsStandIn.h"

namespace cvn {
namespace {

std::vector<std::uint16_t> gSentSoundCommands;

} // namespace

int SendSoundCommand(std::uint16_t word)
{
    gSentSoundCommands.push_back(word);
    return 0;
}

std::vector<std::uint16_t>& SentSoundCommands()
{
    return gSentSoundCommands;
}

} // namespace cvn
