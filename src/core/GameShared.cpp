#include "core/GameShared.h"

namespace cvn {

const std::string NameAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.";

uint8_t gCarColour = 0;
bool gGameSettingsApplied = false;

void ResetGameShared()
{
    gCarColour = 0;
    gGameSettingsApplied = false;
}

} // namespace cvn
