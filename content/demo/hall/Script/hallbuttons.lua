-- The hall's row of picture buttons (the third one disabled) and the sound
-- check box, from the skin script "Hall\Script\btnskin.luac", and under the
-- shop button the activity banner, an animation image with a streak of light
-- running over it. A click on a button or the check box is told to the hall's
-- lf_GUIEvent, which logs it; the check box's plate lights while the pointer
-- is over it.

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
    -- The plate first, so that it lies under the check box and the pointer
    -- stays on the box.
    local plate = TQGUI.IMG.RESAddImage(nil, 304, "HALL_CHECK_HOVER")
    if plate then TQGUI.ELEM.SetVisible(plate, false) end
    local sound = TQGUI.CKBX.RESAddCheckBox(nil, 303, "HALL_CHECK_SOUND")
    if sound then TQGUI.CKBX.SetChecked(sound, true) end
    -- The banner's four frames in turn, cut from its strip.
    local banner = TQGUI.ANIM.CreateAnimation(nil, "Hall\\Image\\banner.png", "452,156,120,36", 250, true)
    if banner then
        TQGUI.ANIM.SetCurrentAnim(banner, "loop")
        TQGUI.ANIM.Play(banner)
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
        elseif (kind == TQGUI.GUIEvent.ELEMENT_HOVERED or kind == TQGUI.GUIEvent.ELEMENT_LEFT) and plate and
               caller ~= 0 and TQGUI.ELEM.GetID(caller) == 303 then
            TQGUI.ELEM.SetVisible(plate, kind == TQGUI.GUIEvent.ELEMENT_HOVERED)
        end
        if previous then return previous(self, kind, caller, element) end
        return false
    end
    hall_log("buttons: built")
end
