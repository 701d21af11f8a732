/*
 * Forwards playback calls to an optional movie renderer and keeps the play state, pause count and
 * bitmap on the player's side. The constructor hands the renderer a pointer back to the player,
 * through which it reports changes and script commands until the destructor clears it. LoadMovie
 * has to succeed once before Render can draw, since it creates the bitmap. After that, Render
 * draws only when the redraw flag is set.
 */
#include "activex/FlashPlayer.h"

#include <algorithm>
#include <atomic>

namespace tessel::activex {

namespace {

std::atomic<MovieRendererFactory> g_factory{nullptr};

std::unique_ptr<IMovieRenderer> MakeRenderer() {
    // Read once into a local, so the null test and the call use the same pointer even if another
    // thread registers a different factory in between.
    MovieRendererFactory factory = g_factory.load();
    return factory != nullptr ? factory() : nullptr;
}

} // namespace

void SetMovieRendererFactory(MovieRendererFactory factory) {
    g_factory.store(factory);
}

MovieRendererFactory GetMovieRendererFactory() {
    return g_factory.load();
}

FlashPlayer::FlashPlayer() : FlashPlayer(MakeRenderer()) {}

FlashPlayer::FlashPlayer(std::unique_ptr<IMovieRenderer> renderer) : m_renderer(std::move(renderer)) {
    if (m_renderer != nullptr)
        m_renderer->SetSite(this);
}

FlashPlayer::~FlashPlayer() {
    // The control must not report to a player that is gone.
    if (m_renderer != nullptr)
        m_renderer->SetSite(nullptr);
}

bool FlashPlayer::LoadMovie(const std::string& movie, int width, int height, void* hostWindow) {
    if (m_renderer == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // The renderer is asked before any member changes, so a refused movie leaves the previous
    // size, bitmap and state as they were.
    if (!m_renderer->LoadMovie(movie, width, height))
        return false;
    m_width = width;
    m_height = height;
    m_bits.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFFFu);
    m_hostWindow = hostWindow;
    m_state = State::Loaded;
    m_redraw = true;
    return true;
}

void FlashPlayer::SetQuality(int index) {
    static const char* const kNames[3] = {"Low", "Medium", "High"};
    if (index < 0 || index > 2)
        return;
    // Kept even without a renderer, so GetQuality still answers with the last valid choice.
    m_quality = kNames[index];
    if (m_renderer != nullptr)
        m_renderer->SetQuality(kNames[index]);
}

void FlashPlayer::Play() {
    if (m_renderer == nullptr)
        return;
    m_renderer->Play();
    m_state = State::Playing;
}

void FlashPlayer::Stop() {
    if (m_renderer == nullptr)
        return;
    m_renderer->Stop();
    m_state = State::Stopped;
}

void FlashPlayer::GotoFrame(int frame) {
    if (m_renderer != nullptr)
        m_renderer->GotoFrame(frame);
}

int FlashPlayer::CurrentFrame() {
    return m_renderer != nullptr ? m_renderer->CurrentFrame() : -1;
}

int FlashPlayer::TotalFrames() {
    return m_renderer != nullptr ? m_renderer->TotalFrames() : -1;
}

bool FlashPlayer::IsPlaying() {
    return m_renderer != nullptr && m_renderer->IsPlaying();
}

bool FlashPlayer::IsLooping() {
    return m_renderer != nullptr && m_renderer->IsLooping();
}

void FlashPlayer::Pause() {
    ++m_pauses;
    // Later nested calls only raise the count. Without a renderer the pause is still counted, but
    // the state does not change.
    if (m_pauses == 1 && m_renderer != nullptr && !m_renderer->IsEnded())
        Stop();
}

bool FlashPlayer::Render() {
    if (!m_redraw || m_renderer == nullptr || m_bits.empty())
        return false;
    // Wiped before each draw because the renderer paints over what is there, and the last picture
    // would otherwise show through.
    std::fill(m_bits.begin(), m_bits.end(), 0xFFFFFFFFu);
    m_renderer->Draw(m_bits.data(), m_width, m_height);
    m_redraw = false;
    return true;
}

void FlashPlayer::ScriptCommand(const std::string& command, const std::string& arguments) {
    if (m_listener != nullptr)
        m_listener->OnScriptCommand(command, arguments);
}

} // namespace tessel::activex
