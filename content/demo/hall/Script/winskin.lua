-- Skin script of the hall's notice window ("房间公告"): the window, its title
-- line and close button, the scroll board of room entries and the tool bar.
-- Texts are in the content's code page (GBK), written as byte escapes so that
-- the source stays plain ASCII; the comment after each gives the text.

-- The window, in the hall's top-right corner; it can be dragged.
HALL_WIN = {
    RECT = "730,20,280,170",
    BKCOLOR = "255,46,30,18",
    -- The close button: a strip of four looks (normal, hover, pressed,
    -- disabled) played by the pointer as the hall's buttons are.
    EWIN_BTN_CLOSE = { RECT = "256,4,20,20",
                       EBTN_ANIM = { FILE = "Hall\\Image\\close.png", ORDERS = 0, ORDERCNT = 1,
                                     HOVERS = 1, HOVERCNT = 1, PRESSS = 2, PRESSCNT = 1 } },
}

HALL_WIN_TITLE = {
    RECT = "0,0,280,28",
    TEXT = "\183\191\188\228\185\171\184\230", -- 房间公告
    BKCOLOR = "255,150,70,24",
    COLOR = "255,255,255,255",
    PADDING = "10,0",
    HALIGN = 0,
}

-- The room entries run through this line from right to left.
HALL_WIN_BOARD = {
    RECT = "10,36,260,24",
    BKCOLOR = "255,16,10,6",
    VALIGN = 2,
}

HALL_WIN_HINT = {
    RECT = "10,66,260,20",
    TEXT = "\181\192\190\223\192\184\163\186\181\227\187\247\178\233\191\180\202\253\193\191", -- 道具栏：点击查看数量
    COLOR = "255,230,200,150",
    HALIGN = 0,
}

-- Six item slots of 36 × 36 with 8 pixels between them; the chosen slot is
-- marked by a golden frame behind its icon.
HALL_WIN_TOOLS = {
    RECT = "10,90,260,40",
    BKCOLOR = "255,70,48,30",
    SUBITEM_SIZE = "36,36",
    TOOLBAR_SWIDTH = 8,
    TOOLBAR_SHIGHT = 0,
    COLOR = "255,255,255,255",
}

HALL_WIN_CHOSEN = { RECT = "0,0,36,36", FILE = "Hall\\Image\\item_chosen.png", CLIP = "0,0,36,36" }
