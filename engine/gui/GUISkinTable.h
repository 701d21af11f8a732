#pragma once

#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

class ITQEngine;

namespace tessel::gui {

// A widget's own table in the skin script, opened for the time of its
// LoadAttributes: the table the caller left on top of the stack (`onStack`),
// or else the global named `table`. The stack is put back as it was when the
// object goes, whatever the widget pushed meanwhile. Widgets that load
// pictures need the engine; without one (or without a skin) nothing is read.
class SkinTable {
public:
    SkinTable(IGUIEnvironment* environment, const char* table, bool onStack, bool needsEngine = true) {
        CTQScriptFile* skin = environment != nullptr ? environment->GetSkinScript() : nullptr;
        m_engine = environment != nullptr ? environment->GetEngine() : nullptr;
        if (skin == nullptr || skin->GetLua() == nullptr || (needsEngine && m_engine == nullptr))
            return;
        m_skin = skin;
        m_top = skin->GetTop();
        m_open = (onStack || (table != nullptr && skin->Findglobal(table))) && skin->GetTop() > 0 &&
                 skin->IsTable(-1);
    }
    ~SkinTable() {
        if (m_skin != nullptr)
            m_skin->SetTop(m_top);
    }
    SkinTable(const SkinTable&) = delete;
    SkinTable& operator=(const SkinTable&) = delete;

    // The table is on top of the skin script's stack.
    bool IsOpen() const { return m_open; }
    CTQScriptFile* Skin() const { return m_skin; }
    ITQEngine* Engine() const { return m_engine; }

private:
    CTQScriptFile* m_skin = nullptr;
    ITQEngine* m_engine = nullptr;
    int m_top = 0;
    bool m_open = false;
};

} // namespace tessel::gui
