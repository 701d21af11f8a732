#pragma once

#include <string>

namespace platform {

// The per-user folder of an installation the user cannot write, with its
// trailing separator; empty for a portable installation or when there is none.
// `make` creates it (a failure is logged once); without it the path is answered
// whether or not the folder exists yet, for reads that only look.
std::string UserFolder(bool make);

} // namespace platform
