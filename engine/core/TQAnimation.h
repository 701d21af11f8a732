#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/RegistryEntry.h"
#include "tessel/core/IAnimation.h"

class ISprite;

// The engine's animation: frames (sprites, owned) and named sequences. Entered
// in the live-object registry as "Animation" while it lives.
class CTQAnimation final : public IAnimation, public CRegistryEntry {
public:
    explicit CTQAnimation(const char16_t* name);

    const std::u16string& GetName() const { return m_name; }

    // Building. AddFrame takes over the sprite's first reference.
    void AddFrame(ISprite* sprite);
    void SetLayout(int rows, int cols, const CTQSize& frameSize, bool imagePerFrame);
    // A sequence (replacing one of the same name); `custom` holds its custom
    // frames, frameCount of them, or is empty.
    void AddSequence(const std::u16string& name, const TQAnimSequence& values, std::vector<int> custom);

    // ---- IAnimation ----
    ISprite* GetFrame(int index) override;
    bool SetTexture(unsigned index, ITexture* texture) override;
    CTQSize GetFrameSize() override { return m_frameSize; }
    int GetRows() override { return m_rows; }
    int GetCols() override { return m_cols; }
    int GetFrameCount() override { return static_cast<int>(m_frames.size()); }
    bool IsImagePerFrame() override { return m_imagePerFrame; }
    bool GetSequence(const char16_t* name, TQAnimSequence* out) override;
    bool ToScriptHandler(lua_State* L) override;

private:
    ~CTQAnimation() override;

    struct Sequence {
        TQAnimSequence values;
        std::vector<int> custom;
    };

    std::u16string m_name;
    std::vector<ISprite*> m_frames;
    int m_rows = 0;
    int m_cols = 0;
    CTQSize m_frameSize;
    bool m_imagePerFrame = false;
    std::map<std::u16string, Sequence> m_sequences;
};
