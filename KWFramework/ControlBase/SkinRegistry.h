#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace KW {

// One process-wide sorted registry of interned skin-model objects (colorizers,
// part descriptors, docked parts, non-client lists, looks). The registry's
// reference to an entry counts as an internal reference of the entry, so the
// registry alone never keeps it alive: when the last outside holder lets go,
// the entry's ReleaseInternalReferences calls Remove.
//
// Entries that have a name are also found by it without a walk (FindByName):
// the registry keeps an index of their names, so a name of an entry in the
// registry changes only through SetName.
//
// Registries are made on first use and never destroyed, so entries still held
// at process exit find their registry while the static destructors run.
// GUI thread only; no lock.
template <class T>
concept NamedSkinEntry = requires(const T& entry) { entry.GetName(); };

template <class T>
class SkinRegistry {
public:
    std::uint32_t GetCount() const { return mEntries.GetCount(); }
    T* GetAt(std::uint32_t index) const { return mEntries.GetAt(index); }

    // The first position whose entry is not "before or equal to" the key, by
    // bisection: beforeOrEqual(entry) must hold for a leading run of entries.
    template <class Predicate>
    std::uint32_t UpperBound(Predicate beforeOrEqual) const
    {
        return mEntries.UpperBound(beforeOrEqual);
    }

    // The first entry, from the start, that matches; null when none does.
    template <class Predicate>
    T* FindFirst(Predicate matches) const
    {
        T* found = nullptr;
        mEntries.ForEach([&](T* entry) {
            if (matches(entry))
                found = entry;
            return found == nullptr;
        });
        return found;
    }

    // The first entry, in registry order, whose name is the given one; null
    // when none is.
    T* FindByName(const WideString& name) const
        requires NamedSkinEntry<T>
    {
        T* first = nullptr;
        bool several = false;
        mByName.ForEach(name.GetView(), [&](T* entry) {
            several = first != nullptr;
            if (first == nullptr)
                first = entry;
            return !several;
        });
        if (!several)
            return first;
        std::int32_t firstIndex = -1;
        mByName.ForEach(name.GetView(), [&](T* entry) {
            const std::int32_t index = IndexOf(entry);
            if (index >= 0 && (firstIndex < 0 || index < firstIndex)) {
                first = entry;
                firstIndex = index;
            }
            return true;
        });
        return firstIndex >= 0 ? first : nullptr;
    }

    // Names the object, registered or not yet.
    void SetName(T* object, const WideString& name)
        requires NamedSkinEntry<T>
    {
        const bool indexed = Unindex(object);
        object->mName = name;
        if (indexed)
            Index(object);
    }

    void Insert(std::uint32_t index, T* object)
    {
        mEntries.Insert(index, object);
        object->AddInternalCount();
        if constexpr (NamedSkinEntry<T>)
            Index(object);
    }

    // Takes the entry that is this very object out of the registry; false
    // when it is not registered. The internal count is dropped before the
    // registry's reference, so that release does not count as the last one.
    bool Remove(T* object)
    {
        const std::int32_t index = IndexOf(object);
        if (index < 0)
            return false;
        if constexpr (NamedSkinEntry<T>)
            Unindex(object);
        RCPtr<T> removed = mEntries.Take(static_cast<std::uint32_t>(index));
        object->DropInternalCount();
        removed = nullptr;
        return true;
    }

    static SkinRegistry& Instance()
    {
        static SkinRegistry* const registry = new SkinRegistry;
        return *registry;
    }

private:
    SkinRegistry() = default;

    // Where the object is, by bisection on the registry's order; an entry
    // renamed since it was placed may sit out of that order, so a miss walks
    // the registry.
    std::int32_t IndexOf(const T* object) const
    {
        if constexpr (requires { T::IsBefore(object, object); }) {
            std::uint32_t index = UpperBound([object](const T* entry) { return T::IsBefore(entry, object); });
            for (; index < GetCount(); ++index) {
                const T* entry = GetAt(index);
                if (entry == object)
                    return static_cast<std::int32_t>(index);
                if (T::IsBefore(object, entry))
                    break;
            }
        }
        std::int32_t index = -1;
        std::int32_t at = 0;
        mEntries.ForEach([&](T* entry) {
            if (entry == object)
                index = at;
            ++at;
            return index < 0;
        });
        return index;
    }

