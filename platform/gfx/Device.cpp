// The device's state, its textures and the queue of primitives shared by every device.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "BatchQueue.h"
#include "platform/Gfx.h"
#include "platform/Os.h"

namespace platform::gfx {
namespace {

// Vertices kept before a draw call is forced: 16384 quads go out in one call.
// Allocated once.
constexpr size_t kStreamVertices = kMaxBatchVertices;
constexpr int kMaxSide = 16384;

bool SizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// A cell on an atlas page is the texture with a one-texel border all round.
constexpr int kBorder = 1;

// Shelves are opened with their height rounded up to this step, so that glyphs
// of neighbouring sizes share them.
int ShelfHeight(int cellHeight) {
    return (cellHeight + 3) / 4 * 4;
}

// The size a page grows to: twice its side, but the last step in two, the
// width first (a page of 1,024 x 512 holds strips of looks 512 wide beside
// the glyphs in half the memory of the largest page).
void NextPageSize(int& width, int& height) {
    if (width < kAtlasPageSide / 2) {
        width *= 2;
        height *= 2;
    } else if (width < kAtlasPageSide) {
        width = kAtlasPageSide;
    } else {
        height = std::min(kAtlasPageSide, height * 2);
    }
}

} // namespace

// The atlas pages' bookkeeping: named (not file-local), as the device's state
// holds the pages.
namespace atlas {

// A row of an atlas page holding cells of about one height, left to right.
struct Shelf {
    int y = 0, height = 0;
    int used = 0; // cells on it
    struct Span {
        int x, width;
    };
    std::vector<Span> free; // by x, never touching
};

struct AtlasPage {
    std::unique_ptr<Texture> surface;
    std::vector<Shelf> shelves; // by y
    int top = 0;                // where the next shelf opens
    int cells = 0;

    int Width() const { return surface->Width(); }
    int Height() const { return surface->Height(); }

    // A free cell of cw × ch on a shelf of fitting height: the lowest such
    // shelf, the leftmost gap. False when the page has no room.
    bool Allocate(int cw, int ch, int& x, int& y) {
        // A shelf much taller than the cell would waste the difference on
        // every cell after it.
        const int tallest = ShelfHeight(ch) + 4;
        Shelf* best = nullptr;
        size_t bestSpan = 0;
        for (Shelf& shelf : shelves) {
            if (shelf.height < ch || shelf.height > tallest || (best && shelf.height >= best->height))
                continue;
            for (size_t i = 0; i < shelf.free.size(); ++i)
                if (shelf.free[i].width >= cw) {
                    best = &shelf;
                    bestSpan = i;
                    break;
                }
        }
        if (best == nullptr) {
            const int side = Height();
            int height = ShelfHeight(ch);
            if (top + height > side)
                height = ch;
            if (top + height > side || cw > Width())
                return false;
            shelves.push_back(Shelf{top, height, 0, {{0, Width()}}});
            top += height;
            best = &shelves.back();
            bestSpan = 0;
        }
        Shelf::Span& span = best->free[bestSpan];
        x = span.x;
        y = best->y;
        span.x += cw;
        span.width -= cw;
        if (span.width == 0)
            best->free.erase(best->free.begin() + static_cast<ptrdiff_t>(bestSpan));
        best->used += 1;
        cells += 1;
        return true;
    }

    // Takes the room a surface grown from a width of `old` brings: every
    // shelf gets the new room on its right, and new shelves open below the
    // old ones. The cells keep their places.
    void Grow(int old) {
        const int side = Width();
        if (side == old)
            return;
        for (Shelf& shelf : shelves) {
            if (!shelf.free.empty() && shelf.free.back().x + shelf.free.back().width == old)
                shelf.free.back().width += side - old;
            else
                shelf.free.push_back(Shelf::Span{old, side - old});
        }
    }

