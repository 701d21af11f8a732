#include <gtest/gtest.h>

#include "DrawWorkload.h"
#include "tessel/core/EngineFigures.h"

namespace {

// The frame's figures, taken inside the frame the drawing benchmark draws
// (bench/draw.sh), agree with the counts the benchmark prints for it, and name
// its one texture where it lives: on an atlas page or on a texture of its own.
TEST(FrameFigures, AgreeWithTheDrawingBenchmarksCounts) {
    struct Case {
        bool atlas;
        int quads;
        int side;
    };
    const Case cases[] = {{true, 1000, 16}, {true, 10000, 2}, {false, 1000, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "atlas " << c.atlas << ", " << c.quads << " quads");
        drawbench::Host host(u"FrameFiguresTest");
        ASSERT_TRUE(host.Open(c.atlas));
        drawbench::Quads quads(c.quads, static_cast<float>(c.side));
        TQEngineFigures inside;
        host.TimeFrames(1, [&] {
            quads.Draw(host.Engine(), host.Texture());
            EXPECT_TRUE(tessel::GetEngineFigures(inside));
        });
        platform::gfx::FrameStats printed = host.Impl()->GetFrameStats();
        EXPECT_EQ(inside.drawCalls, printed.drawCalls);
        EXPECT_EQ(inside.stateChanges, printed.stateChanges);
        EXPECT_EQ(inside.primitives, printed.primitives);
        EXPECT_EQ(inside.primitives, static_cast<uint32_t>(c.quads));
        EXPECT_GE(inside.drawCalls, 1u);
        // After the frame the figures are the last frame's.
        TQEngineFigures after;
        ASSERT_TRUE(tessel::GetEngineFigures(after));
        EXPECT_EQ(after.drawCalls, printed.drawCalls);
        EXPECT_EQ(after.primitives, printed.primitives);

        EXPECT_EQ(inside.textures, 1u);
        if (c.atlas) {
            EXPECT_EQ(inside.textureBytes, 0u); // its pixels are the page's
            EXPECT_GE(inside.atlasPages, 1);
            EXPECT_GE(inside.atlasBytes, 256u * 256u * 4u);
        } else {
            EXPECT_EQ(inside.textureBytes, 32u * 32u * 4u);
            EXPECT_EQ(inside.atlasPages, 0);
            EXPECT_EQ(inside.atlasBytes, 0u);
        }
        EXPECT_EQ(inside.sceneNodes, 1u); // the scene's root
        EXPECT_EQ(inside.sounds, 0u);
    }
    TQEngineFigures none;
    EXPECT_FALSE(tessel::GetEngineFigures(none));
    EXPECT_EQ(none.drawCalls, 0u);
}

} // namespace