    void Index(T* object) { mByName.Add(object->GetName().GetView(), object); }

    // False when the object was not in the index.
    bool Unindex(T* object) { return mByName.Remove(object->GetName().GetView(), object); }

    // The named entries by name, in a table of open addressing: a look-up
    // reads one run of slots and, where the hash matches, the entry's name.
    // An entry's name stays as it is while the entry is indexed: a name
    // changes only through SetName, which takes the entry out of the index
    // first. Names may repeat.
    class NameIndex {
    public:
        // Visits the entries of that name while visit returns true.
        template <class Visit>
        void ForEach(std::u16string_view name, Visit visit) const
        {
            if (mSlots.empty())
                return;
            const std::size_t hash = Hash(name);
            for (std::size_t i = hash & Mask(); mSlots[i].entry != nullptr; i = (i + 1) & Mask()) {
                if (mSlots[i].hash == hash && mSlots[i].entry->GetName().GetView() == name && !visit(mSlots[i].entry))
                    return;
            }
        }

        void Add(std::u16string_view name, T* entry)
        {
            if ((mCount + 1) * 4 > mSlots.size() * 3)
                Resize(std::max<std::size_t>(kSmallest, mSlots.size() * 2));
            Place(Slot{Hash(name), entry});
            ++mCount;
        }

        // False when the entry is not indexed under that name.
        bool Remove(std::u16string_view name, T* entry)
        {
            if (mSlots.empty())
                return false;
            const std::size_t hash = Hash(name);
            std::size_t hole = hash & Mask();
            while (mSlots[hole].entry != entry) {
                if (mSlots[hole].entry == nullptr)
                    return false;
                hole = (hole + 1) & Mask();
            }
            // The slots behind the hole that may sit there move up, so that
            // every run from a slot's home to the slot stays unbroken.
            for (std::size_t next = (hole + 1) & Mask(); mSlots[next].entry != nullptr; next = (next + 1) & Mask()) {
                const std::size_t home = mSlots[next].hash & Mask();
                const bool homeAfterHole = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
                if (!homeAfterHole) {
                    mSlots[hole] = mSlots[next];
                    hole = next;
                }
            }
            mSlots[hole] = Slot{};
            --mCount;
            if (mSlots.size() > kSmallest && mCount * 8 < mSlots.size())
                Resize(mSlots.size() / 2);
            return true;
        }

    private:
        static constexpr std::size_t kSmallest = 16;

        struct Slot {
            std::size_t hash = 0;
            T* entry = nullptr; // null for a free slot
        };

        static std::size_t Hash(std::u16string_view name) { return std::hash<std::u16string_view>()(name); }
        std::size_t Mask() const { return mSlots.size() - 1; }

        void Place(const Slot& slot)
        {
            std::size_t i = slot.hash & Mask();
            while (mSlots[i].entry != nullptr)
                i = (i + 1) & Mask();
            mSlots[i] = slot;
        }

        void Resize(std::size_t size)
        {
            std::vector<Slot> old(size);
            old.swap(mSlots);
            for (const Slot& slot : old) {
                if (slot.entry != nullptr)
                    Place(slot);
            }
        }

        std::vector<Slot> mSlots; // a power of two of them, or none
        std::size_t mCount = 0;
    };

    // The entries in registry order, as a balanced tree that knows the size
    // of each subtree: reaching, inserting and taking out the entry at a
    // position cost a walk down the tree, so that a registry of n entries is
    // filled and emptied in n log n steps (a plain array moves the entries
    // behind each one). Each entry holds one reference to its object.
    class Sequence {
    public:
        Sequence() = default;
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;
        ~Sequence()
        {
            std::vector<Node*> pending;
            if (mRoot != nullptr)
                pending.push_back(mRoot);
            while (!pending.empty()) {
                Node* node = pending.back();
                pending.pop_back();
                if (node->left != nullptr)
                    pending.push_back(node->left);
                if (node->right != nullptr)
                    pending.push_back(node->right);
                delete node;
            }
        }

