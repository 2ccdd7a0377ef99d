/*
 * Hands the process's arguments to RunCorvane and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return cvn::RunCorvane(argc, argv);
}
