#include "tessel/core/ObjectRegistry.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace tessel {

namespace {

// One shard of the registry: an open-addressing table of (address, type) slots
// with linear probing. Every live packet of a burst waiting in the client's
// queue is in here, so a look-up should cost one cache line, not a chain of
// nodes, and an entry should cost no allocation of its own.
class Shard {
public:
    // Addresses 0 and 1 are never objects: they mark free and freed slots.
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kTombstone = 1;
    struct Slot {
        uintptr_t key = kEmpty;
        const char* type = nullptr;
        // References that scripts hold on the object: every ObjAddRef, and the
        // creator's reference handed to a script (at most once) until the script
        // drops it or its registry revokes it.
        uint32_t addedReferences = 0;
        bool creatorReferenceHanded = false;
        bool creatorReferenceHeld = false;
    };

    std::mutex lock;

    void Add(uintptr_t key, const char* type) {
        if (Slot* slot = Find(key)) {
            slot->type = type; // re-typed: the script's references stay
            return;
        }
        if ((m_used + 1) * 2 > m_slots.size())
            Rehash(m_live * 4 > 16 ? m_live * 4 : 16);
        size_t i = Home(key);
        while (m_slots[i].key > kTombstone)
            i = (i + 1) & (m_slots.size() - 1);
        if (m_slots[i].key == kEmpty)
            ++m_used;
        m_slots[i] = Slot{key, type, 0, false, false};
        ++m_live;
    }

    void Remove(uintptr_t key) {
        if (Slot* slot = Find(key)) {
            *slot = Slot{};
            slot->key = kTombstone;
            --m_live;
        }
    }

    const char* TypeOf(uintptr_t key) {
        Slot* slot = Find(key);
        return slot != nullptr ? slot->type : nullptr;
    }

    size_t Size() const { return m_live; }

    void AppendScriptHeld(std::vector<ObjectRegistry::ScriptHeld>& out) const {
        for (const Slot& slot : m_slots)
            if (slot.key > kTombstone && slot.addedReferences + (slot.creatorReferenceHeld ? 1u : 0u) > 0)
                out.push_back({reinterpret_cast<const void*>(slot.key), slot.type,
                               slot.addedReferences + (slot.creatorReferenceHeld ? 1u : 0u)});
    }

    size_t CountOf(const char* type) const {
        size_t count = 0;
        for (const Slot& slot : m_slots)
            if (slot.key > kTombstone && (slot.type == type || std::strcmp(slot.type, type) == 0))
                ++count;
        return count;
    }

    template <class Visit> void ForEachLive(Visit visit) {
        for (Slot& slot : m_slots)
            if (slot.key > kTombstone)
                visit(slot);
    }

    Slot* Find(uintptr_t key) {
        if (m_slots.empty() || key <= kTombstone)
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].key == key)
                return &m_slots[i];
            if (m_slots[i].key == kEmpty)
                return nullptr;
        }
    }

private:
    size_t Home(uintptr_t key) const {
        uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & (m_slots.size() - 1);
    }

    // A fresh table of at least `wanted` slots (a power of two) without the
    // freed slots.
    void Rehash(size_t wanted) {
        size_t size = 16;
        while (size < wanted)
            size *= 2;
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(size, Slot{});
        m_used = 0;
        m_live = 0;
        for (const Slot& slot : old)
            if (slot.key > kTombstone) {
                size_t i = Home(slot.key);
                while (m_slots[i].key != kEmpty)
                    i = (i + 1) & (m_slots.size() - 1);
                m_slots[i] = slot;
                ++m_used;
                ++m_live;
            }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0; // live and freed slots: what probing has to step over
    size_t m_live = 0;
};

constexpr size_t kShards = 16;

Shard* Shards() {
    // Never destroyed: objects may leave the registry while static objects are
    // torn down.
    static Shard* shards = new Shard[kShards];
    return shards;
}

// The shards spread the locks, so that a network thread entering new packets
// and the main thread looking up others rarely wait for each other.
Shard& ShardOf(uintptr_t address) {
    uintptr_t mixed = (address >> 4) ^ (address >> 12);
    return Shards()[mixed % kShards];
}

} // namespace

void ObjectRegistry::Add(const void* object, const char* type) {
    auto address = reinterpret_cast<uintptr_t>(object);
    if (address <= 1 || type == nullptr)
        return;
    Shard& shard = ShardOf(address);
    std::lock_guard<std::mutex> guard(shard.lock);
    shard.Add(address, type);
}

void ObjectRegistry::Remove(const void* object) {
    auto address = reinterpret_cast<uintptr_t>(object);
    if (address <= 1)
        return;
    Shard& shard = ShardOf(address);
    std::lock_guard<std::mutex> guard(shard.lock);
    shard.Remove(address);
}

