-- The hall's chat area: a chat log with coloured lines, faces and a link
-- line, a bar of face keys, and the line the player types into; Enter appends
-- the typed line to the log. Built from the skin script
-- "Hall\Script\chatskin.luac". Texts are in the content's code page (GBK),
-- written as byte escapes.
--
-- Faces are pictures the log shows in place of their codes: "/01" to "/08"
-- stand for the faces of "Hall\Image\faces.png" (20 × 20 each, left to
-- right: smile, grin, wink, cry, angry, cool, surprised, love). A face key
-- puts its code into the typed line, so a sent line shows the face too.

hall_chat = {}

local ids = { panel = 500, log = 501, input = 502, faces = 503, keys = 510 }
local FACES, FACE_SIDE, KEY_SIDE = 8, 20, 24
local log_box, input_box, panel
local keys = {} -- the face key buttons, with their codes

local function face_code(i)
    return string.format("/%02d", i)
end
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
    local face_bar = TQGUI.STX.RESAddStaticText(panel, ids.faces, "HALL_CHAT_FACES")
    input_box = TQGUI.EBX.RESAddEditBox(panel, ids.input, "HALL_CHAT_INPUT")
    if previous ~= nil and previous ~= 0 then TQGUI.ENV.SetSkinScript(previous) end
    if not (panel and log_box and input_box) then
        hall_log("chat: not built")
        return
    end
    TQGUI.MEB.SetLineSpace(log_box, 4)
    TQGUI.EBX.SetLimit(input_box, 60)
    local faces = TQEngine.TextureLoad("Hall\\Image\\faces.png")
    if faces then
        for i = 1, FACES do
            TQGUI.MEB.AddFaceImageA(log_box, face_code(i), faces,
                                    string.format("%d,0,%d,%d", (i - 1) * FACE_SIDE, FACE_SIDE, FACE_SIDE))
        end
    end
    -- The keys: one row of "Hall\Image\face_keys.png" a face, in three looks
    -- (normal, hover, pressed).
    local face_keys = TQEngine.TextureLoad("Hall\\Image\\face_keys.png")
    if face_bar and face_keys then
        for i = 1, FACES do
            local key = TQGUI.BTN.DYTAddButton(face_bar, ids.keys + i, string.format("%d,1,%d,%d",
                                               4 + (i - 1) * (KEY_SIDE + 3), KEY_SIDE, KEY_SIDE))
            if key then
                for look, set in ipairs({ TQGUI.BTN.SetNormalImage, TQGUI.BTN.SetHoverImage, TQGUI.BTN.SetPressImage }) do
                    set(key, face_keys, string.format("%d,%d,%d,%d", (look - 1) * KEY_SIDE, (i - 1) * KEY_SIDE,
                                                      KEY_SIDE, KEY_SIDE))
                end
                keys[ids.keys + i] = face_code(i)
            end
        end
    end
    TQGUI.MEB.AddColorText(log_box, "\187\182\211\173\192\180\181\189\193\196\204\236\202\210\163\161", "255,200,30,30") -- 欢迎来到聊天室！ (welcome to the chat room!)
    TQGUI.MEB.AddUserColorText(log_box, "\208\161\195\247\163\186\180\243\188\210\186\195/01", "-16776961") -- 小明：大家好/01 (Xiao Ming: hello everyone, and a smile)
    TQGUI.MEB.AddUserColorText(log_box, "\208\161\186\236\163\186\189\241\205\237\210\187\198\240\182\183\181\216\214\247\194\240\163\191/02", "-16744448") -- 小红：今晚一起斗地主吗？/02 (Xiao Hong: doudizhu tonight? and a grin)
    TQGUI.MEB.AddUserColorText(log_box, "\176\162\199\191\163\186\186\195\176\161/03/08", "-5219840") -- 阿强：好啊/03/08 (A Qiang: sure, a wink and a love face)
    TQGUI.MEB.AddColorText(log_box, link_text, "255,128,0,160")

    local chained = l_GameWnd.lf_GUIEvent
    function l_GameWnd:lf_GUIEvent(kind, caller, element)
        if caller ~= 0 and caller.Pointer == input_box.Pointer and kind == TQGUI.GUIEvent.EDITBOX_ENTER then
            append_typed(TQGUI.ELEM.GetText(input_box))
            TQGUI.EBX.Clear(input_box)
            return true
        end
        if kind == TQGUI.GUIEvent.BUTTON_LUP and caller ~= 0 and keys[TQGUI.ELEM.GetID(caller)] then
            TQGUI.EBX.InsertText(input_box, keys[TQGUI.ELEM.GetID(caller)])
            TQGUI.ENV.SetFocus(input_box)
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
    TQGUI.EBX.InsertText(input_box, "\180\243\188\210\186\195\163\172\206\210\202\199\209\221\202\190\205\230\188\210/06") -- 大家好，我是演示玩家/06 (hello everyone, I am the demo player, and a cool face)
    TQGUI.ELEM.SendKeyEvent(panel, 13 * 65536 + 13, true)
    hall_log("chat: built")
end
