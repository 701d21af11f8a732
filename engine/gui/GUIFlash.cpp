/*
 * Shows a Flash movie as a texture stretched over a GUI element. LoadMovie hands the movie to the
 * player and makes a texture of the element's size, Update has the player render at each interval
 * and marks the picture dirty, and Draw copies a dirty picture into the texture before drawing it.
 * The player may be null or unable to load, so each step checks for it. The view owns both the
 * player and one reference to the texture.
 */
#include "gui/GUIFlash.h"

#include <atomic>
#include <cmath>

#include "activex/FlashPlayer.h"
#include "gui/GUISkinTable.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr unsigned kMovieWhite = 0xFFFFFFFEu;

std::atomic<int> g_cannotPlay{0};

// Only the first exchange from 0 to 1 succeeds, so one message is logged for the whole process
// even if several threads fail at once, and the counter never passes 1.
void ReportCannotPlay() {
    int expected = 0;
    if (g_cannotPlay.compare_exchange_strong(expected, 1))
        CTQLogManager::GetSingleton().LogMessage(
            u"GUI: Flash movies cannot be played here (no Flash control on this platform); Flash views stay empty",
            LML_WARNING);
}

// A movie's place for the player: addresses as they are, files of the
// installation resolved to this platform's path.
std::string MoviePath(const std::u16string& movie) {
    // Anything containing "://" counts as an address. Other names are appended to the application
    // path as they are, with no separator added here.
    if (movie.find(u"://") != std::u16string::npos)
        return platform::WideToAnsi(movie);
    return platform::ResolvePath(platform::WStringView(CStrConvert::GetAppPathW() + movie));
}

} // namespace

CGUIFlash::CGUIFlash(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                     const std::u16string& movie)
    : IGUIElement(id, rect, environment, parent), m_player(std::make_unique<tessel::activex::FlashPlayer>()) {
    if (!movie.empty())
        LoadMovie(movie);
}

CGUIFlash::~CGUIFlash() {
    m_player.reset();
    if (m_texture != nullptr)
        m_texture->Drop();
}

int CGUIFlash::CannotPlayReports() {
    return g_cannotPlay.load();
}

// The old player is destroyed here, while the texture and its last picture stay. Clearing the
// dirty mark keeps Draw from copying the new player's bits before Update has rendered with it.
// Null is accepted.
void CGUIFlash::SetPlayer(std::unique_ptr<tessel::activex::FlashPlayer> player) {
    m_player = std::move(player);
    m_dirty = false;
}

bool CGUIFlash::LoadMovie(const std::u16string& movie) {
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    CTQSize s = GetAbsoluteSize();
    // Sizes that are not finite or are below 1 become 0, and the rest are cut to whole pixels with
    // a ceiling of 4096: 100.9 gives 100 and 5000 gives 4096. The finite test must come before the
    // cast, which is undefined for NaN.
    int w = std::isfinite(s.width) && s.width >= 1.0f ? static_cast<int>(std::min(s.width, 4096.0f)) : 0;
    int h = std::isfinite(s.height) && s.height >= 1.0f ? static_cast<int>(std::min(s.height, 4096.0f)) : 0;
    void* host = engine != nullptr ? reinterpret_cast<void*>(engine->GetStateWindow(18)) : nullptr;
    // On failure the earlier texture is kept. A failure is reported only if there is no player or
    // no control, so a bad file on a working control just returns false.
    if (m_player == nullptr || !m_player->LoadMovie(MoviePath(movie), w, h, host)) {
        if (m_player == nullptr || !m_player->HasControl())
            ReportCannotPlay();
        return false;
    }
    if (m_texture != nullptr)
        m_texture->Drop();
    m_texture = engine != nullptr ? engine->TextureCreate(w, h) : nullptr;
    m_player->Play();
    return true;
}

void CGUIFlash::Update(float time, uint32_t ms) {
    if (m_enabled && m_player != nullptr && m_player->IsPlaying()) {
        // Unsigned subtraction keeps this right when the millisecond counter wraps. With an
        // interval of 40 and a last render at 1000, 1030 waits and 1040 renders.
        if (ms - m_last >= m_interval) {
            m_last = ms;
            m_dirty = m_player->Render();
            int total = m_player->TotalFrames();
            // Frames count from 0, so a movie of 10 frames rewinds once it reaches frame 9. A
            // total of 0 never rewinds.
            if (total > 0 && m_player->CurrentFrame() >= total - 1)
                m_player->GotoFrame(0);
        } else {
            m_dirty = false;
        }
    }
    IGUIElement::Update(time, ms);
}

void CGUIFlash::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr && m_texture != nullptr) {
        // The copy happens once per rendered picture; later draws reuse the texture, so a disabled
        // view keeps showing its last frame.
        if (m_dirty && m_player != nullptr && m_player->GetBits() != nullptr) {
            m_texture->SetRows(m_player->GetWidth(), m_player->GetHeight(),
                               reinterpret_cast<const unsigned*>(m_player->GetBits()));
            m_dirty = false;
        }
        const CTQRect& r = m_absRect;
        engine->TextureRenderStretch(m_texture, std::trunc(r.x1), std::trunc(r.y1), std::trunc(r.x2),
                                     std::trunc(r.y2), m_zValue, kMovieWhite);
    }
    IGUIElement::Draw();
}

void CGUIFlash::LoadAttributes(const char* table, bool onStack) {
    // The base keys are read first because LoadMovie takes the element's size at the moment it is
    // called.
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    if (!skinTable.IsOpen())
        return;
    CTQScriptFile* skin = skinTable.Skin();
    int interval = skin->Getfieldint("INTERVAL", static_cast<int>(m_interval));
    // A missing key keeps the present interval, while zero or a negative number falls back to the
    // default of 40.
    m_interval = interval > 0 ? static_cast<uint32_t>(interval) : kDefaultInterval;
    std::u16string movie = skin->Getfieldwchar("FILE", u"");
    if (!movie.empty())
        LoadMovie(movie);
}
