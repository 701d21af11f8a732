#pragma once

#include <map>
#include <string>

#include "tessel/core/ObjectRegistry.h"

// What the engine's registry of named resources (textures, animations) keeps
// on each entry: the key it is entered under, and whether it is entered at all.
// The registry holds the entry's creator reference, which a script that was
// handed the resource shares (tessel::ObjectRegistry): when the registry lets
// go of it, the script's claim goes too.
class CRegistryEntry {
public:
    // scriptHandle: the address the resource is entered under in the live-object
    // registry.
    explicit CRegistryEntry(const void* scriptHandle) : m_scriptHandle(scriptHandle) {}

    // The key of the engine's registry this resource is entered under (empty when none).
    const std::u16string& GetRegistryKey() const { return m_registryKey; }
    // In the engine's registry under key (which may be empty: a name the script
    // gave as ""), until LeaveRegistry.
    void SetRegistryKey(const std::u16string& key) {
        m_registryKey = key;
        m_inRegistry = true;
    }
    // The registry lets go of its reference: it drops it, or hands it to the
    // caller that took the entry out.
    void LeaveRegistry() {
        m_registryKey.clear();
        m_inRegistry = false;
        tessel::ObjectRegistry::RevokeCreatorReference(m_scriptHandle);
    }
    bool InRegistry() const { return m_inRegistry; }

private:
    const void* m_scriptHandle;
    std::u16string m_registryKey;
    bool m_inRegistry = false;
};

// Takes an entry out of the engine's registry without dropping its reference:
// the registry no longer holds one (a script dropped it in its place).
template <class T> void ForgetRegistryEntry(std::map<std::u16string, T*>& registry, T* entry) {
    if (entry == nullptr || !entry->InRegistry())
        return;
    auto it = registry.find(entry->GetRegistryKey());
    if (it != registry.end() && it->second == entry)
        registry.erase(it);
    entry->LeaveRegistry();
}
