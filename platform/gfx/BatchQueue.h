#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Gfx.h"

// The device's queue of draw calls not yet issued. Primitives drawn in a state
// the queue already holds a batch for join that batch, even when batches of
// other states were opened after it, as long as nothing those later batches
// draw can reach the same pixels: pixels that no two primitives share come out
// the same in any order (blending and the depth test read only what the pixel
// holds). So a GUI drawing fill, frame, text, fill, frame, text... of elements
// that lie side by side is drawn in three calls, not three per element, and
// the picture is the same. Where the primitives overlap, the order stays as
// drawn.
//
// Which pixels a primitive can reach is kept as its bounding rectangle on the
// target, in pixels, in a grid of cells; only batches after the first need
// theirs kept (nothing can join a batch before the first), so a frame drawn in
// one state keeps none.
namespace platform::gfx {

// The state a batch is drawn in: every field a draw call takes but its vertices.
struct BatchState {
    PrimitiveType type = PrimitiveType::Triangles;
    int blend = kBlendDefault;
    bool depthTest = false;
    Matrix transform{};
    Viewport viewport;
    const Texture* surface = nullptr;
    const Texture* target = nullptr;
    bool operator==(const BatchState& o) const {
        return surface == o.surface && type == o.type && blend == o.blend && depthTest == o.depthTest &&
               target == o.target && viewport == o.viewport && transform == o.transform;
    }
};

// A rectangle of the target in pixel coordinates, x0 ≤ x < x1 and y0 ≤ y < y1:
// primitives lying on opposite sides of a common edge share no pixel (every
// rasteriser gives the pixels on an edge to one side only).
struct CoverRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return !(x0 < x1 && y0 < y1); }
    bool Overlaps(const CoverRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The rectangle that holds every pixel `count` primitives of `type` can light
// through `transform` and `viewport` on a target of width × height, in the
// coordinates of fills (whose outlines cover the pixel centres inside them).
// Lines count the device's shift of lines onto pixel centres and their width.
// Transforms that mix the axes or divide by w get a margin of a pixel for
// rounding, lines two more; vertices behind the eye cover the whole target.
CoverRect PrimitiveCover(PrimitiveType type, const Vertex* vertices, size_t count, const Matrix& transform,
                         const Viewport& viewport, int width, int height);

class BatchQueue {
public:
    // Vertices the queue holds at most, over all its batches.
    explicit BatchQueue(size_t capacity);

    struct Pending {
        BatchState state;
        bool white = true; // every vertex colour is 0xFFFFFFFF
        size_t vertices = 0;
        // Where its vertices lie in the queue's stream, in order.
        struct Range {
            uint32_t first, count;
        };
        std::vector<Range> ranges;
    };

    bool Empty() const { return m_open == 0; }
    size_t Batches() const { return m_open; }
    size_t Room() const { return m_capacity - m_stream.size(); }
    // Whether a cell keeps as many rectangles as it may: the queue is to be
    // drained before more is placed.
    bool Crowded() const { return m_crowded; }
    // Whether primitives of `state` need their area to be placed: not while
    // they can only go to the one batch queued or open the first.
    bool NeedsArea(const BatchState& state) const {
        return m_open > 1 || (m_open == 1 && !(m_batches[0].state == state));
    }
    // The target the rectangles are kept for; set while the queue is empty.
    void SetTargetSize(int width, int height);

    // The batch primitives of `state` covering `area` can join: the first one
    // of that state that nothing queued after it overlaps; -1 when none can.
    int Find(const BatchState& state, const CoverRect& area) const;
    // Opens a batch of `state` at the end; -1 when the queue holds its most.
    int Open(const BatchState& state);
    // Notes that primitives covering `area` went to batch `index`.
    void Keep(const CoverRect& area, int index);
    // Room for n more vertices at the end of batch `index` (n ≤ Room()).
    Vertex* Append(int index, size_t n);
    void MarkColoured(int index) { m_batches[static_cast<size_t>(index)].white = false; }

    // Calls draw(pending, vertices, count) for each batch in order, with its
    // vertices contiguous, and empties the queue.
    template <class Draw> void Drain(Draw&& draw) {
        for (size_t i = 0; i < m_open; ++i) {
            const Pending& p = m_batches[i];
            const Vertex* v = Gather(p);
            draw(p, v, p.vertices);
        }
        Clear();
    }
    void Clear();

private:
    const Vertex* Gather(const Pending& pending);
    // The highest index of a batch (after the first) whose primitives overlap
    // `area`; -1 when none does.
    int LastOverlapping(const CoverRect& area) const;
    template <class Visit> void ForCells(const CoverRect& area, Visit&& visit) const;

    size_t m_capacity;
    std::vector<Vertex> m_stream;   // every queued vertex, reserved whole
    std::vector<Vertex> m_gathered; // a batch's vertices made contiguous
    std::vector<Pending> m_batches; // the first m_open are queued; the rest keep their storage
    size_t m_open = 0;

    struct Kept {
        CoverRect area;
        int index;
    };
    int m_width = 0, m_height = 0, m_columns = 0, m_rows = 0;
    std::vector<std::vector<Kept>> m_cells;
    std::vector<uint32_t> m_usedCells; // cells holding rectangles, to empty them
    bool m_crowded = false;
};

} // namespace platform::gfx
