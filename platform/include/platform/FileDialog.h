#pragma once

#include <string>
#include <string_view>

#include "platform/Export.h"

namespace platform {

// The desktop's file dialog, through zenity when it is installed (started with
// an argument vector, never a shell): the chosen path (UTF-8), or "" when the
// user cancels or no dialog program exists. The open dialog accepts only files
// that exist; the save dialog asks before overwriting one. `initialFile` is
// the proposed name, looked for in the current directory; `filter` is in the
// Windows form: pairs of a description and patterns separated by ";", each
// ended by a zero byte, the list ended by a second zero
// ("Text\0*.txt;*.ini\0All\0*.*\0\0").
PLATFORM_API std::string FileDialog(bool save, std::string_view initialFile, std::string_view filter);

} // namespace platform
