#include "host/TQBaseWindow.h"

#include "extras/TQXml.h"
#include "extras/WBMusic.h"
#include "extras/WBParticle.h"
#include "host/TQGameLuaApi.h"
#include "net/NetLuaApi.h"

#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <string>

#include "net/ByteBuffer.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/LuaHost.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/resources/LuaChunk.h"
#include "tessel/resources/LuaLibraries.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr const char* kWindowTable = "l_GameWnd";

} // namespace

// ---------------------------------------------------------------------------
// The Lua state

CTQGameScript::~CTQGameScript() {
    // The object owns the state handed to Attach and closes it here, so nobody else may close it.
    if (m_lua != nullptr)
        lua_close(m_lua);
}

// A null state is refused and the current one stays as it was. The functions are registered before
// the state is stored, and m_top takes the stack height after registration.
bool CTQGameScript::Attach(lua_State* L) {
    if (L == nullptr)
        return false;
    RegisterFunctions(L);
    m_lua = L;
    m_top = lua_gettop(L);
    return true;
}

CTQBaseWindow::~CTQBaseWindow() = default;

bool CTQBaseWindow::Attach(lua_State* L) {
    return CTQGameScript::Attach(L);
}

void CTQBaseWindow::RegisterFunctions(lua_State* L) {
    RegisterGameLuaApi(L, m_gameMain);
    if (m_engine != nullptr)
        m_engine->RegisterScript(L);
    else {
        tessel::OpenLuaLibraries(L);
        tessel::lua::GuardFinalizers(L);
    }
    RegisterXmlLuaApi(L);
    RegisterNetworkLuaApi(L);
    RegisterMusicLuaApi(L);
    RegisterParticleLuaApi(L);
}

// An existing state is kept, so scripts of several lists share their globals. When luaL_newstate
// finds no memory, Attach refuses the null and m_lua stays null.
void CTQBaseWindow::EnsureState() {
    if (m_lua == nullptr)
        Attach(luaL_newstate());
}

// ---------------------------------------------------------------------------
// Calling the script

namespace {

// l_GameWnd[name] and l_GameWnd, run under protection: a script may give its
// window table (or the globals) an __index that raises, and the error must not
// unwind through the caller's C++ frames or end the program.
int LookUpCallback(lua_State* L) {
    lua_getglobal(L, kWindowTable);
    // Without the window table both results are nil, which keeps the count at the two values
    // FindCallback asks for and fails its function test.
    if (lua_isnil(L, -1)) {
        lua_pushnil(L);
        return 2;
    }
    lua_pushvalue(L, 1);
    lua_gettable(L, -2);
    // The stack is name, table, function before this line and name, function, table after it. That
    // is the order lua_pcall needs, with the table as the first argument.
    lua_insert(L, -2); // function, table
    return 2;
}

} // namespace

// On success the function and its table stay on the stack, and the caller pushes the arguments on
// top of them. On failure, which includes an error raised during the lookup, the stack is back at
// its old height.
bool CTQBaseWindow::FindCallback(const char* function) {
    int top = lua_gettop(m_lua);
    lua_pushcfunction(m_lua, &LookUpCallback);
    lua_pushstring(m_lua, function);
    if (lua_pcall(m_lua, 1, 2, 0) == 0 && lua_isfunction(m_lua, -2))
        return true; // function, self
    lua_settop(m_lua, top);
    return false;
}

bool CTQBaseWindow::Call(int arguments, int results) {
    // The message handler sits under the function and its arguments, and adds
    // the traceback while the failed frames are still there to read.
    int handler = lua_gettop(m_lua) - arguments;
    lua_pushcfunction(m_lua, &CScriptErrorLog::Traceback);
    lua_insert(m_lua, handler);
    int status = lua_pcall(m_lua, arguments, results, handler);
    lua_remove(m_lua, handler);
    if (status != 0) {
        std::u16string text = u"Lua error return function \uFF1A";
        if (lua_isstring(m_lua, -1) != 0) {
            size_t length = 0;
            const char* message = lua_tolstring(m_lua, -1, &length);
            text += platform::AnsiToWide(std::string_view(message, length));
        }
        m_errors.Report(text);
        m_top = lua_gettop(m_lua);
        return false;
    }
    m_top = lua_gettop(m_lua);
    return true;
}

