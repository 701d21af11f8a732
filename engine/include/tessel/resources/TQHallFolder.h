#pragma once

#include <string>
#include <string_view>

#include "tessel/Export.h"

// A hall's source folder standing over the installation (`client --hall DIR`):
// a name under "Hall\" that the client or a script asks for is looked up in the
// folder first, by the same rules as every file name of the system (Windows
// form, any letter case), and only then in the packages and the program
// directory. A compiled chunk's name ("x.luac") finds its source ("x.lua")
// beside it; the source wins over a chunk in the folder, so an edit is never
// hidden by a chunk compiled before it. Nothing is packed, compiled or copied.
//
// The folder is a setting of the process, made at start-up (or by a test)
// before the engine reads files.
class TQ_API CTQHallFolder {
public:
    // The folder, a path of this file system; empty: no folder.
    static void SetRoot(const std::string& utf8Path);
    static const std::string& GetRoot();
    static bool IsSet() { return !GetRoot().empty(); }

    // The regular file in the folder that a name of the system stands for, or
    // empty. `ansiName` is in the ANSI code page, as package names are.
    static std::string Find(std::string_view ansiName);
    // A file name of the system as a path here: the folder's file when it has
    // one, else the program directory's (platform::ResolvePath).
    static std::string ResolveFile(std::u16string_view name);
    // The chunk name a script error shows for a chunk loaded by `chunkName`:
    // "@" and the source file in the folder, so that messages and tracebacks
    // name the file the author edits; otherwise `chunkName` itself.
    static std::string ChunkName(const char* chunkName);
};
