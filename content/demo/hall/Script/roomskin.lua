-- Skin script of the hall's room list. Texts are in the content's code page
-- (GBK), written as byte escapes; the comment after each gives the text.

-- A scroll bar part's looks: its picture is a strip of four (normal, hover,
-- pressed, disabled); EBTN_ANIM cuts it into frames of the part's size and
-- names the frame of each look.
local function looks(file)
    return { FILE = file, ORDERS = 0, ORDERCNT = 1, HOVERS = 1, HOVERCNT = 1, PRESSS = 2, PRESSCNT = 1 }
end

ROOM_LIST = {
    RECT = "250,370,510,124", -- the head and five whole rows
    ELIST_HEAD_HEIGHT = 24,
    SUBITEM_HEIGHT = 20,
    SORT = true,
    FONT = "DEFAULT_EFONT_9",
    COLOR = "255,235,240,250",
    BKHOVERCOLOR = "255,60,100,170",
    HEADLINE_COLOR = "255,10,16,30",
    HEADLINE_LCOLOR = "255,110,130,170",
    HEADLINE_SPACE = 4,
    -- The vertical bar: its track picture stretched over it, its arrows and
    -- its thumb (30 pixels long) as picture buttons.
    SUBSCROLL_SIZE = 18,
    ELIST_SCROLL_V = {
        FILE = "Hall\\Image\\scroll_track.png",
        ESLB_BTN_LEFTUP = { EBTN_ANIM = looks("Hall\\Image\\scroll_up.png") },
        ESLB_BTN_RIGHTDOWN = { EBTN_ANIM = looks("Hall\\Image\\scroll_down.png") },
        ESLB_BTN_SCROLL = { RECT = "0,0,18,30", EBTN_ANIM = looks("Hall\\Image\\scroll_thumb.png") },
    },
    ELIST_COLUMN_LIST = {
        { TEXT = "\183\191\188\228", WIDTH = 250, HALIGN = 0, PADDING = "8,0" }, -- 房间
        { TEXT = "\200\203\202\253", WIDTH = 110 }, -- 人数
        { TEXT = "\215\180\204\172", WIDTH = 130 }, -- 状态
    },
}
