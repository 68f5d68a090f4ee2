#pragma once
// The process-wide registry of socket records, keyed by native handle, and the
// one lock that guards it and every record in it.
//
// Lock order: the registry lock is innermost. Under it only bookkeeping and
// platform calls that never call back (mask changes, creating a source) are
// made; records that leave the registry are released after it is unlocked.

#include "eventsource/CFSocket.h"

#include <memory>
#include <mutex>
#include <unordered_map>

class _CFSocketData;

class CFSocketRegistry {
public:
    // Created on first use and never destroyed, so sockets closed during exit
    // still find it.
    static CFSocketRegistry& shared();

    std::mutex& lock() { return _lock; }

    // All below: under lock().
    // The record registered for the socket's handle, provided it is this
    // socket's: a handle number closed and reused by a newer socket belongs to
    // the newer one.
    std::shared_ptr<_CFSocketData> find(const CFSocket* socket) const;
    // Registers `data` under `native`, answering the record it replaces.
    std::shared_ptr<_CFSocketData> insert(CFSocketNativeHandle native, std::shared_ptr<_CFSocketData> data);
    // Removes the socket's record (if it is this socket's) and answers it.
    std::shared_ptr<_CFSocketData> remove(const CFSocket* socket);
    bool isRegistered(const _CFSocketData* data, CFSocketNativeHandle native) const;

private:
    CFSocketRegistry() = default;

    std::mutex _lock;
    std::unordered_map<CFSocketNativeHandle, std::shared_ptr<_CFSocketData>> _cfSocketDataDict;
};
