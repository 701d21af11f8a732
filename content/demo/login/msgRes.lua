-- The message box's skin.
BOX_BK_IMG = { Rect = "0,0,260,130", TexFile = "skin\\login\\box_bg.bmp" }
BOX_0K_BTN = { Rect = "46,90,76,26", TexFile = "skin\\login\\ok.bmp", TexWidth = 76,
               Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
BOX_CANCEL_BTN = { Rect = "138,90,76,26", TexFile = "skin\\login\\cancel.bmp", TexWidth = 76,
                   Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
