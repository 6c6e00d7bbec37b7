#pragma once

#include "document/SharedTree.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace pixmoor {

// A list with value semantics whose storage is shared between copies: a tree
// whose leaves hold up to 2^LeafBits elements and whose branches hold up to
// 2^BranchBits children. Copying the list costs one reference count whatever
// its length; the first write to an element through a copy copies only the
// nodes on that element's path (one leaf and a few pointers a level), never
// the list. This is what keeps whole-document snapshots (undo steps,
// background previews) at the cost of what an edit changed: an asset's
// frames, a map layer's cells.
//
// Each node is one allocation: a reference count and its slots (elements or
// child pointers) in place. Copies may be read on other threads while the
// list they came from is written: a node is written in place only when an
// acquire load of its count finds this list its only owner, and owners drop
// their references with release order, so another thread's reads of a node
// happen before its next write in place.
//
// It reads like std::vector<T>. Mutable access (the non-const operator[], at(),
// front(), back() and iterators) first makes the element's path this list's
// own, so a T& it returns must not be kept across a copy of the list: writing
// through it afterwards would change both copies (as writing through a pointer
// from SharedBytes::mutableData() would). Read through a const list where
// nothing is written, so that reading detaches nothing. Growing at the end
// costs a path; insertions and removals elsewhere rebuild the tree (linear in
// the elements, as a vector's are).
template <class T, unsigned LeafBits, unsigned BranchBits> class SharedList {
    static constexpr size_t width = size_t(1) << BranchBits;

public:
    // Elements a leaf holds.
    static constexpr size_t leafSize = size_t(1) << LeafBits;

private:
    using Nodes = sharedTree::Nodes<T, uint32_t(leafSize), uint32_t(width)>;
    using Node = typename Nodes::Node;
    using Leaf = typename Nodes::Leaf;
    using Branch = typename Nodes::Branch;
    using Tree = typename Nodes::Tree;

    template <bool Constant> class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Constant, const T&, T&>;
        using pointer = std::conditional_t<Constant, const T*, T*>;
        using List = std::conditional_t<Constant, const SharedList, SharedList>;

        Iterator() = default;
        Iterator(List* list, size_t index)
            : m_list(list)
            , m_index(index)
        {
        }
        // A mutable iterator converts to a constant one.
        template <bool Other, typename = std::enable_if_t<Constant && !Other>>
        Iterator(const Iterator<Other>& other)
            : m_list(other.m_list)
            , m_index(other.m_index)
        {
        }

        reference operator*() const { return (*m_list)[m_index]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return (*m_list)[size_t(difference_type(m_index) + n)]; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++m_index;
            return old;
        }
        Iterator& operator--()
        {
            --m_index;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator old = *this;
            --m_index;
            return old;
        }
        Iterator& operator+=(difference_type n)
        {
            m_index = size_t(difference_type(m_index) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n)
        {
            m_index = size_t(difference_type(m_index) - n);
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b)
        {
            return difference_type(a.m_index) - difference_type(b.m_index);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_index <=> b.m_index; }

        size_t index() const { return m_index; }

    private:
        template <bool> friend class Iterator;
        List* m_list = nullptr;
        size_t m_index = 0;
    };

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    SharedList() = default;
    SharedList(std::vector<T> elements) { build(std::move(elements)); }
    SharedList(std::initializer_list<T> elements) { build(std::vector<T>(elements)); }
    // `count` copies of `value`. Full leaves of equal elements are one shared
    // leaf, so a long list of one value holds one leaf until it is written.
    explicit SharedList(size_t count, const T& value = T()) { fill(count, value); }

    SharedList(const SharedList& other) = default;
    SharedList(SharedList&& other) noexcept
        : m_tree(std::move(other.m_tree))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    SharedList& operator=(const SharedList& other) = default;
    SharedList& operator=(SharedList&& other) noexcept
    {
        SharedList moved(std::move(other));
        swap(moved);
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    const T& operator[](size_t index) const
    {
        const Node* node = m_tree.root;
        for (unsigned level = m_tree.levels; level > 0; --level)
            node = static_cast<const Branch*>(node)->children[childAt(index, level)];
        return static_cast<const Leaf*>(node)->elements()[index & (leafSize - 1)];
    }
    T& operator[](size_t index)
    {
        Node** slot = &m_tree.root;
        for (unsigned level = m_tree.levels; level > 0; --level)
            slot = &ownBranch(*slot, level)->children[childAt(index, level)];
        return ownLeaf(*slot)->elements()[index & (leafSize - 1)];
    }
    const T& at(size_t index) const
    {
        if (index >= m_size)
            throw std::out_of_range("SharedList::at");
        return (*this)[index];
    }
    T& at(size_t index)
    {
        if (index >= m_size)
            throw std::out_of_range("SharedList::at");
        return (*this)[index];
    }
    const T& front() const { return (*this)[0]; }
    T& front() { return (*this)[0]; }
    const T& back() const { return (*this)[m_size - 1]; }
    T& back() { return (*this)[m_size - 1]; }

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, m_size }; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return { this, 0 }; }
    iterator end() { return { this, m_size }; }

    void push_back(T value)
    {
        if (!m_tree.root) {
            Leaf* leaf = Nodes::makeLeaf(1);
            new (&leaf->elements()[0]) T(std::move(value));
            leaf->count = 1;
            m_tree = Tree(leaf, 0);
            m_size = 1;
            return;
        }
        // A full tree grows a level: the old root becomes the new root's first child.
        if (m_size == capacity()) {
            Branch* root = new Branch;
            root->children[0] = m_tree.root;
            root->count = 1;
            m_tree.root = root;
            ++m_tree.levels;
        }
        Node** slot = &m_tree.root;
        for (unsigned level = m_tree.levels; level > 0; --level) {
            Branch* branch = ownBranch(*slot, level);
            const size_t child = childAt(m_size, level);
            if (child == branch->count) {
                branch->children[child]
                    = level == 1 ? static_cast<Node*>(Nodes::makeLeaf(uint32_t(leafSize))) : new Branch;
                ++branch->count;
            }
            slot = &branch->children[child];
        }
        Leaf* leaf = ownLeaf(*slot, (*slot)->count + 1);
        new (&leaf->elements()[leaf->count]) T(std::move(value));
        ++leaf->count;
        ++m_size;
    }
    iterator insert(const_iterator position, T value)
    {
        const size_t index = position.index();
        if (index == m_size) {
            push_back(std::move(value));
            return { this, index };
        }
        std::vector<T> elements = vector();
        elements.insert(elements.begin() + std::ptrdiff_t(index), std::move(value));
        build(std::move(elements));
        return { this, index };
    }
    iterator erase(const_iterator position)
    {
        const size_t index = position.index();
        std::vector<T> elements = vector();
        elements.erase(elements.begin() + std::ptrdiff_t(index));
        build(std::move(elements));
        return { this, index };
    }
    void clear() { *this = SharedList(); }
    void resize(size_t count, const T& value = T())
    {
        if (count == m_size)
            return;
        if (m_size == 0) {
            fill(count, value);
            return;
        }
        // A copy first: `value` may be an element of this list.
        const T copy = value;
        if (count > m_size) {
            while (m_size < count)
                push_back(copy);
            return;
        }
        std::vector<T> elements = vector();
        elements.resize(count, copy);
        build(std::move(elements));
    }
    // Nothing to set aside ahead: kept so that the list reads like a vector.
    void reserve(size_t) { }

    // Writes `value` to the elements from `first` to before `last` (clipped
    // to the list). The whole leaves among them become one leaf that they
    // share, as a list made of one value does: a long run costs a path a leaf,
    // never a copy of each leaf it covers.
    void assign(size_t first, size_t last, const T& value)
    {
        last = std::min(last, m_size);
        Leaf* full = nullptr;
        for (size_t index = first; index < last;) {
            const size_t leafStart = index & ~(leafSize - 1);
            const size_t end = std::min(std::min(leafStart + leafSize, m_size), last);
            Node*& slot = leafSlot(leafStart);
            if (index == leafStart && end == leafStart + leafSize) {
                if (!full) {
                    full = Nodes::filledLeaf(uint32_t(leafSize), value);
                } else {
                    sharedCount::add(full->references);
                }
                release(slot, 0);
                slot = full;
            } else {
                Leaf* leaf = ownLeaf(slot);
                std::fill(leaf->elements() + (index - leafStart), leaf->elements() + (end - leafStart), value);
            }
            index = end;
        }
    }

    // The elements as a plain vector.
    std::vector<T> vector() const
    {
        std::vector<T> elements;
        elements.reserve(m_size);
        forEachLeaf([&](std::span<const T> leaf) { elements.insert(elements.end(), leaf.begin(), leaf.end()); });
        return elements;
    }

    // True when both lists share one storage (so they are equal without a look at the elements).
    bool sharesStorageWith(const SharedList& other) const { return m_tree.root == other.m_tree.root; }
    // True when the elements from `index` to the end of its leaf (at most
    // leafSize, from a multiple of it) are one storage in both lists, and so
    // equal. Lists of different lengths share nothing.
    bool sharesLeafWith(const SharedList& other, size_t index) const
    {
        if (m_size != other.m_size || index >= m_size)
            return false;
        const Node* a = m_tree.root;
        const Node* b = other.m_tree.root;
        for (unsigned level = m_tree.levels; level > 0 && a != b; --level) {
            a = static_cast<const Branch*>(a)->children[childAt(index, level)];
            b = static_cast<const Branch*>(b)->children[childAt(index, level)];
        }
        return a == b;
    }

    friend bool operator==(const SharedList& a, const SharedList& b)
    {
        return a.m_size == b.m_size && equalNodes(a.m_tree.root, b.m_tree.root, a.m_tree.levels);
    }
    friend bool operator==(const SharedList& a, const std::vector<T>& b)
    {
        if (a.m_size != b.size())
            return false;
        size_t at = 0;
        bool equal = true;
        a.forEachLeaf([&](std::span<const T> leaf) {
            for (size_t i = 0; equal && i < leaf.size(); ++i)
                equal = leaf[i] == b[at + i];
            at += leaf.size();
        });
        return equal;
    }

    // Calls visit(std::span<const T>) with each leaf's elements in order: a
    // whole-list read without a walk from the root per element.
    template <class Visit> void forEachLeaf(Visit visit) const
    {
        if (m_tree.root)
            Nodes::visitLeaves(m_tree.root, m_tree.levels, [&](const Leaf& leaf) { visit(leaf.span()); });
    }

    // Makes a list from elements as they arrive, one leaf at a time, without
    // holding them twice: each full leaf equal to the full leaf before it is
    // that leaf, shared, so that long runs of one leaf (a map's empty rows)
    // cost one leaf. A full leaf equal to any of the first `seenAtMost`
    // different full leaves the grower has made (for elements that are plain
    // numbers, optional ones, or records of numbers with no padding), in this
    // list or the lists it made before, is that leaf too: rows that come back
    // further down a map, a pattern repeated across it, a layer like another
    // are held once. What it has made is freed if it is dropped unfinished.
    class Grower {
    public:
        Grower() = default;
        Grower(const Grower&) = delete;
        Grower& operator=(const Grower&) = delete;
        ~Grower()
        {
            for (size_t i = 0; m_seen && i <= m_seenMask; ++i)
                Nodes::release(m_seen[i].leaf, 0);
        }

        size_t size() const { return m_size; }
        // The leaves made so far (a leaf equal to the one before it is that
        // leaf again, not made), and the slots that hold leaves.
        size_t leavesMade() const { return m_made; }
        size_t slotCapacity() const { return m_leaves.capacity(); }

        void push_back(const T& value)
        {
            m_pending[m_count++] = value;
            ++m_size;
            if (m_count == leafSize)
                flush();
        }

        // `count` copies of `value` pushed: whole leaves of them after a
        // leaf of them are that leaf again, compared once.
        void fill(const T& value, size_t count)
        {
            // The last leaf found to hold only `value`, and one found not to.
            const Leaf* uniform = nullptr;
            const Leaf* mixed = nullptr;
            while (count > 0) {
                if (m_count == 0 && count >= leafSize && m_last && m_last != mixed) {
                    if (uniform != m_last) {
                        const bool same = std::all_of(m_last->elements(), m_last->elements() + leafSize,
                            [&](const T& element) { return element == value; });
                        (same ? uniform : mixed) = m_last;
                    }
                    if (uniform == m_last) {
                        // The slot first: a leaf is never shared that no slot holds.
                        m_leaves.push_back(nullptr);
                        sharedCount::add(m_last->references);
                        m_leaves.backSlot() = m_last;
                        m_size += leafSize;
                        count -= leafSize;
                        continue;
                    }
                }
                const size_t taken = std::min(count, leafSize - m_count);
                std::fill_n(m_pending.begin() + m_count, taken, value);
                m_count += taken;
                m_size += taken;
                count -= taken;
                if (m_count == leafSize)
                    flush();
            }
        }

        // The list of every element pushed; the grower is empty afterwards.
        SharedList finish()
        {
            if (m_count > 0)
                flush();
            SharedList list;
            list.m_tree = m_leaves.stack();
            list.m_size = std::exchange(m_size, 0);
            m_last = nullptr;
            m_made = 0;
            return list;
        }

        // The most different leaves kept to be found. Looking a leaf up costs
        // a hash of it and a probe, a small part of reading it from text; a
        // pattern of up to this many leaves, more than a compressed file can
        // repeat cheaply (deflate reaches back 32 KiB, 16 Ki elements of text),
        // is held once however far it runs. The leaves kept are held until
        // the grower goes, as the lists it made hold them.
        static constexpr size_t seenAtMost = 32768;

    private:
        // Elements whose bytes are their value, a leaf of them whole words:
        // hashed as the words.
        static constexpr bool asWords
            = std::has_unique_object_representations_v<T> && leafSize * sizeof(T) % sizeof(uint64_t) == 0;
        static constexpr bool lookedUp = std::is_integral_v<T> || asWords || requires(const T& element) {
            { element.has_value() } -> std::convertible_to<bool>;
            requires std::is_integral_v<std::remove_cvref_t<decltype(*element)>>;
        };

        void flush()
        {
            // The slot first: a leaf is never made that no slot holds.
            m_leaves.push_back(nullptr);
            const bool full = m_count == leafSize;
            if (full && m_last && std::equal(m_pending.begin(), m_pending.end(), m_last->elements())) {
                share(m_last);
                return;
            }
            uint64_t hash = 0;
            if constexpr (lookedUp) {
                if (full) {
                    hash = pendingHash();
                    if (Leaf* seen = seenLeaf(hash)) {
                        share(seen);
                        return;
                    }
                }
            }
            // The last leaf has room for what it holds.
            Leaf* leaf = nullptr;
            try {
                leaf = Nodes::makeLeaf(uint32_t(m_count));
            } catch (...) {
                m_leaves.pop_back();
                throw;
            }
            m_leaves.backSlot() = leaf;
            if constexpr (std::is_trivially_copyable_v<T>) {
                // Copied as bytes, in one pass: nothing can throw half way. A
                // full leaf's copy is of a size known here, made in place.
                if (full)
                    std::memcpy(leaf->elements(), m_pending.data(), sizeof(m_pending));
                else
                    std::memcpy(leaf->elements(), m_pending.data(), m_count * sizeof(T));
                leaf->count = uint32_t(m_count);
            } else {
                for (; leaf->count < m_count; ++leaf->count)
                    new (&leaf->elements()[leaf->count]) T(m_pending[leaf->count]);
            }
            ++m_made;
            m_last = full ? leaf : nullptr;
            if constexpr (lookedUp) {
                if (full)
                    see(hash, leaf);
            }
            m_count = 0;
        }

        // The pending full leaf is `leaf`, made before: its slot holds it once more.
        void share(Leaf* leaf)
        {
            sharedCount::add(leaf->references);
            m_leaves.backSlot() = leaf;
            m_last = leaf;
            m_count = 0;
        }

        static uint64_t elementKey(const T& element)
        {
            if constexpr (std::is_integral_v<T>)
                return uint64_t(element);
            else
                return element.has_value() ? uint64_t(*element) : 0x8000'0000'0000'0000u;
        }

        // Four lanes of multiply and xor (each a bijection of its words, so
        // no difference is lost), mixed at the end so that the low bits that
        // pick a slot depend on every bit.
        uint64_t pendingHash() const
        {
            constexpr uint64_t multiplier = 0x9E37'79B9'7F4A'7C15u;
            uint64_t lanes[4] = { 1, 2, 3, 4 };
            // Eight bytes of elements at a time where they are their bytes,
            // else an element at a time.
            constexpr size_t keys = asWords ? leafSize * sizeof(T) / sizeof(uint64_t) : leafSize;
            const auto key = [&](size_t k) {
                if constexpr (asWords) {
                    uint64_t word;
                    std::memcpy(&word, reinterpret_cast<const unsigned char*>(m_pending.data()) + k * sizeof(word),
                        sizeof(word));
                    return word;
                } else {
                    return elementKey(m_pending[k]);
                }
            };
            // Key k in lane k % 4, four keys a step with each lane named by
            // a constant, so that the lanes stay in registers and a leaf's
            // steps unroll.
            const auto mix = [&](size_t lane, size_t k) { lanes[lane] = (lanes[lane] ^ key(k)) * multiplier; };
            for (size_t k = 0; k + 4 <= keys; k += 4) {
                mix(0, k);
                mix(1, k + 1);
                mix(2, k + 2);
                mix(3, k + 3);
            }
            for (size_t lane = 0; lane < keys % 4; ++lane)
                mix(lane, keys - keys % 4 + lane);
            uint64_t hash = lanes[0] ^ std::rotl(lanes[1], 16) ^ std::rotl(lanes[2], 32) ^ std::rotl(lanes[3], 48);
            hash ^= hash >> 33;
            hash *= 0xFF51'AFD7'ED55'8CCDu;
            hash ^= hash >> 33;
            hash *= 0xC4CE'B9FE'1A85'EC53u;
            hash ^= hash >> 33;
            return hash;
        }

        // A leaf seen before that holds the pending elements, if any.
        Leaf* seenLeaf(uint64_t hash) const
        {
            if (!m_seen)
                return nullptr;
            for (size_t at = size_t(hash) & m_seenMask;; at = (at + 1) & m_seenMask) {
                const Seen& seen = m_seen[at];
                if (!seen.leaf)
                    return nullptr;
                if (seen.hash == hash && std::equal(m_pending.begin(), m_pending.end(), seen.leaf->elements()))
                    return seen.leaf;
            }
        }

        // Keeps a new leaf to be found, while there is room (the table at
        // most half full); never fails, so a table that cannot grow for want
        // of memory keeps the leaves it has.
        void see(uint64_t hash, Leaf* leaf) noexcept
        {
            if (m_seenCount >= seenAtMost)
                return;
            if (!m_seen || 2 * (m_seenCount + 1) > m_seenMask + 1) {
                const size_t room = m_seen ? 2 * (m_seenMask + 1) : 256;
                std::unique_ptr<Seen[]> grown(new (std::nothrow) Seen[room] {});
                if (!grown)
                    return;
                const size_t mask = room - 1;
                for (size_t i = 0; m_seen && i <= m_seenMask; ++i) {
                    if (!m_seen[i].leaf)
                        continue;
                    size_t at = size_t(m_seen[i].hash) & mask;
                    while (grown[at].leaf)
                        at = (at + 1) & mask;
                    grown[at] = m_seen[i];
                }
                m_seen = std::move(grown);
                m_seenMask = mask;
            }
            size_t at = size_t(hash) & m_seenMask;
            while (m_seen[at].leaf)
                at = (at + 1) & m_seenMask;
            sharedCount::add(leaf->references);
            m_seen[at] = { hash, leaf };
            ++m_seenCount;
        }

        // A leaf kept to be found, with a reference of its own.
        struct Seen {
            uint64_t hash = 0;
            Leaf* leaf = nullptr;
        };

        std::array<T, leafSize> m_pending {};
        size_t m_count = 0;
        size_t m_size = 0;
        size_t m_made = 0;
        typename Nodes::Leaves m_leaves;
        Leaf* m_last = nullptr;
        std::unique_ptr<Seen[]> m_seen;
        size_t m_seenMask = 0;
        size_t m_seenCount = 0;
    };

