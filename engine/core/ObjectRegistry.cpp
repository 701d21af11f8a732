#include "tessel/core/ObjectRegistry.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace tessel {

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<uintptr_t, const char*> objects;
};

Registry& TheRegistry() {
    // Never destroyed: objects may leave it while static objects are torn down.
    static Registry* registry = new Registry();
    return *registry;
}

} // namespace

void ObjectRegistry::Add(const void* object, const char* type) {
    if (object == nullptr || type == nullptr)
        return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.objects[reinterpret_cast<uintptr_t>(object)] = type;
}

void ObjectRegistry::Remove(const void* object) {
    if (object == nullptr)
        return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.objects.erase(reinterpret_cast<uintptr_t>(object));
}

bool ObjectRegistry::Contains(uintptr_t handle, const char* type) {
    if (handle == 0 || type == nullptr)
        return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.objects.find(handle);
    return it != r.objects.end() && (it->second == type || std::strcmp(it->second, type) == 0);
}

uint64_t ObjectRegistry::Count() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.objects.size();
}

uintptr_t ObjectRegistry::HandleFromNumber(double number) {
    // Addresses fit in 53 bits on the machines we run on, so a double carries
    // them exactly; anything else is not an address.
    constexpr double kLimit = 9007199254740992.0; // 2^53
    if (!std::isfinite(number) || number <= 0 || number >= kLimit || std::floor(number) != number)
        return 0;
    return static_cast<uintptr_t>(number);
}

} // namespace tessel
