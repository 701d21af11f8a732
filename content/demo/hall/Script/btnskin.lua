-- The hall's picture buttons: one strip of four looks (normal, hover, pushed,
-- disabled) drawn by the demo's skin generator, cut by COUNT.
local strip = { FILE = "Hall\\Image\\hall_buttons.bmp", COUNT = 4 }

HALL_BTN_PLAY = { RECT = "312,256,120,36", TEXT = "Play", COLOR = "255,255,255,255",
                  HOTCOLOR = "255,255,255,160", EBTN_IMG = strip }
HALL_BTN_SHOP = { RECT = "452,256,120,36", TEXT = "Shop", COLOR = "255,255,255,255",
                  HOTCOLOR = "255,255,255,160", EBTN_IMG = strip }
HALL_BTN_HELP = { RECT = "592,256,120,36", TEXT = "Help", COLOR = "255,220,220,220", EBTN_IMG = strip }

-- A check box whose two pictures are parts of the same strip: the normal look
-- (checked) and the disabled look (unchecked).
HALL_CHECK_SOUND = { RECT = "312,304,16,16", TEXT = "Sound", COLOR = "255,255,255,255",
                     ECHECK_IMG_CHECK = { FILE = "Hall\\Image\\hall_buttons.bmp", CLIP = "4,4,16,16" },
                     ECHECK_IMG_UNCHECK = { FILE = "Hall\\Image\\hall_buttons.bmp", CLIP = "364,4,16,16" } }
