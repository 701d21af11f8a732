#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/IMessageReceiver.h"
#include "host/ScriptErrorLog.h"
#include "host/TQGameScript.h"
#include "tessel/core/IEventReceiver.h"

class ITQEngine;
class CTQGameMain;

// The script window: receives the engine's events and the queued client
// messages and hands each to a method of the hall script's "l_GameWnd" table.
class CTQBaseWindow : public IEventReceiver, public IMessageReceiver, public CTQGameScript {
public:
    CTQBaseWindow() = default;
    ~CTQBaseWindow() override;

    // The pointer is stored and not owned. It must be set before Attach, which reads it during
    // registration.
    void SetEngine(ITQEngine* engine) { m_engine = engine; }
    void SetGameMain(CTQGameMain* gameMain) { m_gameMain = gameMain; }

    // IEventReceiver
    bool OnEvent(const InputEvent& event) override;
    // IMessageReceiver
    bool OnMessage(const ClientMessage& message) override;
    // CTQGameScript
    bool Attach(lua_State* L) override;
    void RegisterFunctions(lua_State* L) override;

    virtual bool OnGUIEvent(const InputEvent::GUIEvent& event);
    virtual bool OnMouseEvent(const InputEvent::MouseInput& event);
    virtual bool OnKeyEvent(const InputEvent::KeyInput& event);
    virtual bool OnSystemMessage(const SystemMessage& message);
    virtual bool OnPacketMessage(const PacketMessage& message);
    virtual bool OnUserMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

    bool InitWindow();
    bool FrameUpdate();
    bool BeginRender();
    bool EndRender();

    bool LoadScriptList(const char* buffer, unsigned size);
    // The same, handing back the messages of the chunks that failed.
    bool LoadScriptList(const char* buffer, unsigned size, std::vector<std::string>& errors);
    // Closes the Lua state as the window's end does; the next LoadScriptList
    // makes a fresh one and registers the functions in it again.
    void CloseState();
    CScriptErrorLog& Errors() { return m_errors; }
    bool LoadScriptListFile(const char* path, bool createState);

private:
    void EnsureState();
    bool FindCallback(const char* function);
    // `arguments` includes the table passed as self, while the `pushed` of CallForBool leaves it
    // out.
    bool Call(int arguments, int results);
    bool CallForBool(int pushed);

    ITQEngine* m_engine = nullptr;
    CTQGameMain* m_gameMain = nullptr;
    CScriptErrorLog m_errors;
};
