#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct lua_State;
namespace platform::media {
class Player;
}

// The music list of the application object: one media player per file that a
// script opened, under ids that start at 1 and are never reused. The main loop
// gives it one tick after each frame: finished items are rewound (looping) or
// discarded (one-shot), and the looping items pause while the main window
// lacks the keyboard focus. "bBkSound" gates looping play, "bGameSound" one-shot
// play.
class CWBMusic {
public:
    CWBMusic();
    ~CWBMusic();
    CWBMusic(const CWBMusic&) = delete;
    CWBMusic& operator=(const CWBMusic&) = delete;

    // The new item's id, or 0 when the file cannot be played.
    uint32_t Create(const std::u16string& path);
    void Play(uint32_t id);
    void LoopPlay(uint32_t id);
    void Stop(uint32_t id);
    bool IsPlaying(uint32_t id) const;
    void PlayAllLooping();
    void Remove(uint32_t id);
    void Clear();
    void Tick();

    bool Has(uint32_t id) const { return m_items.count(id) != 0; }
    size_t Count() const { return m_items.size(); }
    bool IsLooping(uint32_t id) const;
    // The item's position in seconds (0 for no item).
    double Position(uint32_t id) const;
    // Whether the main window has the keyboard focus; tests put their own here.
    void SetFocusQuery(std::function<bool()> query) { m_focusQuery = std::move(query); }

private:
    struct Item;
    void Erase(std::map<uint32_t, std::unique_ptr<Item>>::iterator it, bool trace);
    bool HasFocus() const;

    std::map<uint32_t, std::unique_ptr<Item>> m_items;
    uint32_t m_lastId = 0;
    bool m_foregroundResumed = false;
    std::function<bool()> m_focusQuery;
};

// The list the main loop ticks (owned by the application object).
CWBMusic& AppMusic();

// Creates the global table "WBMusic": Create, Play, LoopPlay, Stop, IsPlaying,
// PlayGroudMusic, PlayAll, Remove and Clear, on the application's list.
void RegisterMusicLuaApi(lua_State* L);
