-- The hall's row of picture buttons (the third one disabled), a check box and
-- an animation image playing the button looks in turn, from the skin script
-- "Hall\Script\btnskin.luac"; a click on a button or the check box is told
-- to the hall's lf_GUIEvent, which logs it.

local button_ids = { [300] = "Play", [301] = "Shop", [302] = "Help" }

function hall_buttons()
    local skin = TQGUI.ENV.CreateSkinScript("Hall\\Script\\btnskin.luac", 1)
    if skin == nil or skin == 0 then
        hall_log("buttons: the skin script Hall\\Script\\btnskin.luac is missing")
        return
    end
    TQGUI.ENV.SetSkinScript(skin)
    TQGUI.BTN.RESAddButton(nil, 300, "HALL_BTN_PLAY")
    TQGUI.BTN.RESAddButton(nil, 301, "HALL_BTN_SHOP")
    local help = TQGUI.BTN.RESAddButton(nil, 302, "HALL_BTN_HELP")
    if help then TQGUI.ELEM.SetEnable(help, false) end
    local sound = TQGUI.CKBX.RESAddCheckBox(nil, 303, "HALL_CHECK_SOUND")
    if sound then TQGUI.CKBX.SetChecked(sound, true) end
    -- The four looks in turn, from the same strip cut into frames.
    local looks = TQGUI.ANIM.CreateAnimation(nil, "Hall\\Image\\hall_buttons.bmp", "452,156,120,36", 400, true)
    if looks then
        TQGUI.ANIM.SetCurrentAnim(looks, "loop")
        TQGUI.ANIM.Play(looks)
    end
    -- The page's skin is the current one again.
    local page = TQGUI.ENV.CreateSkinScript("Hall\\Script\\guiskin.luac", 1)
    if page ~= nil and page ~= 0 then TQGUI.ENV.SetSkinScript(page) end

    local previous = l_GameWnd.lf_GUIEvent
    function l_GameWnd:lf_GUIEvent(kind, caller, element)
        if kind == TQGUI.GUIEvent.BUTTON_LUP and caller ~= 0 then
            local name = button_ids[TQGUI.ELEM.GetID(caller)]
            if name then hall_log("button " .. name .. " clicked") end
        elseif kind == TQGUI.GUIEvent.CHECKBOX_CHANGED and caller ~= 0 then
            hall_log("sound box " .. (TQGUI.CKBX.IsChecked(caller) and "checked" or "unchecked"))
        end
        if previous then return previous(self, kind, caller, element) end
        return false
    end
    hall_log("buttons: built")
end
