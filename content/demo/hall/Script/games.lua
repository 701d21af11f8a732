-- The hall's four game tables (中国象棋, 斗地主, 麻将, 五子棋): picture buttons
-- from the skin script "Hall\Script\gameskin.luac". A click on a table is
-- told to the hall's log; this is where a game's room list would open.

local tables = {
    [310] = { skin = "HALL_GAME_XIANGQI", game = "xiangqi" },
    [311] = { skin = "HALL_GAME_DOUDIZHU", game = "doudizhu" },
    [312] = { skin = "HALL_GAME_MAJIANG", game = "majiang" },
    [313] = { skin = "HALL_GAME_WUZIQI", game = "wuziqi" },
}

function hall_games()
    local skin = TQGUI.ENV.CreateSkinScript("Hall\\Script\\gameskin.luac", 1)
    if skin == nil or skin == 0 then
        hall_log("games: the skin script Hall\\Script\\gameskin.luac is missing")
        return
    end
    local previous_skin = TQGUI.ENV.SetSkinScript(skin)
    for id, t in pairs(tables) do
        if not TQGUI.BTN.RESAddButton(nil, id, t.skin) then hall_log("games: no table " .. t.game) end
    end
    if previous_skin ~= nil and previous_skin ~= 0 then TQGUI.ENV.SetSkinScript(previous_skin) end

    local previous = l_GameWnd.lf_GUIEvent
    function l_GameWnd:lf_GUIEvent(kind, caller, element)
        if kind == TQGUI.GUIEvent.BUTTON_LUP and caller ~= 0 then
            local t = tables[TQGUI.ELEM.GetID(caller)]
            if t then hall_log("game " .. t.game .. " chosen") end
        end
        if previous then return previous(self, kind, caller, element) end
        return false
    end
    hall_log("games: built")
end
