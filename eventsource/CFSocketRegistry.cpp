/*
 * Looks records up by handle number and then checks identity, since the number alone may have
 * passed to another socket. The methods take no lock themselves, and removed or replaced records
 * are handed back so the caller can let them go after unlocking.
 */
#include "eventsource/CFSocketRegistry.h"

#include "eventsource/_CFSocketData.h"

CFSocketRegistry& CFSocketRegistry::shared() {
    static CFSocketRegistry* registry = new CFSocketRegistry();
    return *registry;
}

std::shared_ptr<_CFSocketData> CFSocketRegistry::find(const CFSocket* socket) const {
    if (socket == nullptr) return nullptr;
    auto it = _cfSocketDataDict.find(socket->fileDescriptor());
    if (it == _cfSocketDataDict.end() || it->second->data()->socket.get() != socket) return nullptr;
    return it->second;
}

std::shared_ptr<_CFSocketData> CFSocketRegistry::insert(CFSocketNativeHandle native,
                                                        std::shared_ptr<_CFSocketData> data) {
    // Indexing creates an empty slot for a new number, so the result is null when nothing was
    // replaced.
    std::shared_ptr<_CFSocketData>& slot = _cfSocketDataDict[native];
    std::shared_ptr<_CFSocketData> replaced = std::move(slot);
    slot = std::move(data);
    return replaced;
}

std::shared_ptr<_CFSocketData> CFSocketRegistry::remove(const CFSocket* socket) {
    std::shared_ptr<_CFSocketData> data = find(socket);
    if (data) _cfSocketDataDict.erase(socket->fileDescriptor());
    return data;
}

bool CFSocketRegistry::isRegistered(const _CFSocketData* data, CFSocketNativeHandle native) const {
    auto it = _cfSocketDataDict.find(native);
    // Compares addresses only, so `data` is not dereferenced.
    return it != _cfSocketDataDict.end() && it->second.get() == data;
}
