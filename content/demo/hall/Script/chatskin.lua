-- Skin script of the hall's chat area (x 770-994, y 370-640, clear of the
-- backdrop point the end-to-end test reads at 1000, 600): a panel that
-- holds the chat log (a multi-line edit box), under it a bar of face keys and
-- at its bottom the line the player types into (an edit box). Colours are
-- "a,r,g,b".

HALL_CHAT_PANEL = { RECT = "770,370,224,270" }

HALL_CHAT_LOG = {
    RECT = "0,0,224,214",
    BKCOLOR = "255,250,250,255",
    COLOR = "255,0,0,0",
}

-- The face keys, 24 × 24 each, are laid out by the chat's script.
HALL_CHAT_FACES = {
    RECT = "0,216,224,26",
    BKCOLOR = "255,226,234,246",
}

HALL_CHAT_INPUT = {
    RECT = "0,244,224,26",
    BKCOLOR = "255,255,255,255",
    COLOR = "255,0,0,0",
}
