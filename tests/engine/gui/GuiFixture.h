#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EngineHostFixture.h"
#include "core/TQEngineImpl.h"
#include "platform/Gfx.h"
#include "support/MissingPart.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"

// Records every event that reaches the host program.
class HostReceiver : public IEventReceiver {
public:
    bool OnEvent(const InputEvent& event) override {
        // Recorded before the callback runs, so a handler that counts the list already finds the
        // current event in it.
        events.push_back(event);
        if (onEvent)
            return onEvent(event);
        return false;
    }
    std::vector<InputEvent> events;
    std::function<bool(const InputEvent&)> onEvent;
};

// An element that records what it is given and can run code in its handlers.
class Probe : public IGUIElement {
public:
    Probe(int id, const CTQRect& r, IGUIEnvironment* env, IGUIElement* parent)
        : IGUIElement(id, r, env, parent) {}
    bool OnEvent(const InputEvent& e) override {
        events.push_back(e);
        // A handler replaces the default handling instead of preceding it: the base class sees the
        // event only when no handler is set.
        if (onEvent)
            return onEvent(e);
        return IGUIElement::OnEvent(e);
    }
    void Update(float time, uint32_t ms) override {
        ++updates;
        if (onUpdate)
            onUpdate();
        IGUIElement::Update(time, ms);
    }
    int GuiEvents(int kind) const {
        int n = 0;
        for (const InputEvent& e : events)
            n += e.type == EET_GUI_EVENT && e.gui.guiKind == kind ? 1 : 0;
        return n;
    }
    std::vector<InputEvent> events;
    std::function<bool(const InputEvent&)> onEvent;
    std::function<void()> onUpdate;
    int updates = 0;
};

// An engine on a hidden host window with its GUI environment.
class GuiFixture : public EngineHostFixture {
protected:
    GuiFixture() : EngineHostFixture(u"GuiTestHost") {}

    // Null (the test skips) when the GL device cannot be had.
    CTQEngineImpl* MakeEngine(bool recording = true, int width = 320, int height = 240) {
        // Chosen before the engine object is created and initiated, so the setting is in place
        // when the engine starts.
        CTQEngineImpl::SetUseRecordingDevice(recording);
        CreateHost(width, height);
        ITQEngine* engine = CreateEngineObject(width, height, true, &m_host_receiver);
        engine->SetState(TQS_USESOUND, false);
        if (!engine->Initiate(m_host))
            return nullptr;
        m_env = engine->GetGUIEnvironment();
        return CTQEngineImpl::Instance();
    }

    IGUIElement* Root() { return m_env->GetRootGUIElement(); }

    // A probe under the parent (the root by default); the parent holds it.
    Probe* MakeProbe(int id, const CTQRect& r, IGUIElement* parent = nullptr) {
        auto* p = new Probe(id, r, m_env, parent != nullptr ? parent : Root());
        // Gives up the creator's reference, so the returned pointer is good only while the parent
        // or another holder keeps the probe.
        p->Drop();
        return p;
    }

    bool Mouse(int kind, float x, float y) {
        InputEvent e{};
        e.type = EET_MOUSE_INPUT_EVENT;
        e.mouse.mouseKind = kind;
        e.mouse.x = x;
        e.mouse.y = y;
        return m_env->PostEventFromUser(e);
    }

    bool Key(uint16_t vk, bool down) {
        InputEvent e{};
        e.type = EET_KEY_INPUT_EVENT;
        e.key.key = vk;
        e.key.pressedDown = down ? 1 : 0;
        return m_env->PostEventFromUser(e);
    }

    HostReceiver m_host_receiver;
    IGUIEnvironment* m_env = nullptr;
};

#define REQUIRE_GUI(engine)                                                                                  \
    do {                                                                                                     \
        if ((engine) == nullptr)                                                                             \
            SKIP_WITHOUT("gl", "an OpenGL 3.3 core context");                                                \
    } while (0)
