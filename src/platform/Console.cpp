#include "platform/Console.h"

namespace cvn {

void HideConsoleWindow() {}

} // namespace cvn