    // Gives back the cell of cw × ch at (x, y); empty shelves at the end of the
    // page give their height back too.
    void Free(int x, int y, int cw) {
        auto shelf = std::find_if(shelves.begin(), shelves.end(), [&](const Shelf& s) { return s.y == y; });
        if (shelf == shelves.end())
            return;
        auto& spans = shelf->free;
        auto at = std::lower_bound(spans.begin(), spans.end(), x,
                                   [](const Shelf::Span& span, int value) { return span.x < value; });
        at = spans.insert(at, Shelf::Span{x, cw});
        if (at + 1 != spans.end() && at->x + at->width == (at + 1)->x) {
            at->width += (at + 1)->width;
            spans.erase(at + 1);
        }
        if (at != spans.begin() && (at - 1)->x + (at - 1)->width == at->x) {
            (at - 1)->width += at->width;
            spans.erase(at);
        }
        shelf->used -= 1;
        cells -= 1;
        while (!shelves.empty() && shelves.back().used == 0) {
            top = shelves.back().y;
            shelves.pop_back();
        }
    }
};

} // namespace atlas

size_t CompressedLevelSize(TextureFormat format, int width, int height) {
    if (!IsCompressed(format) || width <= 0 || height <= 0)
        return 0;
    size_t blocks = static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
    return blocks * (format == TextureFormat::Dxt1 ? 8u : 16u);
}

int FullMipChain(int width, int height) {
    int levels = 1;
    int side = std::max(width, height);
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// ---- textures --------------------------------------------------------------------------------

Texture::Texture(Device* device, int width, int height, TextureFormat format, int levels, bool renderTarget,
                 bool depth, bool managed)
    : m_device(device), m_width(width), m_height(height), m_format(format), m_levels(levels),
      m_renderTarget(renderTarget), m_depth(depth) {
    if (managed && !IsCompressed(format))
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
}

Texture::~Texture() {
    if (m_device != nullptr)
        m_device->ForgetTexture(*this);
}

uint32_t* Texture::Lock(bool readOnly, int x, int y, int w, int h) {
    if (m_locked || IsCompressed(m_format) || m_isPage)
        return nullptr;
    if (w == 0 || h == 0) {
        x = y = 0;
        w = m_width;
        h = m_height;
    }
    if (x < 0 || y < 0 || w < 0 || h < 0 || x > m_width - w || y > m_height - h)
        return nullptr;
    if (m_renderTarget && m_gpuNewer && m_device != nullptr) {
        // What the GPU drew is newer than the copy in memory.
        m_device->Flush();
        if (!m_device->DoReadTexture(*this))
            return nullptr;
        m_gpuNewer = false;
    }
    if (m_pixels.empty() && (m_device == nullptr || !m_device->RestorePixels(*this)))
        return nullptr;
    m_locked = true;
    m_lockReadOnly = readOnly;
    m_lockX = x;
    m_lockY = y;
    m_lockW = w;
    m_lockH = h;
    return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
}

void Texture::Unlock() {
    if (!m_locked)
        return;
    m_locked = false;
    if (m_lockReadOnly || m_device == nullptr)
        return;
    m_device->UpdateTexture(*this, m_lockX, m_lockY, m_lockW, m_lockH);
}

bool Texture::SetCompressedLevel(int level, const void* blocks, size_t size) {
    if (!IsCompressed(m_format) || blocks == nullptr || level < 0 || level >= m_levels)
        return false;
    int w = std::max(1, m_width >> level);
    int h = std::max(1, m_height >> level);
    if (size != CompressedLevelSize(m_format, w, h))
        return false;
    if (m_device == nullptr)
        return false;
    m_device->FlushIfUsing(*this);
    return m_device->DoUploadCompressed(*this, level, blocks, size);
}

// ---- device state ----------------------------------------------------------------------------

struct Device::State {
    DeviceSetup setup;
    Viewport viewport;
    Matrix view = Matrix::Identity();
    Matrix projection = Matrix::Identity();
    Matrix combined = Matrix::Identity();
    int blend = kBlendDefault;
    bool depthTest = false;
    bool inScene = false;
    const Texture* texture = nullptr; // as set
    const Texture* surface = nullptr; // what it samples: the texture or its atlas page
    Texture* target = nullptr;
    BatchQueue queue{kStreamVertices};
    uint64_t streamSerial = 1; // counts the times the queue was issued
    FrameStats current;
    FrameStats last;
    uint64_t scenes = 0; // completed
    // A white texel on an atlas page, with its border: fills without a
    // texture draw from it where that lets them join a batch of its page.
    std::unique_ptr<Texture> whiteCell;
    bool whiteCellFailed = false;
    std::unordered_set<Texture*> textures; // every texture of the device, atlas pages too

    // The current texture's cell on its page: texture coordinates u become
    // uOffset + u × uScale; coordinates outside uMin..uMax would read past the
    // cell's border.
    bool remap = false;
    float uScale = 1, uOffset = 0, vScale = 1, vOffset = 0;
    float uMin = 0, uMax = 1, vMin = 0, vMax = 1;
    std::vector<std::unique_ptr<atlas::AtlasPage>> pages;
    std::vector<uint32_t> staging; // a cell on its way to the page

    bool InStream(const Texture& texture) const {
        return !queue.Empty() && texture.m_queuedIn == streamSerial;
    }

    int TargetWidth() const { return target ? target->Width() : setup.width; }
    int TargetHeight() const { return target ? target->Height() : setup.height; }

    void ResetDrawingState() {
        target = nullptr;
        texture = nullptr;
        surface = nullptr;
        remap = false;
        viewport = Viewport{0, 0, setup.width, setup.height, 0.0f, 1.0f};
        view = projection = combined = Matrix::Identity();
        blend = kBlendDefault;
        depthTest = setup.depthBuffer;
    }
};

Device::Device(const DeviceSetup& setup) : m_state(std::make_unique<State>()) {
    m_state->setup = setup;
    m_state->ResetDrawingState();
}

Device::~Device() {
    // Textures that outlive the device keep their pixels and draw as none.
    for (Texture* texture : m_state->textures) {
        texture->m_device = nullptr;
        texture->m_page = nullptr;
    }
}

void Device::ReleaseTextures() {
    State& s = *m_state;
    s.queue.Clear();
    s.texture = nullptr;
    s.surface = nullptr;
    s.remap = false;
    s.target = nullptr;
    for (Texture* texture : s.textures) {
        // A texture that outlives the device keeps its pixels: those left to
        // the GPU come back first (as transparent black if they cannot).
        if (texture->m_pixels.empty() && !texture->m_isPage && !IsCompressed(texture->m_format) &&
            !RestorePixels(*texture))
            texture->m_pixels.assign(static_cast<size_t>(texture->m_width) * texture->m_height, 0u);
        DoDestroyTexture(*texture);
        texture->m_native = Texture::Native{};
        texture->m_device = nullptr;
        texture->m_page = nullptr;
    }
    s.textures.clear();
    s.pages.clear();
}

void Device::ForgetTexture(Texture& texture) {
    State& s = *m_state;
    FlushIfUsing(texture);
    if (s.texture == &texture) {
        s.texture = nullptr;
        SelectSurface();
    }
    if (s.target == &texture) {
        // The target goes away under the device: drawing returns to the back buffer.
        s.target = nullptr;
        s.viewport = Viewport{0, 0, s.setup.width, s.setup.height, 0.0f, 1.0f};
    }
    if (texture.m_page != nullptr)
        LeavePage(texture);
    else
        DoDestroyTexture(texture);
    s.textures.erase(&texture);
    texture.m_device = nullptr;
}

void Device::FlushIfUsing(const Texture& texture) {
    State& s = *m_state;
    // A texture is in the queue only if it was drawn since the queue was last
    // issued: for one on a page, the other cells of its page are none of its
    // business.
    if (s.InStream(texture) || (s.target == &texture && !s.queue.Empty()))
        Flush();
}

void Device::UpdateTexture(Texture& texture, int x, int y, int w, int h) {
    // Primitives already handed to the device were drawn with the old pixels.
    FlushIfUsing(texture);
    if (texture.m_page != nullptr) {
        UploadToPage(texture); // a cell is sent whole, from its pixels: they stay
        return;
    }
    // A large picture would otherwise take its memory twice, once here and once
    // in the driver; the few textures that scripts lock again keep theirs.
    if (DoUpdateTexture(texture, x, y, w, h) && !texture.m_keepPixels && !texture.m_renderTarget &&
        texture.m_pixels.size() >= kGpuOnlyPixels)
        std::vector<uint32_t>().swap(texture.m_pixels);
}

bool Device::RestorePixels(Texture& texture) {
    if (texture.m_renderTarget || texture.m_isPage || IsCompressed(texture.m_format))
        return false;
    texture.m_pixels.assign(static_cast<size_t>(texture.m_width) * static_cast<size_t>(texture.m_height), 0u);
    if (!DoReadTexture(texture)) {
        std::vector<uint32_t>().swap(texture.m_pixels);
        return false;
    }
    texture.m_keepPixels = true;
    return true;
}

// ---- the atlas -------------------------------------------------------------------------------

bool Device::PlaceOnPage(Texture& texture) {
    State& s = *m_state;
    const int cw = texture.m_width + 2 * kBorder, ch = texture.m_height + 2 * kBorder;
    int x = 0, y = 0;
    atlas::AtlasPage* page = nullptr;
    // Pages open small and grow before another page opens: so only the last
    // page can be smaller than the largest side.
    for (size_t i = 0; i < s.pages.size() && page == nullptr; ++i) {
        atlas::AtlasPage& candidate = *s.pages[i];
        bool placed = candidate.Allocate(cw, ch, x, y);
        while (!placed && candidate.Height() < kAtlasPageSide && GrowPage(i))
            placed = candidate.Allocate(cw, ch, x, y);
        if (placed)
            page = &candidate;
    }
    if (page == nullptr) {
        // A page's storage starts undefined: every cell is written whole,
        // border included, before anything samples it. It opens small unless
        // the cell needs more (a strip wider than a small page).
        int width = kAtlasFirstPageSide, height = kAtlasFirstPageSide;
        while ((width < cw || height < ch) && height < kAtlasPageSide)
            NextPageSize(width, height);
        auto fresh = std::make_unique<atlas::AtlasPage>();
        fresh->surface.reset(
            new Texture(this, width, height, TextureFormat::A8R8G8B8, 1, false, false, false));
        fresh->surface->m_isPage = true;
        if (!DoCreateTexture(*fresh->surface)) {
            fresh->surface->m_device = nullptr;
            return false;
        }
        s.textures.insert(fresh->surface.get());
        page = fresh.get();
        s.pages.push_back(std::move(fresh));
        if (!page->Allocate(cw, ch, x, y))
            return false;
    }
    texture.m_page = page->surface.get();
    texture.m_pageX = x + kBorder;
    texture.m_pageY = y + kBorder;
    UploadToPage(texture);
    return true;
}

bool Device::GrowPage(size_t index) {
    State& s = *m_state;
    atlas::AtlasPage& page = *s.pages[index];
    Texture& surface = *page.surface;
    // Queued primitives carry coordinates on the page as it was.
    if (s.InStream(surface))
        Flush();
    const Texture::Native old = surface.m_native;
    const int oldWidth = surface.m_width, oldHeight = surface.m_height;
    surface.m_native = Texture::Native{};
    NextPageSize(surface.m_width, surface.m_height);
    std::vector<uint32_t>().swap(surface.m_pixels); // what a device without a GPU wrote there
    if (!DoCreateTexture(surface)) {
        surface.m_native = old;
        surface.m_width = oldWidth;
        surface.m_height = oldHeight;
        return false;
    }
    // The old storage goes to the new one in one copy where the device can
    // (the page's glyphs, hundreds of cells, in one call); else the cells
    // go from their textures' own pixels, at their old places.
    const bool copied = DoCopySurface(old, surface, oldWidth, oldHeight);
    const Texture::Native fresh = surface.m_native;
    surface.m_native = old;
    DoDestroyTexture(surface);
    surface.m_native = fresh;
    page.Grow(oldWidth);
    if (!copied)
        for (Texture* texture : s.textures)
            if (texture->m_page == &surface)
                UploadToPage(*texture);
    if (s.texture != nullptr && s.texture->m_page == &surface)
        SelectSurface(); // the current texture's coordinates on the larger page
    return true;
}

void Device::UploadToPage(Texture& texture) {
    State& s = *m_state;
    const int w = texture.m_width, h = texture.m_height;
    const int cw = w + 2 * kBorder, ch = h + 2 * kBorder;
    // The border repeats the opposite edges, as a texture of its own wraps.
    s.staging.resize(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    const uint32_t* pixels = texture.m_pixels.data();
    for (int r = 0; r < ch; ++r) {
        const int row = (r - kBorder + h) % h;
        uint32_t* out = s.staging.data() + static_cast<size_t>(r) * cw;
        const uint32_t* in = pixels + static_cast<size_t>(row) * w;
        out[0] = in[w - 1];
        std::memcpy(out + kBorder, in, static_cast<size_t>(w) * sizeof(uint32_t));
        out[cw - 1] = in[0];
    }
    DoWritePixels(*texture.m_page, texture.m_pageX - kBorder, texture.m_pageY - kBorder, cw, ch,
                  s.staging.data(), cw);
}

void Device::LeavePage(Texture& texture) {
    State& s = *m_state;
    Texture* surface = texture.m_page;
    texture.m_page = nullptr;
    auto it = std::find_if(s.pages.begin(), s.pages.end(), [&](const std::unique_ptr<atlas::AtlasPage>& p) {
        return p->surface.get() == surface;
    });
    if (it == s.pages.end())
        return;
    atlas::AtlasPage& page = **it;
    page.Free(texture.m_pageX - kBorder, texture.m_pageY - kBorder, texture.m_width + 2 * kBorder);
    texture.m_pageX = texture.m_pageY = 0;
    // An empty page goes, but the last one stays for the next small texture.
    if (page.cells > 0 || s.pages.size() == 1)
        return;
    if (s.InStream(*surface))
        Flush();
    if (s.surface == surface)
        s.surface = nullptr;
    DoDestroyTexture(*surface);
    s.textures.erase(surface);
    surface->m_device = nullptr;
    s.pages.erase(it);
}

bool Device::MoveOffPage(Texture& texture) {
    State& s = *m_state;
    if (s.InStream(texture))
        Flush(); // those primitives read the cell, which is given back below
    if (!DoCreateTexture(texture))
        return false;
    LeavePage(texture);
    if (s.texture == &texture)
        SelectSurface();
    return true;
}

void Device::SelectSurface() {
    State& s = *m_state;
    const Texture* texture = s.texture;
    s.surface = texture != nullptr ? texture->Surface() : nullptr;
    s.remap = texture != nullptr && texture->m_page != nullptr;
    if (!s.remap)
        return;
    const float pw = static_cast<float>(texture->m_page->m_width),
                ph = static_cast<float>(texture->m_page->m_height);
    const float w = static_cast<float>(texture->m_width), h = static_cast<float>(texture->m_height);
    s.uScale = w / pw;
    s.vScale = h / ph;
    s.uOffset = static_cast<float>(texture->m_pageX) / pw;
    s.vOffset = static_cast<float>(texture->m_pageY) / ph;
    // Bilinear sampling at u reads the texels around u × w − ½; with the
    // one-texel border it stays inside the cell up to half a texel outside
    // 0..1. Half of that is allowed, for rounding.
    s.uMin = -0.25f / w;
    s.uMax = 1.0f + 0.25f / w;
    s.vMin = -0.25f / h;
    s.vMax = 1.0f + 0.25f / h;
}

const Texture* Device::WhiteCell() {
    State& s = *m_state;
    if (s.whiteCell == nullptr && !s.whiteCellFailed && s.setup.textureAtlas && !s.pages.empty()) {
        // Made once a page exists: a device without small textures never
        // draws a fill with anything to join.
        std::unique_ptr<Texture> white = CreateTexture(1, 1, TextureFormat::A8R8G8B8, 1);
        if (white != nullptr && white->m_page != nullptr) {
            white->m_pixels[0] = 0xFFFFFFFFu;
            UploadToPage(*white);
            s.whiteCell = std::move(white);
        } else {
            s.whiteCellFailed = true;
        }
    }
    // A page that grew while the cell was made may have sent the queue out.
    return s.whiteCell != nullptr && s.whiteCell->m_page != nullptr ? s.whiteCell.get() : nullptr;
}

int Device::AtlasPages() const {
    return static_cast<int>(m_state->pages.size());
}

size_t Device::AtlasBytes() const {
    size_t bytes = 0;
    for (const auto& page : m_state->pages)
        bytes += static_cast<size_t>(page->Width()) * static_cast<size_t>(page->Height()) * sizeof(uint32_t);
    return bytes;
}

bool Device::Reset(const DeviceSetup& setup) {
    RecordCall(RecordedCall::Kind::Reset, [&](RecordedCall& call) {
        call.viewport = Viewport{0, 0, setup.width, setup.height, 0.0f, 1.0f};
    });
    State& s = *m_state;
    if (s.inScene)
        EndScene();
    if (!SizeAllowed(setup.width, setup.height))
        return false;
    s.queue.Clear();
    if (!DoReset(setup))
        return false;
    s.setup = setup;
    s.ResetDrawingState();
    return true;
}

const DeviceSetup& Device::Setup() const {
    return m_state->setup;
}

void Device::Clear(uint32_t argb, bool clearDepth) {
    RecordCall(RecordedCall::Kind::Clear, [&](RecordedCall& call) {
        call.colour = argb;
        call.flag = clearDepth;
    });
    State& s = *m_state;
    Flush();
    bool depth = clearDepth && (s.target ? s.target->HasDepth() : s.setup.depthBuffer);
    DoClear(argb, depth, s.viewport, s.target);
    if (s.target != nullptr)
        s.target->m_gpuNewer = true;
}

bool Device::BeginScene() {
    State& s = *m_state;
    bool ok = !s.inScene;
    if (ok) {
        s.inScene = true;
        s.current = FrameStats{};
    }
    RecordCall(RecordedCall::Kind::BeginScene, [&](RecordedCall& call) { call.flag = ok; });
    return ok;
}

void Device::EndScene() {
    RecordCall(RecordedCall::Kind::EndScene);
    State& s = *m_state;
    if (!s.inScene)
        return;
    Flush();
    s.inScene = false;
    s.last = s.current;
    s.scenes += 1;
    // TESSEL_GFX_FRAME_LOG: one line of figures for every scene (bench/startup.sh).
    static const bool log = std::getenv("TESSEL_GFX_FRAME_LOG") != nullptr;
    if (log) {
        char line[160];
        std::snprintf(line, sizeof line, "gfx: frame %llu: %u draw calls, %u primitives, %d atlas pages\n",
                      static_cast<unsigned long long>(s.scenes), s.last.drawCalls, s.last.primitives,
                      AtlasPages());
        DebugOutput(line);
    }
}

bool Device::InScene() const {
    return m_state->inScene;
}

void Device::Present() {
    RecordCall(RecordedCall::Kind::Present);
    Flush();
    DoPresent();
}

bool Device::ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
    RecordCall(RecordedCall::Kind::ReadBack);
    Flush();
    return DoReadBack(pixels, width, height);
}

bool Device::SetViewport(int x, int y, int width, int height, float minZ, float maxZ) {
    State& s = *m_state;
    Viewport v{x, y, width, height, minZ, maxZ};
    bool ok = x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= s.TargetWidth() - width &&
              y <= s.TargetHeight() - height && minZ >= 0.0f && maxZ <= 1.0f && minZ <= maxZ;
    RecordCall(RecordedCall::Kind::SetViewport, [&](RecordedCall& call) {
        call.viewport = v;
        call.flag = ok;
    });
    if (!ok)
        return false;
    s.viewport = v;
    return true;
}

void Device::GetViewport(int& x, int& y, int& width, int& height, float& minZ, float& maxZ) const {
    const Viewport& v = m_state->viewport;
    x = v.x;
    y = v.y;
    width = v.width;
    height = v.height;
    minZ = v.minZ;
    maxZ = v.maxZ;
}

Viewport Device::GetViewport() const {
    return m_state->viewport;
}

void Device::SetTransform(TransformKind kind, const float m[16]) {
    if (!m)
        return;
    Matrix value;
    std::memcpy(value.m, m, sizeof value.m);
    RecordCall(RecordedCall::Kind::SetTransform, [&](RecordedCall& call) {
        call.transform = kind;
        call.matrix = value;
    });
    State& s = *m_state;
    Matrix& target = kind == TransformKind::View ? s.view : s.projection;
    if (target == value)
        return;
    target = value;
    s.combined = s.view * s.projection;
}

Matrix Device::GetTransform(TransformKind kind) const {
    return kind == TransformKind::View ? m_state->view : m_state->projection;
}

void Device::SetBlendMode(int bits) {
    bits &= kBlendColourAdd | kBlendAlpha | kBlendDepthWrite;
    RecordCall(RecordedCall::Kind::SetBlendMode, [&](RecordedCall& call) { call.value = bits; });
    m_state->blend = bits;
}

int Device::GetBlendMode() const {
    return m_state->blend;
}

void Device::SetDepthTest(bool on) {
    RecordCall(RecordedCall::Kind::SetDepthTest, [&](RecordedCall& call) { call.flag = on; });
    m_state->depthTest = on;
}

bool Device::GetDepthTest() const {
    return m_state->depthTest;
}

std::unique_ptr<Texture> Device::CreateTexture(int width, int height, TextureFormat format, int levels) {
    if (!SizeAllowed(width, height) || (IsCompressed(format) && !SupportsFormat(format)))
        return nullptr;
    levels = std::clamp(levels, 1, FullMipChain(width, height));
    std::unique_ptr<Texture> texture(new Texture(this, width, height, format, levels, false, false));
    const bool small = FitsAtlasCell(width, height);
    if (m_state->setup.textureAtlas && small && format == TextureFormat::A8R8G8B8 && levels == 1 &&
        PlaceOnPage(*texture)) {
        m_state->textures.insert(texture.get());
        return texture;
    }
    if (!DoCreateTexture(*texture)) {
        texture->m_device = nullptr;
        return nullptr;
    }
    m_state->textures.insert(texture.get());
    return texture;
}

std::unique_ptr<Texture> Device::CreateRenderTarget(int width, int height, bool depth) {
    if (!SizeAllowed(width, height))
        return nullptr;
    std::unique_ptr<Texture> texture(
        new Texture(this, width, height, TextureFormat::X8R8G8B8, 1, true, depth));
    if (!DoCreateTexture(*texture)) {
        texture->m_device = nullptr;
        return nullptr;
    }
    m_state->textures.insert(texture.get());
    return texture;
}

bool Device::SupportsFormat(TextureFormat format) const {
    return !IsCompressed(format) || DoSupportsCompressed();
}

void Device::SetTexture(const Texture* texture) {
    if (texture != nullptr && texture->m_device != this)
        texture = nullptr;
    RecordCall(RecordedCall::Kind::SetTexture, [&](RecordedCall& call) { call.texture = texture; });
    State& s = *m_state;
    if (s.texture == texture)
        return;
    s.texture = texture;
    // Textures of one page share a batch: only the surface is part of its state.
    SelectSurface();
}

const Texture* Device::GetTexture() const {
    return m_state->texture;
}

bool Device::SetRenderTarget(Texture* target) {
    bool ok = target == nullptr || (target->m_device == this && target->m_renderTarget);
    RecordCall(RecordedCall::Kind::SetRenderTarget, [&](RecordedCall& call) {
        call.texture = target;
        call.flag = ok;
    });
    if (!ok)
        return false;
    State& s = *m_state;
    int width = target ? target->Width() : s.setup.width;
    int height = target ? target->Height() : s.setup.height;
    Viewport whole{0, 0, width, height, 0.0f, 1.0f};
    // The queue holds batches of one target: rectangles of two are not comparable.
    if (target != s.target && !s.queue.Empty()) {
        s.current.stateChanges += 1;
        Flush();
    }
    s.target = target;
    s.viewport = whole;
    return true;
}

Texture* Device::GetRenderTarget() const {
    return m_state->target;
}

int Device::TargetWidth() const {
    return m_state->TargetWidth();
}

int Device::TargetHeight() const {
    return m_state->TargetHeight();
}

void Device::DrawPrimitives(PrimitiveType type, const Vertex* vertices, int primitiveCount) {
    int perPrimitive = static_cast<int>(type);
    bool knownType =
        type == PrimitiveType::Lines || type == PrimitiveType::Triangles || type == PrimitiveType::Quads;
    RecordCall(RecordedCall::Kind::DrawPrimitives, [&](RecordedCall& call) {
        call.primitive = type;
        call.count = primitiveCount;
        if (vertices && primitiveCount > 0 && knownType)
            call.vertices.assign(vertices, vertices + static_cast<size_t>(primitiveCount) * perPrimitive);
    });
    State& s = *m_state;
    if (!s.inScene || !vertices || primitiveCount <= 0 || !knownType)
        return;
    if (s.remap) {
        // Coordinates that leave the cell (a tiled texture) need a texture of
        // its own, whose coordinates wrap.
        const Vertex* end = vertices + static_cast<size_t>(primitiveCount) * perPrimitive;
        for (const Vertex* p = vertices; p != end; ++p)
            if (!(p->tx >= s.uMin && p->tx <= s.uMax && p->ty >= s.vMin && p->ty <= s.vMax)) {
                MoveOffPage(*const_cast<Texture*>(s.texture)); // the device's own texture
                break;
            }
    }
    BatchState state{type, s.blend, s.depthTest, s.combined, s.viewport, s.surface, s.target};
    if (s.queue.Empty())
        s.queue.SetTargetSize(s.TargetWidth(), s.TargetHeight());
    // Where the primitives can reach matters only where they may join an
    // earlier batch or others may join theirs later.
    const size_t per = static_cast<size_t>(perPrimitive);
    CoverRect area;
    if (s.queue.NeedsArea(state))
        area = PrimitiveCover(type, vertices, static_cast<size_t>(primitiveCount) * per, s.combined,
                              s.viewport, s.TargetWidth(), s.TargetHeight());
    s.current.primitives += static_cast<uint32_t>(primitiveCount);
    for (int done = 0; done < primitiveCount;) {
        if (s.queue.Room() < per || s.queue.Crowded())
            Flush();
        int index = s.queue.Find(state, area);
        // Fills without a texture that find no batch of their own to join
        // are drawn from the white cell of an atlas page instead (white times
        // the vertex colour is the vertex colour, exactly): they join a batch
        // of that page, or open one that the page's glyphs and pictures drawn
        // next can join.
        bool onWhite = false;
        BatchState lit = state;
        if (index < 0 && state.surface == nullptr && type != PrimitiveType::Lines &&
            (state.blend & kBlendColourAdd) == 0 && WhiteCell() != nullptr) {
            lit.surface = s.whiteCell->m_page;
            index = s.queue.Find(lit, area);
            onWhite = true;
        }
        if (index < 0) {
            const BatchState& opened = onWhite ? lit : state;
            index = s.queue.Open(opened);
            if (index < 0) {
                Flush();
                index = s.queue.Open(opened);
            }
            if (s.queue.Batches() > 1)
                s.current.stateChanges += 1;
        }
        s.queue.Keep(area, index);
        size_t room = s.queue.Room() / per;
        int count = static_cast<int>(std::min(room, static_cast<size_t>(primitiveCount - done)));
        const Vertex* v = vertices + static_cast<size_t>(done) * per;
        const size_t n = static_cast<size_t>(count) * per;
        // Most calls bring one quad: the vertices are copied, mapped onto the
        // cell and checked for white in one pass, into room the queue's
        // stream already has (it is reserved whole), without a second walk
        // over them.
        Vertex* out = s.queue.Append(index, n);
        uint32_t all = 0xFFFFFFFFu;
        if (onWhite) {
            const Texture& white = *s.whiteCell;
            const float u =
                (static_cast<float>(white.m_pageX) + 0.5f) / static_cast<float>(white.m_page->m_width);
            const float w =
                (static_cast<float>(white.m_pageY) + 0.5f) / static_cast<float>(white.m_page->m_height);
            for (size_t i = 0; i < n; ++i) {
                Vertex q = v[i];
                all &= q.col;
                q.tx = u;
                q.ty = w;
                out[i] = q;
            }
            white.m_queuedIn = s.streamSerial;
            white.m_page->m_queuedIn = s.streamSerial;
        } else if (s.remap) {
            const float uo = s.uOffset, us = s.uScale, vo = s.vOffset, vs = s.vScale;
            for (size_t i = 0; i < n; ++i) {
                Vertex q = v[i];
                all &= q.col;
                q.tx = uo + q.tx * us;
                q.ty = vo + q.ty * vs;
                out[i] = q;
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                all &= v[i].col;
                out[i] = v[i];
            }
        }
        if (all != 0xFFFFFFFFu)
            s.queue.MarkColoured(index);
        done += count;
    }
    if (s.texture != nullptr)
        s.texture->m_queuedIn = s.streamSerial;
    if (s.surface != nullptr)
        s.surface->m_queuedIn = s.streamSerial;
}

void Device::Flush() {
    State& s = *m_state;
    if (s.queue.Empty())
        return;
    s.queue.Drain([&](const BatchQueue::Pending& pending, const Vertex* vertices, size_t count) {
        Batch batch;
        batch.type = pending.state.type;
        batch.vertices = vertices;
        batch.vertexCount = static_cast<int>(count);
        batch.blend = pending.state.blend;
        batch.depthTest = pending.state.depthTest;
        batch.transform = pending.state.transform;
        batch.viewport = pending.state.viewport;
        batch.texture = pending.state.surface;
        batch.target = pending.state.target;
        batch.white = pending.white;
        DoDraw(batch);
        s.current.drawCalls += 1;
        s.current.vertices += static_cast<uint32_t>(count);
    });
    // The queue holds batches of the current target only.
    if (s.target != nullptr)
        s.target->m_gpuNewer = true;
    s.streamSerial += 1;
}

FrameStats Device::CurrentFrameStats() const {
    return m_state->current;
}
FrameStats Device::LastFrameStats() const {
    return m_state->last;
}

} // namespace platform::gfx
