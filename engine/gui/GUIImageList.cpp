/*
 * Keeps a list of sprites cut from textures and draws the one chosen by m_shown, stretched over
 * the element. Sprites enter through AddImage, whether it is called directly, once per cell by
 * AddImages, or from the skin's EIMAGE_LIST. An index of -1 means that nothing is shown. Clear,
 * which the destructor also uses, releases the sprites and resets the index.
 */
#include "gui/GUIImageList.h"

#include "gui/GUIDrawing.h"
#include "gui/GUIPicture.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

CGUIImageList::CGUIImageList(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

CGUIImageList::~CGUIImageList() {
    Clear();
}

void CGUIImageList::AddImages(ITexture* texture, const CTQSize& cell) {
    // The negated tests also refuse NaN, and the minimum of 1 keeps the divisions below from zero.
    if (texture == nullptr || !(cell.width >= 1.0f) || !(cell.height >= 1.0f))
        return;
    const CTQSize* size = texture->GetSize();
    // Partial cells are cut off: a texture 100 wide with cells of 32 gives 3 columns and leaves 4
    // pixels unused.
    long long cols = static_cast<long long>(size->width / cell.width);
    long long rows = static_cast<long long>(size->height / cell.height);
    // A grid that is too large adds nothing at all. AddImage checks the same limit against the
    // whole list, so a smaller grid can still stop part way when the list is nearly full.
    if (cols * rows > tessel::gui::kMaxCells)
        return;
    for (long long r = 0; r < rows; ++r)
        for (long long c = 0; c < cols; ++c)
            AddImage(texture,
                     CTQRect(c * cell.width, r * cell.height, (c + 1) * cell.width, (r + 1) * cell.height));
}

void CGUIImageList::AddImage(ITexture* texture, const CTQRect& rect) {
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (texture == nullptr || engine == nullptr ||
        m_sprites.size() >= static_cast<size_t>(tessel::gui::kMaxCells))
        return;
    AddResourceName(tessel::gui::TextureKey(texture));
    ISprite* sprite = engine->SpriteCreate(texture, rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1);
    if (sprite == nullptr)
        return;
    sprite->SetZ(m_zValue, -1);
    // No Grab is needed: the list keeps the reference that came from SpriteCreate, and Clear drops
    // it.
    m_sprites.push_back(sprite);
    // This also applies after ShowImage was given a negative index: the next picture added makes
    // index 0 visible again.
    if (m_shown < 0)
        m_shown = 0;
}

bool CGUIImageList::ShowImage(int index) {
    // A refused index leaves the shown picture unchanged; on an empty list even 0 is refused.
    if (index >= GetCount())
        return false;
    m_shown = index < 0 ? -1 : index;
    return true;
}

ISprite* CGUIImageList::GetImage(int index) const {
    return index >= 0 && index < GetCount() ? m_sprites[static_cast<size_t>(index)] : nullptr;
}

void CGUIImageList::Clear() {
    m_shown = -1;
    for (ISprite* s : m_sprites)
        s->Drop();
    m_sprites.clear();
}

void CGUIImageList::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (ISprite* sprite = GetImage(m_shown); sprite != nullptr && engine != nullptr)
        tessel::gui::DrawStretched(engine, sprite, m_absRect);
    IGUIElement::Draw();
}

void CGUIImageList::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    CTQScriptFile* skin = skinTable.Skin();
    ITQEngine* engine = skinTable.Engine();
    if (skinTable.IsOpen() && skin->Findfield("EIMAGE_LIST") && skin->IsTable(-1)) {
        int count = skin->GetArrayCount();
        for (int i = 1; i <= count && i <= tessel::gui::kMaxCells; ++i) {
            // Items count from 1. A failed fetch skips FreeArrayItem as well, so the two calls
            // stay paired.
            if (!skin->GetArrayItem(i))
                continue;
            if (skin->IsTable(-1)) {
                std::u16string file = skin->Getfieldwchar("FILE", u"");
                ITexture* texture = file.empty() ? nullptr : engine->TextureLoad(file.c_str(), false);
                CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
                CTQSize cell(0.0f, 0.0f);
                // CLIP wins over SIZE, and an entry with neither adds nothing. A 128 by 64 texture
                // with a SIZE of 32 by 32 adds 8 pictures to those already held.
                if (texture != nullptr && skin->GetfieldRect("CLIP", clip))
                    AddImage(texture, clip);
                else if (texture != nullptr && skin->GetfieldSize("SIZE", cell))
                    AddImages(texture, cell);
            }
            skin->FreeArrayItem();
        }
    }
}
