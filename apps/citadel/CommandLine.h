// The command line of an executable made of self-registering commands
// (Command.h): parses argv against every command linked in and runs the
// chosen one.
#pragma once

namespace citadel::app {

// Returns the process exit code: the command's own, 0 for help, 2 for a
// malformed command line. Bare `argv[0]` alone runs "run".
int RunCommandLine(int argc, char** argv);

}  // namespace citadel::app