// Runs the callback whose arguments (after self) were pushed already; handled
// only for a boolean true.
bool CTQBaseWindow::CallForBool(int pushed) {
    // One is added for self. The type is tested first because lua_toboolean takes 0 and empty text
    // as true, so a script returning 1 has not handled the event.
    return Call(pushed + 1, 1) && lua_type(m_lua, -1) == LUA_TBOOLEAN && lua_toboolean(m_lua, -1) != 0;
}

// ---------------------------------------------------------------------------
// Events

bool CTQBaseWindow::OnEvent(const InputEvent& event) {
    switch (event.type) {
    case EET_GUI_EVENT:
        return OnGUIEvent(event.gui);
    case EET_MOUSE_INPUT_EVENT:
        return OnMouseEvent(event.mouse);
    case EET_KEY_INPUT_EVENT:
        // Only the release of this key is taken here; its press still goes to the script like any
        // other key.
        if (event.key.pressedDown == 0 && event.key.key == 44) {
            // Print Screen released: a screenshot instead of a script event.
            if (m_engine != nullptr)
                m_engine->Snapshot();
            return true;
        }
        return OnKeyEvent(event.key);
    default:
        return false;
    }
}

bool CTQBaseWindow::OnMessage(const ClientMessage& message) {
    switch (message.kind) {
    case kSystemMessage:
        return OnSystemMessage(message.system);
    case kPacketMessage:
        // A message without a packet counts as handled, because OnPacketMessage uses the pointer
        // without a test.
        if (message.packet.packet == nullptr)
            return true;
        return OnPacketMessage(message.packet);
    default:
        return false;
    }
}

namespace {

// Restores the Lua stack top on leaving a callback.
class StackGuard {
public:
    // The guard must be made before FindCallback, since the height it stores is the one restored.
    explicit StackGuard(lua_State* L) : m_lua(L), m_top(lua_gettop(L)) {}
    // In a line such as `return CallForBool(3)` the result is read before this destructor runs, so
    // the value is still on the stack when it is needed.
    ~StackGuard() { lua_settop(m_lua, m_top); }

private:
    lua_State* m_lua;
    int m_top;
};

// Handlers count one argument for each element, so one value must be pushed in either case. That
// relies on PushToLua pushing nothing when it returns false.
void PushElement(lua_State* L, IGUIElement* element) {
    // An element pushes its own handle; a missing one is the integer 0. The
    // element is alive here: the GUI keeps the sender of an event alive while
    // the event travels.
    if (element == nullptr || !element->PushToLua(L))
        lua_pushinteger(L, 0);
}

} // namespace

// Without a Lua state the event counts as handled; with a state but no callback it does not.
bool CTQBaseWindow::OnGUIEvent(const InputEvent::GUIEvent& event) {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_GUIEvent"))
        return false;
    lua_pushinteger(m_lua, event.guiKind);
    PushElement(m_lua, event.caller);
    PushElement(m_lua, event.element);
    return CallForBool(3);
}

// Here a missing state answers false, unlike the GUI and key handlers, so the mouse event goes on
// as unhandled.
bool CTQBaseWindow::OnMouseEvent(const InputEvent::MouseInput& event) {
    if (m_lua == nullptr)
        return false;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_MouseEvent"))
        return false;
    lua_pushinteger(m_lua, event.mouseKind);
    lua_pushnumber(m_lua, event.x);
    lua_pushnumber(m_lua, event.y);
    lua_pushnumber(m_lua, event.wheel);
    return CallForBool(4);
}

bool CTQBaseWindow::OnKeyEvent(const InputEvent::KeyInput& event) {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_KeyEvent"))
        return false;
    lua_pushinteger(m_lua, event.key);
    lua_pushinteger(m_lua, event.ch);
    lua_pushinteger(m_lua, event.pressedDown);
    lua_pushinteger(m_lua, event.control);
    lua_pushinteger(m_lua, event.shift);
    lua_pushinteger(m_lua, event.alt);
    return CallForBool(6);
}

bool CTQBaseWindow::OnSystemMessage(const SystemMessage& message) {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_SystemMessage"))
        return false;
    // The script's parameters are param1, code, param2, param3 and text, so param1 comes before
    // the code.
    lua_pushinteger(m_lua, message.param1);
    lua_pushinteger(m_lua, message.code);
    lua_pushinteger(m_lua, message.param2);
    lua_pushinteger(m_lua, message.param3);
    // The text is a fixed array that may be filled to its last byte, so the length search stops at
    // the array's size instead of relying on a terminator.
    lua_pushlstring(m_lua, message.text, strnlen(message.text, sizeof(message.text)));
    return CallForBool(5);
}

