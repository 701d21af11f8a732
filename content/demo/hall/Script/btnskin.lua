-- Skin script of the hall's row of picture buttons and its check box. Each
-- button's picture is a strip of four looks side by side (normal, hover,
-- pressed, disabled) with its label, drawn by the demo's skin generator.
-- Texts are in the content's code page (GBK), written as byte escapes; the
-- comment after each gives the text.

-- Buttons that take clicks play the look that fits the pointer: EBTN_ANIM
-- cuts the strip into frames of the button's size and names the frame of
-- each look.
local function looks(file)
    return { FILE = file, ORDERS = 0, ORDERCNT = 1, HOVERS = 1, HOVERCNT = 1, PRESSS = 2, PRESSCNT = 1 }
end

HALL_BTN_PLAY = { RECT = "312,110,120,36", EBTN_ANIM = looks("Hall\\Image\\btn_play.png") } -- 开始游戏
HALL_BTN_SHOP = { RECT = "452,110,120,36", EBTN_ANIM = looks("Hall\\Image\\btn_shop.png") } -- 商城
-- The help button is disabled in the demo: its looks are the same strip cut
-- into four pictures (EBTN_IMG), of which a disabled button shows the last.
HALL_BTN_HELP = { RECT = "592,110,120,36", EBTN_IMG = { FILE = "Hall\\Image\\btn_help.png", COUNT = 4 } } -- 帮助

-- The sound check box: its pictures (checked, unchecked) are the box; the
-- label is drawn 5 pixels right of it.
HALL_CHECK_SOUND = {
    RECT = "312,160,18,20",
    TEXT = "\210\244\208\167", -- 音效
    COLOR = "255,255,255,255",
    ECHECK_IMG_CHECK = { FILE = "Hall\\Image\\check_on.png", CLIP = "0,0,18,20" },
    ECHECK_IMG_UNCHECK = { FILE = "Hall\\Image\\check_off.png", CLIP = "0,0,18,20" },
}

-- The plate lit behind the check box and its label while the pointer is over
-- the box.
HALL_CHECK_HOVER = { RECT = "310,160,64,20", FILE = "Hall\\Image\\check_hover.png", CLIP = "0,0,64,20" }
