#pragma once

#include <string>
#include <vector>

class ITQEngine;

// Text over the frame: the figures when they are on, and the hall's last
// script error (a reload that failed) until the next successful load.
class CHallOverlay {
public:
    void Draw(ITQEngine* engine, const std::vector<std::u16string>& figures, const std::u16string& error);
};