private:
    void swap(SharedList& other) noexcept
    {
        m_tree.swap(other.m_tree);
        std::swap(m_size, other.m_size);
    }

    static size_t childAt(size_t index, unsigned level)
    {
        return (index >> (LeafBits + BranchBits * (level - 1))) & (width - 1);
    }
    size_t capacity() const { return size_t(1) << (LeafBits + BranchBits * m_tree.levels); }

    // The slot of the leaf holding the element, in branches made this list's
    // own on the way (the leaf itself is left as it is).
    Node*& leafSlot(size_t index)
    {
        Node** slot = &m_tree.root;
        for (unsigned level = m_tree.levels; level > 0; --level)
            slot = &ownBranch(*slot, level)->children[childAt(index, level)];
        return *slot;
    }

    static void release(Node* node, unsigned level) noexcept { Nodes::release(node, level); }
    static Leaf* ownLeaf(Node*& slot, uint32_t room = 0) { return Nodes::ownLeaf(slot, room); }
    static Branch* ownBranch(Node*& slot, unsigned level) { return Nodes::ownBranch(slot, level); }

    static bool equalNodes(const Node* a, const Node* b, unsigned level)
    {
        if (a == b)
            return true;
        if (!a || !b || a->count != b->count)
            return false;
        if (level == 0)
            return std::ranges::equal(static_cast<const Leaf*>(a)->span(), static_cast<const Leaf*>(b)->span());
        for (uint32_t i = 0; i < a->count; ++i)
            if (!equalNodes(
                    static_cast<const Branch*>(a)->children[i], static_cast<const Branch*>(b)->children[i], level - 1))
                return false;
        return true;
    }

    // The list becomes the leaves, stacked into full branches.
    void stack(typename Nodes::Leaves& leaves, size_t size)
    {
        m_tree = leaves.stack();
        m_size = size;
    }

    void build(std::vector<T> elements)
    {
        typename Nodes::Leaves leaves;
        leaves.reserve((elements.size() + leafSize - 1) / leafSize);
        for (size_t first = 0; first < elements.size(); first += leafSize) {
            const size_t last = std::min(elements.size(), first + leafSize);
            Leaf* leaf = leaves.pushMade(uint32_t(last - first));
            for (size_t i = first; i < last; ++i, ++leaf->count)
                new (&leaf->elements()[leaf->count]) T(std::move(elements[i]));
        }
        stack(leaves, elements.size());
    }

    void fill(size_t count, const T& value)
    {
        typename Nodes::Leaves leaves;
        leaves.reserve((count + leafSize - 1) / leafSize);
        Leaf* full = nullptr;
        for (size_t first = 0; first < count; first += leafSize) {
            const size_t length = std::min(count - first, leafSize);
            if (length == leafSize && full) {
                sharedCount::add(full->references);
                leaves.push_back(full);
                continue;
            }
            Leaf* leaf = Nodes::filledLeaf(uint32_t(length), value);
            leaves.push_back(leaf);
            if (length == leafSize)
                full = leaf;
        }
        stack(leaves, count);
    }

    Tree m_tree;
    size_t m_size = 0;
};

} // namespace pixmoor
