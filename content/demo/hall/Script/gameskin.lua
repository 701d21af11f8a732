-- Skin script of the hall's game tables: one picture button a game, 200 × 160,
-- in a row under the hall's buttons. A table's picture is a strip of four
-- looks side by side (normal, hover, pressed, disabled), each with the game's
-- icon and name, drawn by the demo's skin generator. EBTN_ANIM cuts the strip
-- into frames of the button's size and names the frame of each look, so the
-- table lights up under the pointer and sinks in while it is pressed.

local function looks(file)
    return { FILE = file, ORDERS = 0, ORDERCNT = 1, HOVERS = 1, HOVERCNT = 1, PRESSS = 2, PRESSCNT = 1 }
end

HALL_GAME_XIANGQI = { RECT = "40,200,200,160", EBTN_ANIM = looks("Hall\\Image\\game_xiangqi.png") }   -- 中国象棋
HALL_GAME_DOUDIZHU = { RECT = "286,200,200,160", EBTN_ANIM = looks("Hall\\Image\\game_doudizhu.png") } -- 斗地主
HALL_GAME_MAJIANG = { RECT = "532,200,200,160", EBTN_ANIM = looks("Hall\\Image\\game_majiang.png") }   -- 麻将
HALL_GAME_WUZIQI = { RECT = "778,200,200,160", EBTN_ANIM = looks("Hall\\Image\\game_wuziqi.png") }     -- 五子棋
