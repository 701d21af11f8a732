/*
 * Hands package opening, removal and file loading straight to m_packages and returns its result
 * unchanged, so what counts as success or failure is decided there. TextureLoad reaches package
 * content through PacketLoadFile.
 */
#include "core/TQEngineImpl.h"

// The package operations forward to the engine's ordered package list.

bool CTQEngineImpl::PacketOpen(const char16_t* path) {
    return m_packages.PacketOpen(path);
}
bool CTQEngineImpl::PacketRemove(const char16_t* name) {
    return m_packages.PacketRemove(name);
}
bool CTQEngineImpl::PackeAllRemove() {
    return m_packages.PackeAllRemove();
}
bool CTQEngineImpl::PacketLoadFile(const char16_t* name, void** data, unsigned* size) {
    return m_packages.PacketLoadFile(name, data, size);
}
bool CTQEngineImpl::PacketFreeFile(const char16_t* name) {
    return m_packages.PacketFreeFile(name);
}
bool CTQEngineImpl::PacketFreeAllFile(const char16_t* packageName) {
    return m_packages.PacketFreeAllFile(packageName);
}
