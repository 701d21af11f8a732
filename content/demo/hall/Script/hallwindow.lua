-- The hall's notice window ("房间公告"): a movable window in the top-right
-- corner with a scroll board of room entries running through it and a tool
-- bar of items with their counts, from the skin script
-- "Hall\Script\winskin.luac". A click on an item marks it as the chosen one
-- and is told to lf_GUIEvent, which logs it; closing the window removes it.
-- Texts are GBK byte escapes (the comment gives the text).

local rooms = {
    { "\208\194\202\214\210\187\199\248\163\18632\200\203", "255,255,220,120" }, -- 新手一区：32人
    { "\207\243\198\229\184\223\202\214\183\191\163\18618\200\203", "255,255,255,255" }, -- 象棋高手房：18人
    { "\182\183\181\216\214\247\187\182\192\214\179\161\163\18657\200\203", "255,255,220,120" }, -- 斗地主欢乐场：57人
    { "\206\229\215\211\198\229\193\183\207\176\202\210\163\1869\200\203", "255,255,255,255" }, -- 五子棋练习室：9人
}

-- The items, one row of "Hall\Image\items.png" each: three looks of 34 × 34
-- side by side (normal, hover, pressed), with the tip shown over the item.
local items = {
    { "flower", 12, "\207\202\187\168" }, -- 鲜花
    { "egg", 3, "\188\166\181\176" },     -- 鸡蛋
    { "ticket", 1, "\195\197\198\177" },  -- 门票
    { "gift", 25, "\192\241\206\239" },   -- 礼物
}
local ITEM = 34
local SLOT = 36 + 8 -- a slot and the space after it

local function look(row, column)
    return string.format("%d,%d,%d,%d", column * ITEM, row * ITEM, ITEM, ITEM)
end

function hall_window()
    local skin = TQGUI.ENV.CreateSkinScript("Hall\\Script\\winskin.luac", 1)
    if skin == nil or skin == 0 then
        hall_log("notice window: the skin script Hall\\Script\\winskin.luac is missing")
        return
    end
    local previous_skin = TQGUI.ENV.SetSkinScript(skin)
    local win = TQGUI.WIN.RESAddWindow(nil, 400, "HALL_WIN", false)
    if win == nil then
        hall_log("notice window: no window")
        return
    end
    TQGUI.STX.RESAddStaticText(win, 401, "HALL_WIN_TITLE")
    local board = TQGUI.SBD.RESAddScrollBoard(win, 402, "HALL_WIN_BOARD")
    if board then
        for _, room in ipairs(rooms) do
            TQGUI.SBD.AddItem(board, room[1], room[2])
        end
        TQGUI.SBD.SetScrollSpeed(board, 30)
        TQGUI.SBD.SetMoveStep(board, 3)
        TQGUI.SBD.Start(board)
    end
    TQGUI.STX.RESAddStaticText(win, 403, "HALL_WIN_HINT")
    local tools = TQGUI.TB.RESAddToolBar(win, 404, "HALL_WIN_TOOLS", "36,36")
    local chosen
    if tools then
        -- The mark first, so that it lies under the icons.
        chosen = TQGUI.IMG.RESAddImage(tools, 405, "HALL_WIN_CHOSEN")
        local sheet = TQEngine.TextureLoad("Hall\\Image\\items.png")
        for i, item in ipairs(items) do
            TQGUI.TB.Add(tools, i - 1, item[1], item[2], sheet, look(i - 1, 0), -1)
            -- The slot's icon button (its id is the slot's index) takes the
            -- other two looks.
            local icon = TQGUI.ELEM.GetElementFromId(tools, i - 1, nil)
            if icon then
                TQGUI.BTN.SetHoverImage(icon, sheet, look(i - 1, 1))
                TQGUI.BTN.SetPressImage(icon, sheet, look(i - 1, 2))
            end
            TQGUI.TB.SetItemTextTip(tools, i - 1, item[3], "255,255,250,220", "255,90,50,10")
        end
    end
    if previous_skin ~= nil and previous_skin ~= 0 then TQGUI.ENV.SetSkinScript(previous_skin) end

    local previous = l_GameWnd.lf_GUIEvent
    function l_GameWnd:lf_GUIEvent(kind, caller, element)
        if kind == TQGUI.GUIEvent.TB_LCLICKED and caller ~= 0 then
            local index = TQGUI.TB.GetCurIndex(caller)
            if index >= 0 then
                if chosen then TQGUI.ELEM.MoveTo(chosen, index * SLOT, 0) end
                hall_log(string.format("notice window: item %d (%s) x %d", index, TQGUI.TB.GetItemName(caller, index),
                                       TQGUI.TB.GetItemCount(caller, index)))
            end
        end
        if previous then return previous(self, kind, caller, element) end
        return false
    end
    hall_log("notice window: built")
end
