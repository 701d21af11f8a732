-- The demo hall's sounds. The background tune loops through WBMusic (it
-- follows the "bBkSound" option and pauses while the window is not in front),
-- the jingle plays once when the hall opens ("bGameSound"), and the click
-- comes from the sound package through TQSound on every left press.

hall_sound = {}

function hall_sound.start()
    local tune = WBMusic.Create("hall\\sound\\bgm.wav")
    if tune then
        WBMusic.LoopPlay(tune)
    end
    local jingle = WBMusic.Create("hall\\sound\\jingle.wav")
    if jingle then
        WBMusic.Play(jingle)
    end
    if TQSound then
        hall_sound.click = TQSound.CreateMemory("hall\\sound\\click.wav")
    end
    hall_log("sounds: tune " .. tostring(tune) .. ", jingle " .. tostring(jingle) .. ", click " ..
             tostring(hall_sound.click ~= nil))
end

-- Buttons will carry their own click sound once the hall has them; until then
-- the hall clicks on every left press.
function hall_sound.click_once()
    if hall_sound.click then
        TQSound.Play(hall_sound.click)
    end
end
