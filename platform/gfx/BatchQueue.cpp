// The queue of draw calls a device has not issued yet, merging batches of one
// state across others wherever the pixels cannot tell.

#include "BatchQueue.h"

#include <algorithm>
#include <cmath>

namespace platform::gfx {
namespace {

// Batches one queue holds at most; a frame that needs more issues what it has.
constexpr size_t kMaxBatches = 256;
// Rectangles a cell keeps at most before the queue counts as crowded and is
// drained: a frame of many large draws in alternating states would otherwise
// make every placement walk thousands of rectangles, and each cell's list
// would keep that storage for the rest of the run.
constexpr size_t kMaxKeptPerCell = 256;
// The side of a cell of the grid the kept rectangles are filed in, in pixels.
constexpr int kCellSide = 64;

// The float at or below (at or above) d.
float Below(double d) {
    float f = static_cast<float>(d);
    return static_cast<double>(f) > d ? std::nextafter(f, -HUGE_VALF) : f;
}
float Above(double d) {
    float f = static_cast<float>(d);
    return static_cast<double>(f) < d ? std::nextafter(f, HUGE_VALF) : f;
}

} // namespace

CoverRect PrimitiveCover(PrimitiveType type, const Vertex* vertices, size_t count, const Matrix& transform,
                         const Viewport& viewport, int width, int height) {
    const CoverRect whole{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    const float* m = transform.m;
    // Where x on the target depends on x alone and y on y alone, each through
    // one increasing or decreasing map, the same input gives the same pixel
    // coordinate here and on the GPU, and different inputs keep their order:
    // outlines that meet on a common edge are told apart exactly (in double,
    // where distinct floats stay distinct).
    const bool separable = m[1] == 0 && m[4] == 0 && m[8] == 0 && m[9] == 0 && m[3] == 0 && m[7] == 0 &&
                           m[11] == 0 && m[15] != 0;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    const double halfW = 0.5 * viewport.width, halfH = 0.5 * viewport.height;
    for (size_t i = 0; i < count; ++i) {
        const double x = vertices[i].x, y = vertices[i].y, z = vertices[i].z;
        const double cx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const double cy = x * m[1] + y * m[5] + z * m[9] + m[13];
        const double cw = x * m[3] + y * m[7] + z * m[11] + m[15];
        if (!(cw > 1e-12) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cw))
            return whole; // clipped against the eye: anywhere
        const double px = viewport.x + (cx / cw + 1.0) * halfW;
        const double py = viewport.y + (1.0 - cy / cw) * halfH;
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
    }
    if (count == 0)
        return CoverRect{};
    CoverRect r;
    if (type == PrimitiveType::Lines && separable) {
        // The device draws lines a pixel right and down of where the
        // coordinates say (half a pixel more than fills, which these
        // rectangles are measured for), one pixel wide: a line through x
        // lights the pixels whose centres lie within half a pixel of x + 1,
        // so at most those from ceil(x) to floor(x + 1), and the same down.
        constexpr double eps = 1.0 / 1024;
        r = CoverRect{static_cast<float>(std::ceil(x0 - eps) - 0.5),
                      static_cast<float>(std::ceil(y0 - eps) - 0.5),
                      static_cast<float>(std::floor(x1 + 1 + eps) + 0.5),
                      static_cast<float>(std::floor(y1 + 1 + eps) + 0.5)};
    } else {
        double margin = separable ? 0.0 : 1.0;
        if (type == PrimitiveType::Lines)
            margin += 2.0;
        r = CoverRect{Below(x0 - margin), Below(y0 - margin), Above(x1 + margin), Above(y1 + margin)};
    }
    // Fills stop at the viewport; lines may reach past it by their margin.
    CoverRect clip = whole;
    if (type != PrimitiveType::Lines)
        clip = CoverRect{static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                         static_cast<float>(viewport.x + viewport.width),
                         static_cast<float>(viewport.y + viewport.height)};
    r.x0 = std::max(r.x0, std::max(clip.x0, whole.x0));
    r.y0 = std::max(r.y0, std::max(clip.y0, whole.y0));
    r.x1 = std::min(r.x1, std::min(clip.x1, whole.x1));
    r.y1 = std::min(r.y1, std::min(clip.y1, whole.y1));
    return r;
}

BatchQueue::BatchQueue(size_t capacity) : m_capacity(capacity) {
    m_stream.reserve(capacity);
}

void BatchQueue::SetTargetSize(int width, int height) {
    if (width == m_width && height == m_height)
        return;
    Clear();
    m_width = width;
    m_height = height;
    m_columns = (width + kCellSide - 1) / kCellSide;
    m_rows = (height + kCellSide - 1) / kCellSide;
    m_cells.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), {});
    m_usedCells.clear();
}

