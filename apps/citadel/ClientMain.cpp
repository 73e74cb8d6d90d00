// The full client ("citadel-client"): every command, fetch included. The
// installed front ("citadel", FrontMain.cpp) hands it every command but
// fetch, with the command line unchanged.
#include "CommandLine.h"

int main(int argc, char** argv) { return citadel::app::RunCommandLine(argc, argv); }
