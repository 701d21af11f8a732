#pragma once

#include <cstddef>
#include <vector>

#include "tessel/gui/IGUIElement.h"

namespace tessel::gui {

// A copy of a children list whose members are kept alive (one reference each)
// until it goes, for walks during which scripts may change the tree. The
// copies share one stack per thread, so a walk allocates nothing once the
// stack has grown to the tree's size.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const std::vector<IGUIElement*>& children) : m_begin(Stack().size()) {
        std::vector<IGUIElement*>& stack = Stack();
        stack.insert(stack.end(), children.begin(), children.end());
        m_size = children.size();
        for (size_t i = 0; i < m_size; ++i)
            stack[m_begin + i]->Grab();
    }
    ~ChildSnapshot() {
        std::vector<IGUIElement*>& stack = Stack();
        // Drops last: a drop may destroy an element whose own walk (nested
        // deeper) has already ended, so the stack above m_begin is ours alone.
        for (size_t i = 0; i < m_size; ++i)
            stack[m_begin + i]->Drop();
        stack.resize(m_begin);
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    size_t Size() const { return m_size; }
    IGUIElement* operator[](size_t i) const { return Stack()[m_begin + i]; }

private:
    static std::vector<IGUIElement*>& Stack() {
        thread_local std::vector<IGUIElement*> stack;
        return stack;
    }
    size_t m_begin;
    size_t m_size = 0;
};

} // namespace tessel::gui
