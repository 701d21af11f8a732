-- The login server lines of the demo installation: every line leads to the
-- development server's login listener on this machine (run.sh starts it there).
Login_Server = {
  { EnName = "DX", Count = 4,
    Address1 = "127.0.0.1:19001", Address2 = "127.0.0.1:19001",
    Address3 = "127.0.0.1:19001", Address4 = "127.0.0.1:19001" },
  { EnName = "WT", Count = 4,
    Address1 = "127.0.0.1:19001", Address2 = "127.0.0.1:19001",
    Address3 = "127.0.0.1:19001", Address4 = "127.0.0.1:19001" },
}
