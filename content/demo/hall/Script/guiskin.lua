-- Skin script of the hall's GUI page: the fonts it adds and one table per
-- element. Texts are in the content's code page (GBK), written as byte escapes
-- so that the source stays plain ASCII; the comment after each gives the text.

EFONT_LIST = {
    { NAME = "HALL_TITLE_FONT", FONT_NAME = "\203\206\204\229", FONT_SIZE = 24 }, -- 宋体
}

-- A dark panel that holds the page, at the top left beside the hall's title.
HALL_PANEL = {
    RECT = "10,10,290,176",
    BKCOLOR = "255,24,40,72",
}

HALL_TITLE = {
    RECT = "0,8,290,40",
    TEXT = "\187\182\211\173\192\180\181\189\211\206\207\183\180\243\204\252", -- 欢迎来到游戏大厅
    FONT = "HALL_TITLE_FONT",
    COLOR = "255,255,255,255",
    HALIGN = 2,
    VALIGN = 2,
}

HALL_LINE_1 = {
    RECT = "20,60,260,24",
    TEXT = "\189\241\200\213\205\198\188\246\163\186\207\243\198\229\161\162\206\167\198\229\161\162\182\183\181\216\214\247", -- 今日推荐：象棋、围棋、斗地主
    FONT = "DEFAULT_EFONT_9",
    COLOR = "255,255,220,120",
    HALIGN = 0,
}

HALL_LINE_2 = {
    RECT = "20,92,260,24",
    TEXT = "\212\218\207\223\205\230\188\210\163\1861024 \200\203", -- 在线玩家：1024 人
    FONT = "DEFAULT_EFONT_9",
    COLOR = "255,255,220,120",
    HALIGN = 0,
}

HALL_LINE_3 = {
    RECT = "0,132,290,30",
    TEXT = "\215\163\196\250\211\206\207\183\211\228\191\236\163\161", -- 祝您游戏愉快！
    FONT = "DEFAULT_EFONT_5",
    COLOR = "255,255,255,255",
    INNERCOLOR = "255,0,0,0",
    HALIGN = 2,
}
