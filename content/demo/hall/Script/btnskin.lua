-- The hall's picture buttons: one strip of four looks (normal, hover, pushed,
-- disabled) drawn by the demo's skin generator, cut by COUNT.
local strip = { FILE = "Hall\\Image\\hall_buttons.bmp", COUNT = 4 }

HALL_BTN_PLAY = { RECT = "312,256,120,36", TEXT = "Play", COLOR = "255,255,255,255",
                  HOTCOLOR = "255,255,255,160", EBTN_IMG = strip }
HALL_BTN_SHOP = { RECT = "452,256,120,36", TEXT = "Shop", COLOR = "255,255,255,255",
                  HOTCOLOR = "255,255,255,160", EBTN_IMG = strip }
HALL_BTN_HELP = { RECT = "592,256,120,36", TEXT = "Help", COLOR = "255,220,220,220", EBTN_IMG = strip }