template <class Visit> void BatchQueue::ForCells(const CoverRect& area, Visit&& visit) const {
    if (m_columns == 0 || m_rows == 0)
        return;
    const int c0 = std::clamp(static_cast<int>(std::floor(area.x0 / kCellSide)), 0, m_columns - 1);
    const int c1 = std::clamp(static_cast<int>(std::floor(area.x1 / kCellSide)), 0, m_columns - 1);
    const int r0 = std::clamp(static_cast<int>(std::floor(area.y0 / kCellSide)), 0, m_rows - 1);
    const int r1 = std::clamp(static_cast<int>(std::floor(area.y1 / kCellSide)), 0, m_rows - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            visit(static_cast<uint32_t>(r * m_columns + c));
}

int BatchQueue::LastOverlapping(const CoverRect& area) const {
    int last = -1;
    ForCells(area, [&](uint32_t cell) {
        for (const Kept& kept : m_cells[cell])
            if (kept.index > last && kept.area.Overlaps(area))
                last = kept.index;
    });
    return last;
}

void BatchQueue::Keep(const CoverRect& area, int index) {
    // Nothing can join a batch before the first: its areas are never asked for.
    if (index <= 0 || area.Empty())
        return;
    ForCells(area, [&](uint32_t cell) {
        std::vector<Kept>& kept = m_cells[cell];
        if (kept.empty())
            m_usedCells.push_back(cell);
        kept.push_back(Kept{area, index});
        if (kept.size() >= kMaxKeptPerCell)
            m_crowded = true;
    });
}

int BatchQueue::Find(const BatchState& state, const CoverRect& area) const {
    if (m_open == 0)
        return -1;
    // The earliest batch allowed: what joins a batch keeps everything drawn
    // later from moving before that batch, so the earlier, the fewer it holds
    // back. An area that covers nothing can go anywhere.
    const int last = static_cast<int>(m_open) - 1;
    const int floor = area.Empty() ? 0 : std::max(0, LastOverlapping(area));
    for (int i = floor; i <= last; ++i)
        if (m_batches[static_cast<size_t>(i)].state == state)
            return i;
    return -1;
}

int BatchQueue::Open(const BatchState& state) {
    if (m_open == kMaxBatches)
        return -1;
    if (m_open == m_batches.size())
        m_batches.emplace_back();
    Pending& p = m_batches[m_open];
    p.state = state;
    p.white = true;
    p.vertices = 0;
    p.ranges.clear();
    m_open += 1;
    return static_cast<int>(m_open) - 1;
}

Vertex* BatchQueue::Append(int index, size_t n) {
    Pending& p = m_batches[static_cast<size_t>(index)];
    const size_t first = m_stream.size();
    m_stream.resize(first + n);
    if (!p.ranges.empty() && p.ranges.back().first + p.ranges.back().count == first)
        p.ranges.back().count += static_cast<uint32_t>(n);
    else
        p.ranges.push_back(Pending::Range{static_cast<uint32_t>(first), static_cast<uint32_t>(n)});
    p.vertices += n;
    return m_stream.data() + first;
}

const Vertex* BatchQueue::Gather(const Pending& pending) {
    if (pending.ranges.size() == 1)
        return m_stream.data() + pending.ranges[0].first;
    if (m_gathered.capacity() == 0)
        m_gathered.reserve(m_capacity);
    m_gathered.clear();
    for (const Pending::Range& range : pending.ranges)
        m_gathered.insert(m_gathered.end(), m_stream.begin() + range.first,
                          m_stream.begin() + range.first + range.count);
    return m_gathered.data();
}

void BatchQueue::Clear() {
    m_stream.clear();
    m_open = 0;
    for (uint32_t cell : m_usedCells)
        m_cells[cell].clear();
    m_usedCells.clear();
    m_crowded = false;
}

} // namespace platform::gfx
