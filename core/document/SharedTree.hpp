#pragma once

#include "document/SharedBox.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace pixmoor::sharedTree {

// What a node holds beside its count: nothing.
struct Bare {
    void add(const Bare&) { }
};

// The nodes of a tree that copies share (SharedList, ChunkedList): leaves of
// up to `MaxLeaf` elements and branches of up to `Width` children, each node
// one allocation with a reference count, and `Totals` (what a branch sums of
// the nodes below it, such as their elements) in every node. The lists put
// their own indexing over these nodes.
//
// A leaf holds its elements in place, in room for `capacity` of them that is
// allocated with it: a list's only or last leaf holds what it needs, growing
// as a vector does, rather than a whole leaf's room.
//
// A node is written in place only when an acquire load of its count finds
// its holder its only owner, and owners drop their references with release
// order (see sharedCount), so that copies are read on other threads while
// the list they came from is written.
template <class T, uint32_t MaxLeaf, uint32_t Width, class Totals = Bare> struct Nodes {
    struct Node : Totals {
        std::atomic<uint32_t> references { 1 };
        // Elements of a leaf, children of a branch.
        uint32_t count = 0;
    };
    struct Leaf : Node {
        // Elements the leaf has room for.
        uint32_t capacity = 0;
        T* elements() { return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this) + elementsOffset); }
        const T* elements() const
        {
            return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(this) + elementsOffset);
        }
        std::span<const T> span() const { return { elements(), this->count }; }
    };
    // Each child pointer owns one reference to its child.
    struct Branch : Node {
        Node* children[Width];
    };

    static constexpr size_t elementsOffset = (sizeof(Leaf) + alignof(T) - 1) / alignof(T) * alignof(T);
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && alignof(Leaf) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    // Bytes a leaf with room for `capacity` elements takes (what the
    // allocator adds aside).
    static constexpr size_t leafBytes(uint32_t capacity) { return elementsOffset + size_t(capacity) * sizeof(T); }

    // An empty leaf with room for `capacity` elements.
    static Leaf* makeLeaf(uint32_t capacity)
    {
        Leaf* leaf = new (::operator new(leafBytes(capacity))) Leaf;
        leaf->capacity = capacity;
        return leaf;
    }
    // Destroys the leaf's elements and frees it.
    static void freeLeaf(Leaf* leaf) noexcept
    {
        T* elements = leaf->elements();
        for (uint32_t i = 0; i < leaf->count; ++i)
            elements[i].~T();
        leaf->~Leaf();
        ::operator delete(leaf);
    }
    // A leaf of `count` copies of `value`.
    static Leaf* filledLeaf(uint32_t count, const T& value)
    {
        Leaf* leaf = makeLeaf(count);
        try {
            for (; leaf->count < count; ++leaf->count)
                new (&leaf->elements()[leaf->count]) T(value);
        } catch (...) {
            freeLeaf(leaf);
            throw;
        }
        return leaf;
    }

    // Drops one reference to the node of the given level (0: a leaf).
    static void release(Node* node, unsigned level) noexcept
    {
        if (!node || !sharedCount::drop(node->references))
            return;
        if (level == 0) {
            freeLeaf(static_cast<Leaf*>(node));
            return;
        }
        Branch* branch = static_cast<Branch*>(node);
        for (uint32_t i = 0; i < branch->count; ++i)
            release(branch->children[i], level - 1);
        delete branch;
    }

    // The room a leaf of `capacity` grows to for `room` elements: twice
    // what it had, as a vector grows, up to a whole leaf.
    static uint32_t grown(uint32_t capacity, uint32_t room) { return std::min(MaxLeaf, std::max(room, 2 * capacity)); }

    // The leaf in `slot`, made this holder's own first when another holder
    // shares it (a copy with room for its elements or `room`, whichever is
    // more), and grown when it has room for fewer than `room` elements.
    static Leaf* ownLeaf(Node*& slot, uint32_t room = 0)
    {
        Leaf* leaf = static_cast<Leaf*>(slot);
        if (!sharedCount::isOnly(leaf->references))
            return remade(slot, std::max(room, leaf->count));
        if (leaf->capacity < room)
            return remade(slot, grown(leaf->capacity, room));
        return leaf;
    }

    // The leaf in `slot` made again with room for `capacity` elements (its
    // count at least): its elements moved when the slot is its only owner,
    // else copied. An element's copy that fails leaves the slot as it was
    // and frees what was made.
    static Leaf* remade(Node*& slot, uint32_t capacity)
    {
        Leaf* leaf = static_cast<Leaf*>(slot);
        const bool only = sharedCount::isOnly(leaf->references);
        Leaf* made = makeLeaf(capacity);
        try {
            T* from = leaf->elements();
            T* to = made->elements();
            for (; made->count < leaf->count; ++made->count) {
                if (only)
                    new (&to[made->count]) T(std::move_if_noexcept(from[made->count]));
                else
                    new (&to[made->count]) T(std::as_const(from[made->count]));
            }
        } catch (...) {
            freeLeaf(made);
            throw;
        }
        static_cast<Totals&>(*made) = static_cast<const Totals&>(*leaf);
        slot = made;
        release(leaf, 0);
        return made;
    }

    static Branch* ownBranch(Node*& slot, unsigned level)
    {
        if (sharedCount::isOnly(slot->references))
            return static_cast<Branch*>(slot);
        Branch* shared = static_cast<Branch*>(slot);
        Branch* branch = new Branch;
        static_cast<Totals&>(*branch) = static_cast<const Totals&>(*shared);
        branch->count = shared->count;
        for (uint32_t i = 0; i < shared->count; ++i) {
            branch->children[i] = shared->children[i];
            sharedCount::add(branch->children[i]->references);
        }
        slot = branch;
        release(shared, level);
        return branch;
    }

    // A branch's totals made again from its children's.
    static void measure(Branch* branch)
    {
        static_cast<Totals&>(*branch) = Totals();
        for (uint32_t i = 0; i < branch->count; ++i)
            branch->add(*branch->children[i]);
    }

    // Calls visit(const Leaf&) with each leaf below `node` in order.
    template <class Visit> static void visitLeaves(const Node* node, unsigned level, Visit&& visit)
    {
        if (level == 0) {
            visit(*static_cast<const Leaf*>(node));
            return;
        }
        const Branch* branch = static_cast<const Branch*>(node);
        for (uint32_t i = 0; i < branch->count; ++i)
            visitLeaves(branch->children[i], level - 1, visit);
    }

    // Bytes the node and the nodes below it take, each leaf at its room.
    static uint64_t heldBytes(const Node* node, unsigned level)
    {
        if (level == 0)
            return leafBytes(static_cast<const Leaf*>(node)->capacity);
        const Branch* branch = static_cast<const Branch*>(node);
        uint64_t total = sizeof(Branch);
        for (uint32_t i = 0; i < branch->count; ++i)
            total += heldBytes(branch->children[i], level - 1);
        return total;
    }

    // A root and the levels of branches above its leaves, holding one
    // reference to the root: copying it shares the tree.
    struct Tree {
        Tree() = default;
        Tree(Node* root, unsigned levels) noexcept
            : root(root)
            , levels(levels)
        {
        }
        Tree(const Tree& other) noexcept
            : root(other.root)
            , levels(other.levels)
        {
            if (root)
                sharedCount::add(root->references);
        }
        Tree(Tree&& other) noexcept
            : root(std::exchange(other.root, nullptr))
            , levels(std::exchange(other.levels, 0))
        {
        }
        Tree& operator=(const Tree& other) noexcept
        {
            Tree copy(other);
            swap(copy);
            return *this;
        }
        Tree& operator=(Tree&& other) noexcept
        {
            Tree moved(std::move(other));
            swap(moved);
            return *this;
        }
        ~Tree() { release(root, levels); }
        void swap(Tree& other) noexcept
        {
            std::swap(root, other.root);
            std::swap(levels, other.levels);
        }

        Node* root = nullptr;
        unsigned levels = 0;
    };

    // Leaves made in order, each owning one reference, freed if they are
    // dropped before they become a tree.
    class Leaves {
    public:
        Leaves() = default;
        Leaves(const Leaves&) = delete;
        Leaves& operator=(const Leaves&) = delete;
        Leaves(Leaves&& other) noexcept
            : m_nodes(std::exchange(other.m_nodes, {}))
        {
        }
        Leaves& operator=(Leaves&& other) noexcept
        {
            Leaves moved(std::move(other));
            std::swap(m_nodes, moved.m_nodes);
            return *this;
        }
        ~Leaves() { clear(); }

        void reserve(size_t count) { m_nodes.reserve(count); }
        size_t size() const { return m_nodes.size(); }
        size_t capacity() const { return m_nodes.capacity(); }
        bool empty() const { return m_nodes.empty(); }
        Leaf* back() const { return static_cast<Leaf*>(m_nodes.back()); }
        Node*& backSlot() { return m_nodes.back(); }
        // Takes the leaf's reference; a leaf that finds no slot is freed.
        void push_back(Leaf* leaf)
        {
            try {
                m_nodes.push_back(leaf);
            } catch (...) {
                release(leaf, 0);
                throw;
            }
        }
        // Drops the last slot, which holds no leaf.
        void pop_back() { m_nodes.pop_back(); }
        // A leaf made for the next slot: the slot is made first, so that a
        // leaf is never made that no slot holds.
        Leaf* pushMade(uint32_t capacity)
        {
            m_nodes.push_back(nullptr);
            try {
                m_nodes.back() = makeLeaf(capacity);
            } catch (...) {
                m_nodes.pop_back();
                throw;
            }
            return back();
        }
        void clear() noexcept
        {
            for (Node* leaf : std::exchange(m_nodes, {}))
                release(leaf, 0);
        }

        // The leaves stacked into full branches until one root is left; the
        // leaves are the tree's afterwards, and this holds none (on a
        // failure, still these).
        Tree stack()
        {
            if (m_nodes.empty())
                return {};
            // The level being stacked: the leaves, then the branches made over them.
            std::vector<Node*> made;
            const std::vector<Node*>* level = &m_nodes;
            unsigned levels = 0;
            while (level->size() > 1) {
                std::vector<Node*> parents;
                try {
                    parents.reserve((level->size() + Width - 1) / Width);
                    for (size_t first = 0; first < level->size(); first += Width) {
                        Branch* branch = new Branch;
                        const size_t last = std::min(level->size(), first + Width);
                        for (size_t i = first; i < last; ++i)
                            branch->children[branch->count++] = (*level)[i];
                        measure(branch);
                        parents.push_back(branch);
                    }
                } catch (...) {
                    // The branches made hold no references of their own yet.
                    for (Node* parent : parents)
                        delete static_cast<Branch*>(parent);
                    // Branches of the levels below, made before: taken apart,
                    // leaving the leaves to this holder.
                    for (Node* node : *level)
                        unmake(node, levels);
                    throw;
                }
                made = std::move(parents);
                level = &made;
                ++levels;
            }
            Node* root = level->front();
            m_nodes = {};
            return { root, levels };
        }

    private:
        // Frees the branches at and below `node`, `levels` above the leaves, but not the leaves.
        static void unmake(Node* node, unsigned levels) noexcept
        {
            if (levels == 0)
                return;
            Branch* branch = static_cast<Branch*>(node);
            for (uint32_t i = 0; i < branch->count; ++i)
                unmake(branch->children[i], levels - 1);
            delete branch;
        }

        std::vector<Node*> m_nodes;
    };
};

} // namespace pixmoor::sharedTree
