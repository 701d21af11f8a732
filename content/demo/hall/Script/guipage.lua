-- The hall's GUI page: a panel with a title in 宋体 and a few lines of text,
-- all read from the skin script "Hall\Script\guiskin.luac".

local page_ids = { panel = 100, title = 101 }

function hall_gui_page()
    local skin = TQGUI.ENV.CreateSkinScript("Hall\\Script\\guiskin.luac", 1)
    if skin == nil or skin == 0 then
        hall_log("gui page: the skin script Hall\\Script\\guiskin.luac is missing")
        return
    end
    TQGUI.ENV.SetSkinScript(skin)
    local panel = TQGUI.STX.RESAddStaticText(nil, page_ids.panel, "HALL_PANEL")
    TQGUI.STX.RESAddStaticText(panel, page_ids.title, "HALL_TITLE")
    for i = 1, 3 do
        TQGUI.STX.RESAddStaticText(panel, page_ids.title + i, "HALL_LINE_" .. i)
    end
    hall_log("gui page: built")
end

-- GUI events that no element handled: the page's own are logged.
function l_GameWnd:lf_GUIEvent(kind, caller, element)
    if kind ~= TQGUI.GUIEvent.ELEMENT_HOVERED and kind ~= TQGUI.GUIEvent.ELEMENT_LEFT then
        hall_log(string.format("lf_GUIEvent: %d from %s", kind, caller ~= 0 and caller.Type or "none"))
    end
    return false
end
