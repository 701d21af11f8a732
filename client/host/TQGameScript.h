#pragma once

struct lua_State;

// Holder of the one Lua state of the game window.
class CTQGameScript {
public:
    CTQGameScript() = default;
    virtual ~CTQGameScript();
    CTQGameScript(const CTQGameScript&) = delete;
    CTQGameScript& operator=(const CTQGameScript&) = delete;

    // Takes ownership of the state; false for null.
    virtual bool Attach(lua_State* L);
    virtual void RegisterFunctions(lua_State* L) = 0;

    lua_State* GetLua() const { return m_lua; }

protected:
    int m_top = 0;
    lua_State* m_lua = nullptr;
};
