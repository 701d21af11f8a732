#pragma once

#include <cstdint>

class ITexture;

// The engine's drawing types: the 24-byte vertex (position with z in 0..1,
// diffuse colour 0xAARRGGBB, one texture coordinate pair) and the primitives
// built from it, as the engine's drawing operations take them.
struct TQVertex {
    float x, y, z;
    uint32_t col;
    float tx, ty;
};
static_assert(sizeof(TQVertex) == 24, "the vertex layout is fixed");

// Three vertices, the texture (null for none) and the blend mode.
struct TQTriple {
    TQVertex v[3];
    ITexture* tex;
    int blend;
};

// Four vertices (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left for an
// unrotated quad), the texture (null for none) and the blend mode.
struct TQQuad {
    TQVertex v[4];
    ITexture* tex;
    int blend;
};

// Primitive types of StartBatch.
enum TQPrimitiveType { TQPRIM_LINES = 2, TQPRIM_TRIPLES = 3, TQPRIM_QUADS = 4 };

// Blend mode bits.
enum TQBlendMode {
    BLEND_COLORMUL = 0,   // texture colour × vertex colour
    BLEND_COLORADD = 1,   // texture colour + vertex colour
    BLEND_ALPHAADD = 0,   // additive: destination + source × source alpha
    BLEND_ALPHABLEND = 2, // destination × (1 − source alpha) + source × source alpha
    BLEND_NOZWRITE = 0,
    BLEND_ZWRITE = 4, // depth writes on
    // The engine's own rectangles and textures: alpha blending, depth writes.
    BLEND_DEFAULT = BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_ZWRITE,
};
