-- The options dialog's skin.
OP_IMG_BK = { Rect = "0,0,280,210", TexFile = "skin\\login\\options_bg.bmp" }
OP_0K_BTN = { Rect = "50,168,76,26", TexFile = "skin\\login\\ok.bmp", TexWidth = 76,
              Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
OP_CANCEL_BTN = { Rect = "154,168,76,26", TexFile = "skin\\login\\cancel.bmp", TexWidth = 76,
                  Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
OP_BK_SOUND = { Rect = "50,52,180,18" }
OP_GBK_SOUND = { Rect = "50,78,180,18" }
OP_GAME_SOUND = { Rect = "50,104,180,18" }
OP_GAME_ANI = { Rect = "50,130,180,18" }
