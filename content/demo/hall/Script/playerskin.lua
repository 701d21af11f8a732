-- Skin script of the hall's player panel: a row of two tabs and the tree that
-- each tab shows. Texts are in the content's code page (GBK), written as byte
-- escapes so that the source stays plain ASCII; the comment after each gives
-- the text.

-- The tabs: each a picture button whose strip of four looks (not chosen,
-- hover, chosen, disabled; 80 × 24 each) is drawn by the demo's skin
-- generator; the chosen tab keeps its pressed look. Their texts are the labels.
local looks = { FILE = "Hall\\Image\\tab.png", COUNT = 4 }
PLAYER_TABS = {
    RECT = "10,370,230,24",
    SUBITEM_SIZE = "80,24",
    SUBITEM_LIST = {
        { TEXT = "\186\195\211\209", EBTN_IMG = looks, COLOR = "255,255,255,255", FONT = "DEFAULT_EFONT_9" }, -- 好友
        { TEXT = "\205\230\188\210", EBTN_IMG = looks, COLOR = "255,255,255,255", FONT = "DEFAULT_EFONT_9" }, -- 玩家
    },
}

-- Each tab's page: a tree of groups and player names on a dark ground; the
-- chosen line is lit.
PLAYER_TREE = {
    RECT = "0,0,230,246",
    BKCOLOR = "255,20,32,56",
    BKHOVERCOLOR = "255,60,90,150",
    COLOR = "255,200,200,200",
    ELIST_SWIDTH = 14,
    ELIST_SHEIGHT = 2,
}
