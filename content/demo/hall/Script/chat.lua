-- The hall's chat area: a chat log with coloured lines, a face picture and a
-- link line, and under it the line the player types into; Enter appends the
-- typed line to the log. Built from the skin script "Hall\\Script\\chatskin.luac".
-- Texts are in the content's code page (GBK), written as byte escapes.

hall_chat = {}

local ids = { panel = 500, log = 501, input = 502 }
local log_box, input_box, panel
local link_text = "\161\190\178\233\191\180\183\191\188\228\185\171\184\230\161\191" -- 【查看房间公告】 (the link: show the room notice)
local notice_text = "\183\191\188\228\185\171\184\230\163\186\189\241\205\237\176\203\181\227\177\200\200\252" -- 房间公告：今晚八点比赛 (room notice: a match at eight tonight)
local me_prefix = "\206\210\163\186" -- 我： (me: (before a typed line))

local function append_typed(text)
    if text == nil or text == "" then return end
    -- A player's text: full-width punctuation folded, black ("-16777216" is
    -- the packed colour 0xFF000000).
    TQGUI.MEB.AddUserColorText(log_box, me_prefix .. text, "-16777216")
end

function hall_chat.init()
    local skin = TQGUI.ENV.CreateSkinScript("Hall\\Script\\chatskin.luac", 1)
    if skin == nil or skin == 0 then
        hall_log("chat: the skin script Hall\\Script\\chatskin.luac is missing")
        return
    end
    local previous = TQGUI.ENV.SetSkinScript(skin)
    panel = TQGUI.STX.RESAddStaticText(nil, ids.panel, "HALL_CHAT_PANEL")
    log_box = TQGUI.MEB.RESAddMultiLineEditBox(panel, ids.log, "HALL_CHAT_LOG", false)
    input_box = TQGUI.EBX.RESAddEditBox(panel, ids.input, "HALL_CHAT_INPUT")
    if previous ~= nil and previous ~= 0 then TQGUI.ENV.SetSkinScript(previous) end
    if not (panel and log_box and input_box) then
        hall_log("chat: not built")
        return
    end
    TQGUI.MEB.SetLineSpace(log_box, 4)
    TQGUI.EBX.SetLimit(input_box, 60)
    -- The face "/01": a green square of the button strip.
    local faces = TQEngine.TextureLoad("Hall\\Image\\hall_buttons.bmp")
    if faces then TQGUI.MEB.AddFaceImageA(log_box, "/01", faces, "4,4,16,16") end
    TQGUI.MEB.AddColorText(log_box, "\187\182\211\173\192\180\181\189\193\196\204\236\202\210\163\161", "255,200,30,30") -- 欢迎来到聊天室！ (welcome to the chat room!)
    TQGUI.MEB.AddUserColorText(log_box, "\208\161\195\247\163\186\180\243\188\210\186\195/01", "-16776961") -- 小明：大家好/01 (Xiao Ming: hello everyone, and a face)
    TQGUI.MEB.AddColorText(log_box, link_text, "255,128,0,160")

    local chained = l_GameWnd.lf_GUIEvent
    function l_GameWnd:lf_GUIEvent(kind, caller, element)
        if caller ~= 0 and caller.Pointer == input_box.Pointer and kind == TQGUI.GUIEvent.EDITBOX_ENTER then
            append_typed(TQGUI.ELEM.GetText(input_box))
            TQGUI.EBX.Clear(input_box)
            return true
        end
        if caller ~= 0 and caller.Pointer == log_box.Pointer and
           (kind == TQGUI.GUIEvent.MEB_LDBCLICK or kind == TQGUI.GUIEvent.EDITBOX_MOUSELDOWN) then
            if TQGUI.MEB.GetHitString(log_box) == link_text then
                hall_log("chat: the notice link was clicked")
                TQGUI.MEB.AddColorText(log_box, notice_text, "255,90,90,90")
            end
            return true
        end
        if chained then return chained(self, kind, caller, element) end
        return false
    end

    -- The player's first line, typed for the demo: the input takes the focus
    -- (and with it the window's text input), the text goes in and Enter sends it.
    TQGUI.ENV.SetFocus(input_box)
    TQGUI.EBX.InsertText(input_box, "\180\243\188\210\186\195\163\172\206\210\202\199\209\221\202\190\205\230\188\210") -- 大家好，我是演示玩家 (hello everyone, I am the demo player)
    TQGUI.ELEM.SendKeyEvent(panel, 13 * 65536 + 13, true)
    hall_log("chat: built")
end
