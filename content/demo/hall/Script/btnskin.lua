-- The hall's picture buttons: one strip of four looks (normal, hover, pushed,
-- disabled) drawn by the demo's skin generator, cut by COUNT.
local strip = { FILE = "Hall\\Image\\hall_buttons.bmp", COUNT = 4 }

HALL_BTN_PLAY = { RECT = "312,110,120,36", TEXT = "\191\170\202\188\211\206\207\183", -- 开始游戏
                  COLOR = "255,255,255,255",
                  HOTCOLOR = "255,255,255,160", EBTN_IMG = strip }
HALL_BTN_SHOP = { RECT = "452,110,120,36", TEXT = "\201\204\179\199", -- 商城
                  COLOR = "255,255,255,255",
                  HOTCOLOR = "255,255,255,160", EBTN_IMG = strip }
HALL_BTN_HELP = { RECT = "592,110,120,36", TEXT = "\176\239\214\250", -- 帮助
                  COLOR = "255,220,220,220", EBTN_IMG = strip }

-- A check box whose two pictures are parts of the same strip: the normal look
-- (checked) and the disabled look (unchecked).
HALL_CHECK_SOUND = { RECT = "312,160,16,16", TEXT = "\210\244\208\167", -- 音效
                     COLOR = "255,255,255,255",
                     ECHECK_IMG_CHECK = { FILE = "Hall\\Image\\hall_buttons.bmp", CLIP = "4,4,16,16" },
                     ECHECK_IMG_UNCHECK = { FILE = "Hall\\Image\\hall_buttons.bmp", CLIP = "364,4,16,16" } }
