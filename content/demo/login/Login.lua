-- The login dialog's skin: where each picture, button and control goes, and
-- the bitmaps they show (relative to the program directory). "Rect" is
-- "x,y,w,h" in client pixels; button strips hold pictures TexWidth wide.
LOGIN_MAIN_BG = { Rect = "0,0,380,300", TexFile = "skin\\login\\login_bg.bmp" }
LOGIN_IMAGE = { Rect = "12,12,356,72", TexFile = "skin\\login\\banner.bmp" }

LOGIN_CLOSE_BTN = { Rect = "350,4,24,20", TexFile = "skin\\login\\close.bmp", TexWidth = 24,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
LOGIN_LOGIN_BTN = { Rect = "50,254,84,30", TexFile = "skin\\login\\login.bmp", TexWidth = 84,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
LOGIN_REISTER_BTN = { Rect = "148,254,84,30", TexFile = "skin\\login\\register.bmp", TexWidth = 84,
                      Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
LOGIN_OPATION_BTN = { Rect = "246,254,84,30", TexFile = "skin\\login\\options.bmp", TexWidth = 84,
                      Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = 3 }
LOGIN_KEY_BTN = { Rect = "300,127,24,22", TexFile = "skin\\login\\key.bmp", TexWidth = 24,
                  Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2, Btn_Disable = -1 }

LOGIN_USERNAME_WND = { Rect = "112,96,184,22" }
LOGIN_PASSWORD_WND = { Rect = "112,127,184,22" }
LOGIN_SAVEPASSWORD = { Rect = "112,158,90,18" }
LOGIN_AUTOLOGIN = { Rect = "206,158,90,18" }

-- The eight line buttons (pictures normal, hover, pushed). The skin runs
-- without the standard libraries, so every table is written out.
LOGIN_DX_BTN1 = { Rect = "22,186,80,24", TexFile = "skin\\login\\line_dx1.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
LOGIN_DX_BTN2 = { Rect = "108,186,80,24", TexFile = "skin\\login\\line_dx2.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
LOGIN_DX_BTN3 = { Rect = "194,186,80,24", TexFile = "skin\\login\\line_dx3.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
LOGIN_DX_BTN4 = { Rect = "280,186,80,24", TexFile = "skin\\login\\line_dx4.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
LOGIN_WT_BTN1 = { Rect = "22,216,80,24", TexFile = "skin\\login\\line_wt1.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
LOGIN_WT_BTN2 = { Rect = "108,216,80,24", TexFile = "skin\\login\\line_wt2.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
LOGIN_WT_BTN3 = { Rect = "194,216,80,24", TexFile = "skin\\login\\line_wt3.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
LOGIN_WT_BTN4 = { Rect = "280,216,80,24", TexFile = "skin\\login\\line_wt4.bmp", TexWidth = 80,
                    Btn_Normal = 0, Btn_Hover = 1, Btn_Pushed = 2 }
