-- The hall's room list: a report list of the rooms (name, players, state)
-- from the skin script "Hall\Script\roomskin.luac", sortable by a click on
-- any column head, on a dark panel; a row chosen by the player is told to the
-- hall's log. Texts are GBK byte escapes; the comment after each gives the text.

local rooms = {
    { "\207\243\198\229\210\187\186\197\183\191", 38, 1 },         -- 象棋一号房
    { "\207\243\198\229\182\254\186\197\183\191", 12, 0 },         -- 象棋二号房
    { "\206\167\198\229\208\194\202\214\183\191", 5, 0 },          -- 围棋新手房
    { "\206\167\198\229\184\223\202\214\183\191", 64, 2 },         -- 围棋高手房
    { "\182\183\181\216\214\247\187\182\192\214\179\161", 96, 2 }, -- 斗地主欢乐场
    { "\182\183\181\216\214\247\177\200\200\252\179\161", 47, 1 }, -- 斗地主比赛场
    { "\206\229\215\211\198\229\208\221\207\208\183\191", 9, 0 },  -- 五子棋休闲房
    { "\194\233\189\171\210\187\186\197\215\192", 21, 1 },         -- 麻将一号桌
    { "\194\233\189\171\182\254\186\197\215\192", 3, 0 },          -- 麻将二号桌
    { "\204\248\198\229\192\214\212\176", 17, 1 },                 -- 跳棋乐园
    { "\199\197\197\198\190\227\192\214\178\191", 8, 0 },          -- 桥牌俱乐部
    { "\208\194\202\214\193\183\207\176\183\191", 0, 0 },          -- 新手练习房
}
-- 空闲, 游戏中, 满员
local states = { [0] = "\191\213\207\208", [1] = "\211\206\207\183\214\208", [2] = "\194\250\212\177" }

function hall_room_list()
    local skin = TQGUI.ENV.CreateSkinScript("Hall\\Script\\roomskin.luac", 1)
    if skin == nil or skin == 0 then
        hall_log("rooms: the skin script Hall\\Script\\roomskin.luac is missing")
        return
    end
    local previous_skin = TQGUI.ENV.SetSkinScript(skin)
    local panel = TQGUI.STX.DYTAddStaticText(nil, 400, "250,370,510,124", "", nil)
    if panel then TQGUI.ELEM.SetBkColor(panel, "255,16,28,52") end
    local list = TQGUI.LRT.RESAddListReport(nil, 401, "ROOM_LIST")
    if previous_skin and previous_skin ~= 0 then TQGUI.ENV.SetSkinScript(previous_skin) end
    if not list then
        hall_log("rooms: no room list")
        return
    end
    -- The heads (ids 0 to 2) on a lighter band.
    for column = 0, 2 do
        local head = TQGUI.ELEM.GetElementFromId(list, column, nil)
        if head then TQGUI.ELEM.SetBkColor(head, "255,40,62,104") end
    end
    for i, room in ipairs(rooms) do
        local row = TQGUI.LRT.AppendItemText(list, room[1])
        -- Counts padded so that the text order is the numeric one.
        TQGUI.LRT.SetItemText(list, row, 1, string.format("%3d", room[2]))
        TQGUI.LRT.SetItemText(list, row, 2, states[room[3]])
        TQGUI.LRT.SetItemKey(list, row, "room" .. i)
        if room[3] == 2 then TQGUI.LRT.SetItemTextColor(list, row, "255,255,140,120") end
    end
    TQGUI.LRT.SetSelIndex(list, 1)

    local previous = l_GameWnd.lf_GUIEvent
    function l_GameWnd:lf_GUIEvent(kind, caller, element)
        if kind == TQGUI.GUIEvent.LISTREPORT_SELECTED and caller ~= 0 and TQGUI.ELEM.GetID(caller) == 401 then
            local row = TQGUI.LRT.GetSelIndex(caller)
            hall_log("room " .. TQGUI.LRT.GetItemKey(caller, row) .. " selected")
        end
        if previous then return previous(self, kind, caller, element) end
        return false
    end
    hall_log("rooms: built")
end
