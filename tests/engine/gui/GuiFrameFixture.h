#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "GuiFixture.h"
#include "tessel/resources/TQScriptFile.h"

// A GUI fixture that sets skins from source text and reads back the frame the
// environment draws.
class GuiFrameFixture : public GuiFixture {
protected:
    void Skin(const char* source) {
        CTQScriptFile* script =
            m_env->CreateSkinScript(u"skin", source, static_cast<unsigned>(strlen(source)), SCRIPTFILE_CHUNK);
        ASSERT_NE(script, nullptr);
        m_env->SetSkinScript(script);
    }
    // The whole GUI drawn over black; `w` receives the frame's width.
    std::vector<uint32_t> Frame(int& w) {
        CTQEngineImpl* engine = CTQEngineImpl::Instance();
        engine->Clear(0xFF000000u);
        EXPECT_TRUE(engine->BeginScene(nullptr));
        m_env->Draw();
        engine->EndScene();
        std::vector<uint32_t> pixels;
        int h = 0;
        EXPECT_TRUE(engine->GetDevice()->ReadBackBuffer(pixels, w, h));
        return pixels;
    }
    // The pixel's colour, each channel rounded to a multiple of 16 from the
    // nearest (pictures are drawn in 0xFFFFFFFE, one step below white).
    static uint32_t At(const std::vector<uint32_t>& p, int w, int x, int y) {
        uint32_t c = p[static_cast<size_t>(y) * w + x];
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t v = std::min<uint32_t>(((c >> shift & 0xFFu) + 8u) & ~15u, 0xFFu);
            out |= v << shift;
        }
        return out;
    }
};
