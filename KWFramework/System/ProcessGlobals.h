#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace KW {

// The registry of the process-wide objects: each object is made on its first
// use and entered here with its place (GlobalOrder). At process exit, or when
// DestroyAll is called, the objects are destroyed from the highest place to
// the lowest, and among equal places in the reverse order of their making.
// An object asked for after its destruction is made again; after the exit
// pass it is no longer entered and lives to the end of the process, so late
// users in other static destructors still find it. Any thread may make
// objects; DestroyAll runs on the main thread after the last framework
// thread has ended.
class ProcessGlobals {
public:
    using Destroyer = void (*)(void* object, void* holder);

    static ProcessGlobals& GetInstance();

    ProcessGlobals(const ProcessGlobals&) = delete;
    ProcessGlobals& operator=(const ProcessGlobals&) = delete;

    // The lock under which holders make their objects. It is re-entrant, so
    // making one object may make others; a maker must not wait for another
    // thread that makes a process-wide object.
    std::recursive_mutex& GetLock() { return mLock; }

    // Called under the lock by a holder that has just made its object. The
    // destroyer receives the object and the holder, and empties the holder
    // before it destroys the object.
    void Register(int order, void* object, void* holder, Destroyer destroyer);

    // Destroys every registered object in the order above.
    void DestroyAll();

    // The places of the objects alive now, in the order of their destruction.
    std::vector<int> GetDestructionOrder();

private:
    struct Entry {
        int order;
        std::uint64_t sequence;
        void* object;
        void* holder;
        Destroyer destroyer;
    };

    class ExitPass;

    ProcessGlobals() = default;
    ~ProcessGlobals() = default;

    void SortForDestruction();

    std::recursive_mutex mLock;
    std::vector<Entry> mEntries;
    std::uint64_t mNextSequence = 0;
    bool mExited = false;
};

} // namespace KW
