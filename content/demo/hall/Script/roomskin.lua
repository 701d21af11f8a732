-- Skin script of the hall's room list. Texts are in the content's code page
-- (GBK), written as byte escapes; the comment after each gives the text.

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
    -- The vertical bar on a dark track; arrows and thumb cut from the hall's
    -- button strip (the normal look's green and the hover look's).
    SUBSCROLL_SIZE = 18,
    ELIST_SCROLL_V = {
        BKCOLOR = "255,24,36,64",
        ESLB_BTN_LEFTUP = { EBTN_IMG_NORMAL = { FILE = "Hall\\Image\\hall_buttons.bmp", CLIP = "4,4,16,16" } },
        ESLB_BTN_RIGHTDOWN = { EBTN_IMG_NORMAL = { FILE = "Hall\\Image\\hall_buttons.bmp", CLIP = "4,4,16,16" } },
        ESLB_BTN_SCROLL = { EBTN_IMG_NORMAL = { FILE = "Hall\\Image\\hall_buttons.bmp", CLIP = "124,4,16,16" } },
    },
    ELIST_COLUMN_LIST = {
        { TEXT = "\183\191\188\228", WIDTH = 250, HALIGN = 0, PADDING = "8,0" }, -- 房间
        { TEXT = "\200\203\202\253", WIDTH = 110 }, -- 人数
        { TEXT = "\215\180\204\172", WIDTH = 130 }, -- 状态
    },
}