        std::uint32_t GetCount() const { return SizeOf(mRoot); }

        T* GetAt(std::uint32_t index) const
        {
            const Node* node = mRoot;
            while (node != nullptr) {
                const std::uint32_t left = SizeOf(node->left);
                if (index < left) {
                    node = node->left;
                } else if (index == left) {
                    return node->value.Get();
                } else {
                    index -= left + 1;
                    node = node->right;
                }
            }
            return nullptr;
        }

        template <class Predicate>
        std::uint32_t UpperBound(Predicate beforeOrEqual) const
        {
            std::uint32_t position = 0;
            const Node* node = mRoot;
            while (node != nullptr) {
                if (beforeOrEqual(node->value.Get())) {
                    position += SizeOf(node->left) + 1;
                    node = node->right;
                } else {
                    node = node->left;
                }
            }
            return position;
        }

        // Visits the entries in order while visit returns true.
        template <class Visit>
        void ForEach(Visit visit) const
        {
            std::vector<const Node*> path;
            const Node* node = mRoot;
            while (node != nullptr || !path.empty()) {
                while (node != nullptr) {
                    path.push_back(node);
                    node = node->left;
                }
                node = path.back();
                path.pop_back();
                if (!visit(node->value.Get()))
                    return;
                node = node->right;
            }
        }

        void Insert(std::uint32_t index, T* object)
        {
            Node* node = new Node(object, NextPriority());
            auto [before, after] = Split(mRoot, index);
            mRoot = Merge(Merge(before, node), after);
        }

        // Takes the entry at index out; the tree is whole again before the
        // reference is handed over.
        RCPtr<T> Take(std::uint32_t index)
        {
            auto [before, rest] = Split(mRoot, index);
            auto [taken, after] = Split(rest, 1);
            mRoot = Merge(before, after);
            if (taken == nullptr)
                return RCPtr<T>();
            RCPtr<T> value = std::move(taken->value);
            delete taken;
            return value;
        }

    private:
        struct Node {
            Node(T* object, std::uint32_t priority) : value(object), priority(priority) {}
            RCPtr<T> value;
            Node* left = nullptr;
            Node* right = nullptr;
            std::uint32_t size = 1;
            std::uint32_t priority;
        };

        static std::uint32_t SizeOf(const Node* node) { return node == nullptr ? 0 : node->size; }

        static Node* Update(Node* node)
        {
            node->size = SizeOf(node->left) + SizeOf(node->right) + 1;
            return node;
        }

        // The first count entries of the tree, and the rest.
        static std::pair<Node*, Node*> Split(Node* node, std::uint32_t count)
        {
            if (node == nullptr)
                return {nullptr, nullptr};
            const std::uint32_t left = SizeOf(node->left);
            if (count <= left) {
                auto [before, after] = Split(node->left, count);
                node->left = after;
                return {before, Update(node)};
            }
            auto [before, after] = Split(node->right, count - left - 1);
            node->right = before;
            return {Update(node), after};
        }

        // All entries of first, then all of second.
        static Node* Merge(Node* first, Node* second)
        {
            if (first == nullptr)
                return second;
            if (second == nullptr)
                return first;
            if (first->priority > second->priority) {
                first->right = Merge(first->right, second);
                return Update(first);
            }
            second->left = Merge(first, second->left);
            return Update(second);
        }

        // A fixed sequence, so that runs repeat; the tree's shape only
        // decides the speed.
        std::uint32_t NextPriority()
        {
            mSeed ^= mSeed << 13;
            mSeed ^= mSeed >> 17;
            mSeed ^= mSeed << 5;
            return mSeed;
        }

        Node* mRoot = nullptr;
        std::uint32_t mSeed = 2463534242u;
    };

    Sequence mEntries;
    NameIndex mByName;
};

} // namespace KW
