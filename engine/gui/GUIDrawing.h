#pragma once

#include <algorithm>
#include <cmath>

#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"

namespace tessel::gui {

// Opaque white: text and frames drawn plain.
constexpr unsigned kWhite = 0xFFFFFFFFu;
// The colour pictures of windows and views are drawn with.
constexpr unsigned kPictureWhite = 0xFFFFFFFEu;
// The most cells a picture is cut into.
constexpr long long kMaxCells = 4096;

// A pixel coordinate for a clipping or drawing call, however far the rectangle lies.
inline int Pixel(float v) {
    if (!(v > -1.0e9f))
        return -1000000000;
    return v < 1.0e9f ? static_cast<int>(v) : 1000000000;
}

// Whether a colour was given: an alpha of -1 stands for "not set".
inline bool Given(const CTQColor& c) {
    return c.a != -1.0f;
}

// Drawing clipped to a rectangle within whatever clipping is already in force
// (an element inside a clipped view stays inside it too); the clipping is
// restored when the scope ends. An empty intersection draws nothing: callers
// ask Empty() and skip their drawing, since a zero-sized clip means no clip.
class ClipScope {
public:
    ClipScope(ITQEngine* engine, const CTQRect& rect) : m_engine(engine) {
        m_engine->GfxGetClipping(&m_x, &m_y, &m_w, &m_h);
        double x1 = std::max<double>(std::floor(rect.x1), m_x);
        double y1 = std::max<double>(std::floor(rect.y1), m_y);
        double x2 = std::min<double>(std::ceil(rect.x2), static_cast<double>(m_x) + m_w);
        double y2 = std::min<double>(std::ceil(rect.y2), static_cast<double>(m_y) + m_h);
        if (!(x2 > x1 && y2 > y1) || m_w <= 0 || m_h <= 0) {
            m_empty = true;
            return;
        }
        m_set = true;
        m_engine->GfxSetClipping(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1),
                                 static_cast<int>(y2 - y1));
    }
    ~ClipScope() {
        if (m_set)
            m_engine->GfxSetClipping(m_x, m_y, m_w, m_h);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

    bool Empty() const { return m_empty; }

private:
    ITQEngine* m_engine;
    int m_x = 0, m_y = 0, m_w = 0, m_h = 0;
    bool m_set = false;
    bool m_empty = false;
};

} // namespace tessel::gui