bool ObjectRegistry::Contains(uintptr_t handle, const char* type) {
    if (handle <= 1 || type == nullptr)
        return false;
    Shard& shard = ShardOf(handle);
    std::lock_guard<std::mutex> guard(shard.lock);
    const char* entered = shard.TypeOf(handle);
    return entered != nullptr && (entered == type || std::strcmp(entered, type) == 0);
}

uint64_t ObjectRegistry::Count() {
    uint64_t count = 0;
    for (size_t i = 0; i < kShards; ++i) {
        std::lock_guard<std::mutex> guard(Shards()[i].lock);
        count += Shards()[i].Size();
    }
    return count;
}

std::vector<ObjectRegistry::ScriptHeld> ObjectRegistry::ScriptHeldObjects() {
    std::vector<ScriptHeld> held;
    for (size_t i = 0; i < kShards; ++i) {
        std::lock_guard<std::mutex> guard(Shards()[i].lock);
        Shards()[i].AppendScriptHeld(held);
    }
    return held;
}

uint64_t ObjectRegistry::CountOf(const char* type) {
    if (type == nullptr)
        return 0;
    uint64_t count = 0;
    for (size_t i = 0; i < kShards; ++i) {
        std::lock_guard<std::mutex> guard(Shards()[i].lock);
        count += Shards()[i].CountOf(type);
    }
    return count;
}

namespace {

// Runs `change` on the live entry of an object under its shard's lock; false
// when the object is not live.
template <class Change> bool WithEntry(uintptr_t address, Change change) {
    if (address <= 1)
        return false;
    Shard& shard = ShardOf(address);
    std::lock_guard<std::mutex> guard(shard.lock);
    Shard::Slot* slot = shard.Find(address);
    if (slot == nullptr)
        return false;
    change(*slot);
    return true;
}

} // namespace

void ObjectRegistry::HandCreatorReference(const void* object) {
    WithEntry(reinterpret_cast<uintptr_t>(object), [](Shard::Slot& slot) {
        if (!slot.creatorReferenceHanded)
            slot.creatorReferenceHanded = slot.creatorReferenceHeld = true;
    });
}

void ObjectRegistry::AddScriptReference(const void* object) {
    WithEntry(reinterpret_cast<uintptr_t>(object), [](Shard::Slot& slot) {
        if (slot.addedReferences < UINT32_MAX - 1)
            ++slot.addedReferences;
    });
}

ObjectRegistry::Reference ObjectRegistry::TakeScriptReference(const void* object) {
    Reference taken = Reference::None;
    WithEntry(reinterpret_cast<uintptr_t>(object), [&taken](Shard::Slot& slot) {
        if (slot.addedReferences > 0) {
            --slot.addedReferences;
            taken = Reference::Added;
        } else if (slot.creatorReferenceHeld) {
            slot.creatorReferenceHeld = false;
            taken = Reference::Creator;
        }
    });
    return taken;
}

void ObjectRegistry::RevokeCreatorReference(const void* object) {
    WithEntry(reinterpret_cast<uintptr_t>(object),
              [](Shard::Slot& slot) { slot.creatorReferenceHeld = false; });
}

uint32_t ObjectRegistry::ScriptReferences(const void* object) {
    uint32_t count = 0;
    WithEntry(reinterpret_cast<uintptr_t>(object), [&count](Shard::Slot& slot) {
        count = slot.addedReferences + (slot.creatorReferenceHeld ? 1u : 0u);
    });
    return count;
}

std::vector<std::pair<const void*, uint32_t>> ObjectRegistry::TakeAllScriptReferences(const char* type) {
    std::vector<std::pair<const void*, uint32_t>> taken;
    if (type == nullptr)
        return taken;
    for (size_t i = 0; i < kShards; ++i) {
        std::lock_guard<std::mutex> guard(Shards()[i].lock);
        Shards()[i].ForEachLive([&](Shard::Slot& slot) {
            if (std::strcmp(slot.type, type) != 0)
                return;
            const uint32_t count = slot.addedReferences + (slot.creatorReferenceHeld ? 1u : 0u);
            slot.addedReferences = 0;
            slot.creatorReferenceHeld = false;
            if (count > 0)
                taken.emplace_back(reinterpret_cast<const void*>(slot.key), count);
        });
    }
    return taken;
}

uintptr_t ObjectRegistry::HandleFromNumber(double number) {
    // Addresses fit in 53 bits on the machines we run on, so a double carries
    // them exactly; anything else is not an address.
    constexpr double kLimit = 9007199254740992.0; // 2^53
    if (!(number > 0 && number < kLimit))         // NaN and the infinities too
        return 0;
    // Every draw call of a script comes through here: the whole-number test
    // goes through the integer the number stands for rather than a call of
    // floor.
    const auto handle = static_cast<uintptr_t>(number);
    return static_cast<double>(handle) == number ? handle : 0;
}

} // namespace tessel
