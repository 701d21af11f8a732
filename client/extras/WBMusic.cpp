/*
 * Keeps the sound files opened by scripts as players in a map from id to item, and exposes that
 * map to Lua. Create opens a file and hands out the id that the other calls look up; an id no
 * longer in the map is ignored or answers false or 0. Tick then drives the items by polling their
 * players for completion and comparing the focus with m_foregroundResumed. The Lua functions at
 * the end convert their arguments and forward to the application's list.
 */
#include "extras/WBMusic.h"

#include <lua.hpp>

#include "host/WBMainWnd.h"
#include "net/ClientText.h"
#include "platform/Media.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"
#include "tessel/core/LuaHost.h"
#include "tessel/resources/TQHallFolder.h"

struct CWBMusic::Item {
    std::unique_ptr<platform::media::Player> player;
    // Set by Start and Halt, not read from the player, so it tells what was last asked for.
    bool playing = false;
    bool looping = false;

    void Start() {
        player->Play();
        playing = true;
    }
    void Halt() {
        player->Stop();
        playing = false;
    }
};

namespace {

void TraceRemoval() {
    platform::DebugOutput(std::u16string_view(u"\n\n删除文件:\n\n"));
    platform::DebugOutput(std::u16string_view(u"- - - - - - - - - - - - - - - - - - - -\n\n"));
}

} // namespace

// Defined here, where Item is complete, because the map's unique_ptr must be able to delete it.
CWBMusic::CWBMusic() = default;
CWBMusic::~CWBMusic() = default;

uint32_t CWBMusic::Create(const std::u16string& path) {
    if (path.empty())
        return 0;
    auto player = platform::media::Player::Open(CTQHallFolder::ResolveFile(path));
    if (player == nullptr)
        return 0;
    auto item = std::make_unique<Item>();
    item->player = std::move(player);
    // Taken only after the file has opened, so a failed Create uses up no id. The increment comes
    // first, which keeps 0 free to mean "no item".
    uint32_t id = ++m_lastId;
    m_items.emplace(id, std::move(item));
    platform::DebugOutput(std::u16string_view(u"\n\n添加文件:\n\n"));
    platform::DebugOutput(std::u16string_view(path));
    platform::DebugOutput(std::u16string_view(u"++++++++++++++++++++++++++++++++++\n\n"));
    return id;
}

// With bGameSound off the item is dropped instead of kept silent, so its id is dead afterwards and
// the script needs a new Create.
void CWBMusic::Play(uint32_t id) {
    auto it = m_items.find(id);
    if (it == m_items.end())
        return;
    if (Options().bGameSound)
        it->second->Start();
    else
        Erase(it, true);
}

// With bBkSound off the item stays in the list but is not marked looping, so a later
// PlayAllLooping passes over it.
void CWBMusic::LoopPlay(uint32_t id) {
    auto it = m_items.find(id);
    if (it == m_items.end() || !Options().bBkSound)
        return;
    it->second->looping = true;
    it->second->Start();
}

// The looping mark survives, so PlayAllLooping, also when Tick calls it on a focus gain, starts
// the item again.
void CWBMusic::Stop(uint32_t id) {
    auto it = m_items.find(id);
    if (it != m_items.end())
        it->second->Halt();
}

bool CWBMusic::IsPlaying(uint32_t id) const {
    auto it = m_items.find(id);
    return it != m_items.end() && it->second->playing;
}

bool CWBMusic::IsLooping(uint32_t id) const {
    auto it = m_items.find(id);
    return it != m_items.end() && it->second->looping;
}

double CWBMusic::Position(uint32_t id) const {
    auto it = m_items.find(id);
    return it != m_items.end() ? it->second->player->Position() : 0.0;
}

void CWBMusic::PlayAllLooping() {
    for (auto& [id, item] : m_items)
        if (item->looping)
            item->Start();
}

void CWBMusic::Remove(uint32_t id) {
    auto it = m_items.find(id);
    if (it == m_items.end())
        return;
    it->second->Halt();
    Erase(it, true);
}

// m_lastId is not reset, so ids from before the call cannot come to name newer items.
void CWBMusic::Clear() {
    m_items.clear();
}

void CWBMusic::Erase(std::map<uint32_t, std::unique_ptr<Item>>::iterator it, bool trace) {
    m_items.erase(it);
    if (trace)
        TraceRemoval();
}

