-- A hall-like frame for the memory comparison of bench/memory.sh, drawn every
-- frame until the process is ended: the demo hall's backdrop (BENCH_BACKDROP),
-- 170 CJK glyphs in the face and size the hall's text uses (BENCH_FONT,
-- BENCH_SIZE), 40 rectangles and 50 sprites of the hall's particle picture
-- (BENCH_SPRITE). Writes "ready" on standard output once the first frame is
-- shown, for the script to start sampling.
local utf8 = require("utf8")

local backdrop, font, sprite, text
local shown = false

local function read(path)
    local file = assert(io.open(path, "rb"))
    local data = file:read("*a")
    file:close()
    return love.filesystem.newFileData(data, path)
end

function love.load()
    backdrop = love.graphics.newImage(love.image.newImageData(read(os.getenv("BENCH_BACKDROP"))))
    sprite = love.graphics.newImage(love.image.newImageData(read(os.getenv("BENCH_SPRITE"))))
    font = love.graphics.newFont(read(os.getenv("BENCH_FONT")), tonumber(os.getenv("BENCH_SIZE") or "12"))
    -- 170 distinct CJK code points, in lines of 34.
    local chars = {}
    for i = 0, 169 do
        chars[#chars + 1] = utf8.char(0x4E00 + i * 7)
        if i % 34 == 33 then chars[#chars + 1] = "\n" end
    end
    text = table.concat(chars)
end

function love.draw()
    love.graphics.setColor(1, 1, 1, 1)
    love.graphics.draw(backdrop, 0, 0)
    for i = 0, 39 do
        love.graphics.setColor(0.1 + (i % 5) * 0.15, 0.2, 0.4, 0.8)
        love.graphics.rectangle("fill", 20 + (i % 8) * 120, 300 + math.floor(i / 8) * 60, 100, 40)
    end
    love.graphics.setColor(1, 1, 1, 1)
    for i = 0, 49 do
        love.graphics.draw(sprite, 40 + (i * 37) % 940, 100 + (i * 53) % 560)
    end
    love.graphics.setFont(font)
    love.graphics.setColor(1, 1, 0.8, 1)
    love.graphics.print(text, 40, 40)
    if not shown then
        shown = true
        print("ready")
        io.stdout:flush()
    end
end
