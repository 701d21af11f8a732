#pragma once

#include <string>
#include <vector>

#include "PackageNames.h"

// A hall's source folder made into the package the installation opens: every
// file below the folder is stored under the prefix (by default "Hall\") and
// its path; a Lua source ("x.lua") is compiled by the Lua library into a chunk
// stored as "x.luac", with its lines and its name ("@Hall\...\x.lua") kept for
// error messages. False with the reason when the folder cannot be read or a
// source does not compile (the message names the file and the line).
bool BuildHallPackage(const std::string& folder, const PackageNameOptions& options, const std::string& out,
                      size_t& stored, std::string& error);

// A Lua source as a compiled chunk, named `chunkName` ("@file" for messages).
bool CompileLuaChunk(const std::string& source, const std::string& chunkName, std::string& chunk,
                     std::string& error);

// The names a script list holds, as the client looks them up: line ends
// removed, a listed source name ("x.lua") standing for its chunk ("x.luac").
std::vector<std::string> ScriptListNames(const std::string& list);
