#pragma once

#include <string>

#include "login/LoginRes.h"
#include "platform/Dialog.h"

// The skinned message box of the login phase (dialog 205): only the message is
// shown, centred in white; the caption is kept but not displayed. Ends with 1
// (OK), 1010 ("取消") or 2 (the hidden close button, Escape).
class CTQBoxDlg : public CSkinnedDlg {
public:
    enum : int { kOk = 1, kClose = 2, kCancel = 1010, kMessage = 1011, kIcon = 1012 };

    CTQBoxDlg(std::u16string caption, std::u16string message);
    const std::u16string& Caption() const { return m_caption; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;

private:
    std::u16string m_caption;
    std::u16string m_message;
};
