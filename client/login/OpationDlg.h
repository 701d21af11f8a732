#pragma once

#include "login/LoginRes.h"
#include "platform/Dialog.h"
#include "shell/OptionBlock.h"

// The options dialog (207): four check boxes over a copy of the option block.
// OK reads the boxes into the copy and ends with 1; the caller then puts the
// copy in place of the option block and writes it to "config.db". Cancel (2)
// changes nothing.
class COpationDlg : public CSkinnedDlg {
public:
    enum : int {
        kOk = 1,
        kCancel = 2,
        kGameBackgroundMusic = 1013,
        kHallBackgroundMusic = 1015,
        kGameSound = 1032,
        kGameAnimation = 1043,
    };

    explicit COpationDlg(const OptionBlock& options) : m_options(options) {}
    const OptionBlock& Options() const { return m_options; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;

private:
    platform::dialog::CheckBox* Box(int id) const;

    OptionBlock m_options;
};