bool CWBMusic::HasFocus() const {
    if (m_focusQuery)
        return m_focusQuery();
    // The window is tested for null first; otherwise a null focus would equal a null window and
    // count as having focus.
    CWBMainWnd* wnd = CWBMainWnd::Existing();
    return wnd != nullptr && wnd->GetWindow() != nullptr && platform::GetFocus() == wnd->GetWindow();
}

void CWBMusic::Tick() {
    // 1. Completion: looping items start over, the others go.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->second->player->PollEvent(1) == platform::media::Player::Event::Completed) {
            if (it->second->looping) {
                it->second->player->Rewind();
            } else {
                // The iterator moves on before the erase, since erasing a map element invalidates
                // only iterators to that element.
                auto gone = it++;
                Erase(gone, true);
                continue;
            }
        }
        ++it;
    }
    // 2. Focus: looping items resume when the main window gains it; on its
    // loss they pause, and one-shot items are discarded.
    if (HasFocus()) {
        // While bBkSound is off the flag stays false, so the test repeats on each tick with focus
        // and the looping items start once the option is on.
        if (!m_foregroundResumed && Options().bBkSound) {
            PlayAllLooping();
            m_foregroundResumed = true;
        }
    } else if (m_foregroundResumed) {
        for (auto it = m_items.begin(); it != m_items.end();) {
            // Halt leaves the looping mark set, which is how PlayAllLooping finds these items when
            // focus returns.
            it->second->Halt();
            if (it->second->looping) {
                ++it;
            } else {
                auto gone = it++;
                Erase(gone, false);
            }
        }
        m_foregroundResumed = false;
    }
}

// ---------------------------------------------------------------------------
// The "WBMusic" table

namespace {

// The last argument as an id (text converts as Lua converts it): 0 (no item)
// for anything that is not a whole number of the id range.
uint32_t IdArg(lua_State* L) {
    if (lua_gettop(L) < 1 || !lua_isnumber(L, -1))
        return 0;
    lua_Number v = lua_tonumber(L, -1);
    // The range test comes first because converting an out-of-range double to uint32_t is
    // undefined; written negated, it also rejects NaN. For example, 2.5 casts to 2, differs from
    // it and gives 0, while "7" gives 7.
    if (!(v >= 1 && v <= 4294967295.0) || v != static_cast<lua_Number>(static_cast<uint32_t>(v)))
        return 0;
    return static_cast<uint32_t>(v);
}

int Create(lua_State* L) {
    if (lua_gettop(L) < 1 || !lua_isstring(L, -1))
        return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    uint32_t id = AppMusic().Create(ClientAnsiToWide(std::string_view(text, length)));
    // Returning no value makes a failed Create read as nil in the script, not as 0.
    if (id == 0)
        return 0;
    lua_pushnumber(L, static_cast<lua_Number>(id));
    return 1;
}

int Play(lua_State* L) {
    AppMusic().Play(IdArg(L));
    return 0;
}

int LoopPlay(lua_State* L) {
    AppMusic().LoopPlay(IdArg(L));
    return 0;
}

int Stop(lua_State* L) {
    AppMusic().Stop(IdArg(L));
    return 0;
}

int IsPlaying(lua_State* L) {
    lua_pushboolean(L, AppMusic().IsPlaying(IdArg(L)) ? 1 : 0);
    return 1;
}

// PlayGroudMusic and PlayAll: true starts every looping item; false does nothing.
int PlayLooping(lua_State* L) {
    if (lua_gettop(L) >= 1 && lua_toboolean(L, -1))
        AppMusic().PlayAllLooping();
    return 0;
}

int Remove(lua_State* L) {
    AppMusic().Remove(IdArg(L));
    return 0;
}

int Clear(lua_State*) {
    AppMusic().Clear();
    return 0;
}

} // namespace

CWBMusic& AppMusic() {
    return CTQApp::Instance()->Music();
}

void RegisterMusicLuaApi(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"Create", Create},       {"Play", Play},           {"LoopPlay", LoopPlay},
        {"Stop", Stop},           {"IsPlaying", IsPlaying}, {"PlayGroudMusic", PlayLooping},
        {"PlayAll", PlayLooping}, {"Remove", Remove},       {"Clear", Clear},
    };
    lua_createtable(L, 0, static_cast<int>(std::size(functions)));
    for (const luaL_Reg& f : functions) {
        tessel::lua::PushHostFunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    lua_setglobal(L, "WBMusic");
}
