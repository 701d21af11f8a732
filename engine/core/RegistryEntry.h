#pragma once

#include <string>

// What the engine's registry of named resources (textures, animations) keeps
// on each entry: the key it is entered under, and whether it is entered at all.
class CRegistryEntry {
public:
    // The key of the engine's registry this resource is entered under (empty when none).
    const std::u16string& GetRegistryKey() const { return m_registryKey; }
    // In the engine's registry under key (which may be empty: a name the script
    // gave as ""), until LeaveRegistry.
    void SetRegistryKey(const std::u16string& key) {
        m_registryKey = key;
        m_inRegistry = true;
    }
    void LeaveRegistry() {
        m_registryKey.clear();
        m_inRegistry = false;
    }
    bool InRegistry() const { return m_inRegistry; }

private:
    std::u16string m_registryKey;
    bool m_inRegistry = false;
};
