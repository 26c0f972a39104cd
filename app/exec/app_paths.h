#pragma once

#include <string>

// Where the program finds what it ships and where it writes. The same rules serve the build tree
// (everything in build/bin) and an installed tree (bin/, lib/<arch>/qv-rlx/, share/qv-rlx/).

// Directory of the running executable, without a trailing '/'; empty when unknown.
std::string program_directory();

// Directory of the program's own shared libraries, without a trailing '/'. Plug-ins that ship
// with the program (the bench DMM) and the operator's plug-in DMM are looked for there.
std::string library_directory();

// Directory of the shipped data (QV-RLX.INP, the default test list, the help pages), with a
// trailing '/': beside the program when it holds QV-RLX.INP, else ../share/qv-rlx beside it.
std::string data_directory_for(const std::string& programDir);

// Directory of the files the program writes (the defined test list, the panel state), with a
// trailing '/': the program's own directory, unless its data comes from ../share/qv-rlx (an
// installed program): then $XDG_CONFIG_HOME/qv-rlx, by default ~/.config/qv-rlx, created on demand.
std::string user_directory_for(const std::string& programDir);
