-- Input of the demo hall: every key and mouse press is logged.

function l_GameWnd:lf_KeyEvent(vk, ch, pressed, control, shift, alt)
    hall_log(string.format("lf_KeyEvent: key %d char %d %s", vk, ch, pressed == 1 and "down" or "up"))
    return false
end

function l_GameWnd:lf_MouseEvent(kind, x, y, wheel)
    if kind == 0 and hall_sound then hall_sound.click_once() end -- left press
    if kind ~= 8 then -- moves would flood the log
        hall_log(string.format("lf_MouseEvent: kind %d at %d,%d wheel %d", kind, x, y, wheel))
    end
    if hall_particles then hall_particles.mouse(kind, x, y) end
    return false
end
