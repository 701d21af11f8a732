-- The demo hall's scene: the backdrop as the scene's first node, and over it a
-- gold caption, the player's nickname and money, and a star that glides to and
-- fro along the bottom of the hall.
-- The engine draws the scene before lf_BeginRender and before the GUI, so
-- everything here lies under the hall's GUI page and buttons.

hall_scene = {}

local CAPTION = "\180\243\204\252\182\175\204\172\32\161\164\32\209\221\202\190\179\161\190\176" -- 大厅动态 · 演示场景
local PLAYER = "\205\230\188\210\163\186" -- 玩家：
local MONEY = "\32\32\189\240\177\210\163\186" -- 金币：
local STAR_LEFT, STAR_RIGHT = 700, 980

local group, step = nil, 2

function hall_scene.init()
    if not TQScene then
        return false
    end
    local backdrop = TQEngine.TextureLoad("hall\\Image\\hall_bg.png")
    if not backdrop then
        hall_log("scene: no backdrop hall\\Image\\hall_bg.png")
        return false
    end
    TQScene.AddTextureSceneNode(backdrop, "0,0,1024,724", nil, nil, 1)
    TQScene.AddTextSceneNode(CAPTION, "40,650,320,24", nil, "255,255,215,0", nil, 2)
    -- The player, as the login server described them.
    local player = TQGame and TQGame.LocalPlayer and TQGame.LocalPlayer()
    if type(player) == "table" then
        local line = PLAYER .. tostring(player.NickName) .. MONEY .. tostring(player.Money)
        TQScene.AddTextSceneNode(line, "40,678,400,24", nil, "255,255,255,255", nil, 6)
    end

    local dot = TQEngine.TextureLoad("hall\\Image\\particle.png")
    local star = dot and TQEngine.SpriteCreate(dot, 0, 0, 16, 16)
    if star then
        TQSprite.SetColor(star, "255,255,200,40")
        group = TQScene.AddEmptySceneNode(STAR_LEFT .. ",660,0,0", nil, 3)
        TQScene.AddSpriteNode(star, "0,0,24,24", group, 4)
        TQScene.AddTextSceneNode("*", "28,2,20,20", nil, "255,255,255,255", group, 5)
    end
    hall_log("scene: backdrop, caption and star")
    return true
end

-- One step of the star a frame, turning at either end of its path.
function hall_scene.frame()
    if not group then
        return
    end
    local x = TQScene.Node.GetBoundBox(group)
    if x and ((step > 0 and x >= STAR_RIGHT) or (step < 0 and x <= STAR_LEFT)) then
        step = -step
    end
    TQScene.Node.MoveDistance(group, step, 0)
end
