-- The hall's player panel: two tabs, "好友" (friends) and "玩家" (players),
-- each showing a tree of groups of player names (open at first); a press on a
-- group closes or opens it. A right press on a name opens a context menu there ("查看资料",
-- "加为好友", "邀请游戏"); choosing an item is logged and closes the menu, and
-- so does the focus going anywhere else.

local ids = { tabs = 600, friends = 601, players = 602, menu = 650, names = 700 }

-- Names are GBK text; the comment after each gives it.
local friends = {
    { "\206\210\181\196\186\195\211\209", -- 我的好友
      { "\213\197\206\176", "\205\245\183\188", "\192\238\196\200" } }, -- 张伟 王芳 李娜
    { "\205\172\179\199\205\230\188\210", -- 同城玩家
      { "\193\245\209\243", "\179\194\190\178" } }, -- 刘洋 陈静
    { "\186\218\195\251\181\165", { "\213\212\192\218" } }, -- 黑名单: 赵磊
}
local players = {
    { "\207\243\198\229\199\248", { "\203\239\192\246", "\214\220\189\220" } }, -- 象棋区: 孙丽 周杰
    { "\182\183\181\216\214\247\199\248", { "\206\226\195\244", "\214\163\199\191" } }, -- 斗地主区: 吴敏 郑强
}
local menu_items = {
    "\178\233\191\180\215\202\193\207", -- 查看资料
    "\188\211\206\170\186\195\211\209", -- 加为好友
    "\209\251\199\235\211\206\207\183", -- 邀请游戏
}

local name_labels = {} -- every player name's label, with the name
local next_id = ids.names
local menu, menu_player

local function label(text, colour)
    next_id = next_id + 1
    local l = TQGUI.STX.DYTAddStaticText(nil, next_id, "0,0,150,20", text, "DEFAULT_EFONT_9")
    TQGUI.ELEM.SetTextColor(l, colour)
    TQGUI.ELEM.SetTextHAlign(l, 0)
    return l
end

local function fill(tree, groups)
    for _, g in ipairs(groups) do
        local head = label(g[1], "255,255,170,60")
        local group = TQGUI.TVN.InsertItem(tree, "200,22", nil, head)
        for _, name in ipairs(g[2]) do
            local l = label(name, "255,230,230,230")
            local item = TQGUI.TVN.InsertItem(tree, "150,20", group, l)
            table.insert(name_labels, { label = l, item = item, tree = tree, name = name })
        end
    end
end

local function close_menu()
    if menu then TQGUI.ELEM.Remove(menu) end
    menu, menu_player = nil, nil
end

local function open_menu(x, y)
    local who
    for _, n in ipairs(name_labels) do
        -- Shown: on the active tab's tree, in an open group.
        if TQGUI.ELEM.IsVisible(n.tree) and TQGUI.ELEM.IsVisible(n.item) and
            TQGUI.ELEM.IsPointInside(n.label, x, y) then
            who = n.name
        end
    end
    if not who then return end
    close_menu()
    -- At the pointer, so that the press itself lands on the menu and does not
    -- take the focus away from it.
    menu = TQGUI.MENU.DYTAddMenu(nil, ids.menu, string.format("%d,%d,90,66", x, y))
    if not menu then return end
    TQGUI.ELEM.SetBkColor(menu, "255,48,48,56")
    TQGUI.ELEM.SetBkHoverColor(menu, "255,70,110,190")
    TQGUI.ELEM.SetTextColor(menu, "255,255,255,255")
    TQGUI.MENU.SetItemHeight(menu, 22)
    for _, text in ipairs(menu_items) do TQGUI.MENU.AddItem(menu, text) end
    TQGUI.ENV.SetFocus(menu)
    menu_player = who
end

function hall_players()
    local skin = TQGUI.ENV.CreateSkinScript("Hall\\Script\\playerskin.luac", 1)
    if skin == nil or skin == 0 then
        hall_log("players: the skin script Hall\\Script\\playerskin.luac is missing")
        return
    end
    local before = TQGUI.ENV.SetSkinScript(skin)
    local tabs = TQGUI.TBCL.RESAddTabControl(nil, ids.tabs, "PLAYER_TABS", 0)
    local trees = { TQGUI.TVN.RESAddTree(nil, ids.friends, "PLAYER_TREE"),
                    TQGUI.TVN.RESAddTree(nil, ids.players, "PLAYER_TREE") }
    if before ~= nil and before ~= 0 then TQGUI.ENV.SetSkinScript(before) end
    if not (tabs and trees[1] and trees[2]) then
        hall_log("players: the panel could not be built")
        return
    end
    for i, tree in ipairs(trees) do TQGUI.TBCL.SetChildWindow(tabs, i - 1, tree, true) end
    fill(trees[1], friends)
    fill(trees[2], players)
    local previous_mouse = l_GameWnd.lf_MouseEvent
    function l_GameWnd:lf_MouseEvent(kind, x, y, wheel)
        if kind == TQGUI.MouseEvent.RMOUSE_PRESSED_DOWN then open_menu(x, y) end
        if previous_mouse then return previous_mouse(self, kind, x, y, wheel) end
        return false
    end
    local previous_gui = l_GameWnd.lf_GUIEvent
    function l_GameWnd:lf_GUIEvent(kind, caller, element)
        if kind == TQGUI.GUIEvent.MENU_ITEM_SELECTED and menu and caller ~= 0 and caller.Pointer == menu.Pointer then
            hall_log("players: " .. TQGUI.ELEM.GetText(element) .. " " .. (menu_player or ""))
            close_menu()
            return true
        elseif kind == TQGUI.GUIEvent.TAB_CHANGED then
            hall_log("players: tab " .. TQGUI.TBCL.GetActiveTab(caller))
        end
        if previous_gui then return previous_gui(self, kind, caller, element) end
        return false
    end
    hall_log("players: built")
end
