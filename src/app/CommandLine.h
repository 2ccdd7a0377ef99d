#pragma once
// The command line: -C/--console keeps the console window, -h/--help prints the
// options and ends the program. Options the program does not know are ignored.

namespace cvn {

// True when the console window stays visible. Ends the process with exit code 0
// after --help, and with exit code 1 after the parser's message when an option
// is malformed.
bool ParseCommandLine(int argc, char** argv);

} // namespace cvn
