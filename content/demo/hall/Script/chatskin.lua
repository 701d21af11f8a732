-- Skin script of the hall's chat area (x 770-1014, y 370-640): a panel that
-- holds the chat log (a multi-line edit box) and, at its bottom, the line the
-- player types into (an edit box). Colours are "a,r,g,b".

HALL_CHAT_PANEL = { RECT = "770,370,244,270" }

HALL_CHAT_LOG = {
    RECT = "0,0,244,240",
    BKCOLOR = "255,250,250,255",
    COLOR = "255,0,0,0",
}

HALL_CHAT_INPUT = {
    RECT = "0,244,244,26",
    BKCOLOR = "255,255,255,255",
    COLOR = "255,0,0,0",
}
