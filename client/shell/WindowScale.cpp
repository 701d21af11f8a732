/*
 * Takes the window scale from the first of three sources that gives a number above 0; Choose does
 * the picking without side effects, and Apply feeds it the real sources.
 */
#include "shell/WindowScale.h"

#include <cstdlib>

#include "login/LocalIni.h"
#include "platform/Text.h"
#include "platform/Window.h"

namespace windowscale {

namespace {

// The number a text gives, 0 when it is none (or not above 0).
double Parse(const std::string& text) {
    if (text.empty())
        return 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // Only blanks may follow the number: "1.5 " gives 1.5, while "2x" gives 0 and passes on.
    return end != nullptr && *end == '\0' && value > 0 ? value : 0;
}

} // namespace

double Choose(const char* environment, const std::u16string& setting, double display) {
    for (double value :
         {Parse(environment != nullptr ? environment : ""), Parse(platform::WideToUtf8(setting))})
        if (value > 0)
            return platform::ScaleStep(value);
    return platform::ScaleStep(display);
}

void Apply() {
    platform::SetWindowScale(
        Choose(std::getenv("TESSEL_SCALE"), LocalIni::Scale(), platform::DisplayScale()));
}

} // namespace windowscale
