#pragma once

#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/Text.h"

namespace platform {

// Turns a file name of the system (Windows form: backslashes, any letter case,
// relative to the program directory) into a path on this file system: program
// directory + name, backslashes become slashes, and each component is matched
// without regard to ASCII letter case when the exact name is absent. An absolute
// name (starting with a separator) is resolved the same way from the root.
// Components that do not exist yet keep their given spelling, so the result can
// also name a file that is about to be created. A name (or its resolved path)
// longer than the system's path limit is refused: the answer is empty.
PLATFORM_API std::string ResolvePath(std::string_view utf8Name);
PLATFORM_API std::string ResolvePath(WStringView name);

// The installation's own file, never a user's copy: for the programs the
// client itself starts, which only the installation provides.
PLATFORM_API std::string ResolveInstalledPath(WStringView name);

// Where a file that is about to be written goes. A name inside the program
// directory of an installation the user cannot write lands in the user's folder
// (UserDirectory()) under the same relative name, its folders made on the way;
// anywhere else, and in a writable (portable) installation, it is the path
// ResolvePath answers. Update is for writes that keep what the file holds
// (appending, read-write opens): the program directory's copy is first copied
// into the user's folder. When the user's folder cannot be made the answer is
// the program directory's path, so the write fails there with its own reason.
enum class WriteIntent { Replace, Update };
PLATFORM_API std::string ResolvePathForWrite(std::string_view utf8Name,
                                             WriteIntent intent = WriteIntent::Replace);
PLATFORM_API std::string ResolvePathForWrite(WStringView name, WriteIntent intent = WriteIntent::Replace);

// The program directory (or any absolute path of this file system) in the
// system's own form: a drive letter standing for the root, backslashes between
// the parts, a trailing backslash for a folder ("/opt/t/" -> "Z:\opt\t\").
// ResolvePath takes this form back.
PLATFORM_API WString ToWindowsPath(std::string_view utf8Path);

// True when the name is absolute in either the Windows or the POSIX form.
PLATFORM_API bool IsAbsoluteName(std::string_view utf8Name);

// Reads a whole regular file (an already resolved path) into bytes. A folder,
// a device or a file that cannot be read answers false, never an exception:
// scripts name files, and a folder's name must fail like a missing file.
PLATFORM_API bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace platform
