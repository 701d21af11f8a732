#pragma once

#include "tessel/Export.h"

struct lua_State;

namespace tessel {

// Opens Lua's standard libraries in a state, as every state of the engine and
// the client has them, with the file functions taking the system's file names:
// io.open, io.lines, io.input and io.output with a name, dofile, loadfile,
// os.remove and os.rename take names in the ANSI code page, in Windows form
// (backslashes, any letter case, a drive letter, relative to the program
// directory) and resolve them by the platform's path rule. Writes follow the
// installation: into the user's folder when the program directory is not the
// user's to write, reads looking there first. loadfile and dofile also take
// the chunks compiled for the original 32-bit platform. Opening the libraries
// again in the same state is harmless.
TQ_API void OpenLuaLibraries(lua_State* L);

} // namespace tessel