bool CTQBaseWindow::OnPacketMessage(const PacketMessage& message) {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_PacketMessage"))
        return false;
    lua_pushnumber(m_lua, static_cast<lua_Number>(message.packet->GetCommand()));
    // The script receives the packet's address as a number. A double holds integers exactly up to
    // 2 to the 53rd, which covers ordinary user-space addresses.
    lua_pushnumber(m_lua, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(message.packet)));
    return CallForBool(2);
}

bool CTQBaseWindow::OnUserMessage(unsigned, uintptr_t wParam, intptr_t lParam) {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_UserMessage"))
        return false;
    // Only the low 32 bits of wParam reach the script, read as unsigned. The message number itself
    // is not passed on.
    lua_pushnumber(m_lua, static_cast<lua_Number>(static_cast<uint32_t>(wParam)));
    // lParam as unsigned 32-bit decimal text: all bits set reads 4294967295.
    std::string text = std::to_string(static_cast<uint32_t>(static_cast<uintptr_t>(lParam)));
    lua_pushstring(m_lua, text.c_str());
    return CallForBool(2);
}

// The window becomes the engine's event receiver even when there is no Lua state yet. The result
// says whether the callback was found: an error raised inside it is logged by Call but still
// answers true.
bool CTQBaseWindow::InitWindow() {
    if (m_engine != nullptr)
        m_engine->SetEventReceiver(this);
    if (m_lua == nullptr)
        return false;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_InitWindow"))
        return false;
    Call(1, 0);
    return true;
}

bool CTQBaseWindow::FrameUpdate() {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_FrameUpdate"))
        return false;
    return CallForBool(0);
}

bool CTQBaseWindow::BeginRender() {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_BeginRender"))
        return false;
    return CallForBool(0);
}

bool CTQBaseWindow::EndRender() {
    if (m_lua == nullptr)
        return true;
    StackGuard guard(m_lua);
    if (!FindCallback("lf_EndRender"))
        return false;
    return CallForBool(0);
}

// ---------------------------------------------------------------------------
// Script lists

bool CTQBaseWindow::LoadScriptList(const char* buffer, unsigned size) {
    // The state is made before the buffer is tested, so a call with a null buffer still leaves a
    // usable state behind.
    EnsureState();
    if (buffer == nullptr)
        return false;
    // Without an engine there are no packages to read from: every line is skipped.
    if (m_engine == nullptr)
        return true;
    // The engine's list loader: each listed ".lua" name stands for its ".luac"
    // chunk, looked up in the open packages and, when missing there, in the
    // program directory.
    return CTQScriptFile::LoadListBuffer(m_lua, buffer, size);
}

bool CTQBaseWindow::LoadScriptList(const char* buffer, unsigned size, std::vector<std::string>& errors) {
    EnsureState();
    if (buffer == nullptr)
        return false;
    if (m_engine == nullptr)
        return true;
    return CTQScriptFile::LoadListBuffer(m_lua, buffer, size, errors);
}

void CTQBaseWindow::CloseState() {
    m_errors.Forget();
    if (m_lua != nullptr)
        lua_close(m_lua);
    m_lua = nullptr;
    m_top = 0;
}

// The list is read before a state is made, so an unreadable list creates none. With createState
// false the scripts run only in a state that already exists.
bool CTQBaseWindow::LoadScriptListFile(const char* path, bool createState) {
    if (path == nullptr)
        return false;
    std::vector<std::string> names;
    if (!CTQScriptFile::ReadListFile(path, names))
        return false;
    if (createState)
        EnsureState();
    if (m_lua == nullptr)
        return false;
    for (const std::string& name : names) {
        // A guard for each script drops its results or error message, so a long list does not make
        // the stack grow. A script that fails to load or run is passed over, and the function
        // still answers true.
        StackGuard guard(m_lua);
        if (tessel::LoadLuaChunkFile(m_lua, name.c_str()) == 0)
            lua_pcall(m_lua, 0, LUA_MULTRET, 0);
    }
    return true;
}
