#pragma once

#include <string>

// The scale of the client's windows on large screens, in whole and half steps
// from 1 to 4: the environment's TESSEL_SCALE first, then "local.ini"
// [Display] Scale, then what the display's density asks for. A value that is
// not a number above 0 (empty, "auto") passes on to the next.
namespace windowscale {

double Choose(const char* environment, const std::u16string& setting, double display);

// Reads the three and sets the platform's scale before the first window opens.
void Apply();

} // namespace windowscale
