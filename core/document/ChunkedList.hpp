#pragma once

#include "document/SharedTree.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace pixmoor {

// A list with value semantics held in chunks of up to `chunkSize` elements
// that copies share: a balanced tree whose leaves are the chunks and whose
// branches count the elements (and their weight) below them. Copying the
// list costs one reference count; a change anywhere in it (an element
// replaced, inserted or removed, at the end or in the middle) copies the
// chunk it falls in and the few branches above that chunk, never the list.
// So an undo step that keeps the list before an edit holds only what the
// edit changed, whatever the list's length.
//
// Each element has a weight (Weigh::of(element), a number such as the count
// of something it holds), and the list keeps the total: `weight()` costs
// nothing at any length. Elements are therefore never written through a
// reference: they are read by const reference and changed with set(),
// insert() and erase().
//
// Reading an element by index walks the tree (a few levels); an iterator
// keeps the chunk it stands in, so that reading in order, forwards or
// backwards, costs about what reading a vector does.
//
// A chunk holds room for what it holds, growing as a vector does up to
// `chunkSize` elements: a list of one element costs about that element. An
// element added at the end fills the last chunk before a new one starts, so
// that a list grown at its end is held in whole chunks, as one made from a
// file is.
//
// Copies may be read on other threads while the list they came from is
// changed: a node is written in place only when an acquire load of its count
// finds this list its only owner, and owners drop their references with
// release order (see SharedTree.hpp).
template <class T, class Weigh> class ChunkedList {
public:
    static constexpr uint32_t chunkSize = 64;
    static constexpr uint32_t branchSize = 32;
    // Levels of branches an iterator keeps its way through: a level more
    // takes some 16 times the insertions the last did (a root splits only
    // when full, and a branch is made full only by splits below it), so no
    // list is ever this deep; one that were would be read a walk a chunk.
    static constexpr unsigned pathLevels = 16;

private:
    // What each node counts below it: its elements, and their weight.
    struct Totals {
        uint64_t size = 0;
        uint64_t weight = 0;
        void add(const Totals& other)
        {
            size += other.size;
            weight += other.weight;
        }
    };
    using Nodes = sharedTree::Nodes<T, chunkSize, branchSize, Totals>;
    using Node = typename Nodes::Node;
    using Leaf = typename Nodes::Leaf;
    using Branch = typename Nodes::Branch;
    using Tree = typename Nodes::Tree;

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using const_reference = const T&;

    // Reads the list in any order, keeping the chunk it last read so that
    // its neighbours cost no walk. The list must outlive it unchanged.
    class Reader {
    public:
        Reader() = default;
        explicit Reader(const ChunkedList& list)
            : m_list(&list)
        {
        }
        const T& operator[](size_t index) const
        {
            if (index - m_first >= m_count)
                m_count = m_list->chunkAt(index, m_elements, m_first);
            return m_elements[index - m_first];
        }

    private:
        const ChunkedList* m_list = nullptr;
        mutable const T* m_elements = nullptr;
        mutable size_t m_first = 0;
        mutable size_t m_count = 0;
    };

    // Stands on an element and the chunk that holds it, with the branches
    // above that chunk: stepping within the chunk is a pointer's step, and to
    // the next or the last chunk a step along those branches, so that reading
    // in order costs about what reading a vector does. Iterators of one list
    // are equal when they stand on one element (or both at the end).
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = const T&;
        using pointer = const T*;

        const_iterator() = default;
        const_iterator(const ChunkedList* list, size_t index)
            : m_list(list)
        {
            find(index);
        }

        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        reference operator[](difference_type n) const { return (*m_list)[size_t(difference_type(index()) + n)]; }
        const_iterator& operator++()
        {
            if (++m_at == m_end)
                nextChunk();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        const_iterator& operator--()
        {
            if (m_at && m_at != m_begin)
                --m_at;
            else
                find(index() - 1);
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --*this;
            return old;
        }
        const_iterator& operator+=(difference_type n)
        {
            find(size_t(difference_type(index()) + n));
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.index()) - difference_type(b.index());
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index() <=> b.index(); }

        size_t index() const { return m_at ? m_first + size_t(m_at - m_begin) : m_list ? m_list->size() : 0; }

    private:
        // Stands on the element at `index`, or at the end past the list.
        void find(size_t index)
        {
            if (!m_list || index >= m_list->size()) {
                end();
                return;
            }
            const Node* node = m_list->m_tree.root;
            m_first = 0;
            for (unsigned level = 0; level < m_list->m_tree.levels; ++level) {
                const Branch* branch = static_cast<const Branch*>(node);
                uint32_t child = 0;
                while (child + 1 < branch->count && index - m_first >= branch->children[child]->size)
                    m_first += branch->children[child++]->size;
                if (level < pathLevels)
                    m_path[level] = { branch, child };
                node = branch->children[child];
            }
            stand(static_cast<const Leaf*>(node));
            m_at = m_begin + (index - m_first);
        }
        // From the end of a chunk to the first element of the next.
        void nextChunk()
        {
            m_first += size_t(m_end - m_begin);
            if (m_list->m_tree.levels > pathLevels) {
                find(m_first);
                return;
            }
            for (unsigned level = m_list->m_tree.levels; level-- > 0;) {
                Step& step = m_path[level];
                if (step.child + 1 >= step.branch->count)
                    continue;
                const Node* node = step.branch->children[++step.child];
                for (unsigned below = level + 1; below < m_list->m_tree.levels; ++below) {
                    m_path[below] = { static_cast<const Branch*>(node), 0 };
                    node = static_cast<const Branch*>(node)->children[0];
                }
                stand(static_cast<const Leaf*>(node));
                m_at = m_begin;
                return;
            }
            end();
        }
        void stand(const Leaf* leaf)
        {
            m_begin = leaf->elements();
            m_end = m_begin + leaf->count;
        }
        void end() { m_begin = m_at = m_end = nullptr; }

        struct Step {
            const Branch* branch = nullptr;
            uint32_t child = 0;
        };
        const ChunkedList* m_list = nullptr;
        const T* m_begin = nullptr;
        const T* m_at = nullptr;
        const T* m_end = nullptr;
        // The index of the chunk's first element, and the branches above it.
        size_t m_first = 0;
        Step m_path[pathLevels];
    };
    using iterator = const_iterator;

    ChunkedList() = default;
    ChunkedList(std::vector<T> elements)
    {
        Builder builder;
        for (T& element : elements)
            builder.push_back(std::move(element));
        *this = builder.finish();
    }
    ChunkedList(std::initializer_list<T> elements)
        : ChunkedList(std::vector<T>(elements))
    {
    }

    size_t size() const { return m_tree.root ? size_t(m_tree.root->size) : 0; }
    bool empty() const { return size() == 0; }
    // The elements' total weight.
    uint64_t weight() const { return m_tree.root ? m_tree.root->weight : 0; }

    const T& operator[](size_t index) const { return Reader(*this)[index]; }
    const T& at(size_t index) const
    {
        if (index >= size())
            throw std::out_of_range("ChunkedList::at");
        return (*this)[index];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Replaces the element at `index` (which must be in the list).
    void set(size_t index, T value)
    {
        const uint64_t weight = Weigh::of(value);
        setAt(m_tree.root, m_tree.levels, index, std::move(value), weight);
    }
    // Inserts before `index` (0 ... size()).
    void insert(size_t index, T value)
    {
        const uint64_t weight = Weigh::of(value);
        if (!m_tree.root) {
            Leaf* leaf = Nodes::makeLeaf(1);
            new (&leaf->elements()[0]) T(std::move(value));
            leaf->count = 1;
            leaf->size = 1;
            leaf->weight = weight;
            m_tree = Tree(leaf, 0);
            return;
        }
        // The new root that a split needs is made first: nothing fails once the tree has changed.
        Branch* grown = nullptr;
        if (m_tree.root->count == (m_tree.levels == 0 ? chunkSize : branchSize))
            grown = new Branch;
        Node* split = nullptr;
        try {
            split = insertAt(m_tree.root, m_tree.levels, index, index == size(), std::move(value), weight);
        } catch (...) {
            delete grown;
            throw;
        }
        if (!split) {
            delete grown;
            return;
        }
        grown->children[0] = m_tree.root;
        grown->children[1] = split;
        grown->count = 2;
        grown->size = m_tree.root->size + split->size;
        grown->weight = m_tree.root->weight + split->weight;
        m_tree.root = grown;
        ++m_tree.levels;
    }
    void push_back(T value) { insert(size(), std::move(value)); }
    // Removes the element at `index` (which must be in the list).
    void erase(size_t index)
    {
        eraseAt(m_tree.root, m_tree.levels, index);
        // A root of one child hands the tree to it; an empty one goes.
        while (m_tree.root && m_tree.root->count == 0) {
            m_tree = Tree();
        }
        while (m_tree.levels > 0 && m_tree.root->count == 1) {
            Branch* root = static_cast<Branch*>(m_tree.root);
            Node* child = root->children[0];
            sharedCount::add(child->references);
            m_tree = Tree(child, m_tree.levels - 1);
        }
    }
    void clear() { *this = ChunkedList(); }

    // True when both lists are one storage (and so equal without a look at the elements).
    bool sharesStorageWith(const ChunkedList& other) const { return m_tree.root == other.m_tree.root; }
    // What tells this list's storage from others' while it is held unchanged.
    const void* identity() const { return m_tree.root; }

    // Bytes the list's chunks (each at the room it has) and branches take,
    // not what its elements hold elsewhere.
    uint64_t heldBytes() const { return m_tree.root ? Nodes::heldBytes(m_tree.root, m_tree.levels) : 0; }

    // Calls visit(std::span<const T>) with each chunk's elements in order.
    template <class Visit> void forEachChunk(Visit&& visit) const
    {
        if (m_tree.root)
            forEachLeaf([&](const Leaf& leaf) { visit(leaf.span()); });
    }

    // The elements that two lists have alike at their start and at their
    // end (no more, together, than the shorter holds): what changed from one
    // to the other lies between. Chunks that both lists share are passed
    // over whole, so a list after a few edits is compared with the list
    // before them in a walk over its chunks, not its elements.
    struct Alike {
        size_t first = 0;
        size_t last = 0;
        friend bool operator==(const Alike&, const Alike&) = default;
    };
    static Alike alike(const ChunkedList& a, const ChunkedList& b)
    {
        const size_t shorter = std::min(a.size(), b.size());
        if (a.m_tree.root == b.m_tree.root)
            return { shorter, 0 };
        const std::vector<const Leaf*> x = a.leaves();
        const std::vector<const Leaf*> y = b.leaves();
        Alike result;
        result.first = alikeRun(x, y, shorter, false);
        result.last = alikeRun(x, y, shorter - result.first, true);
        return result;
    }

    friend bool operator==(const ChunkedList& a, const ChunkedList& b)
    {
        if (a.m_tree.root == b.m_tree.root)
            return true;
        return a.size() == b.size() && alike(a, b).first == a.size();
    }

    // Makes a list from elements as they arrive, a chunk at a time, without
    // holding them twice: whole chunks, and a last one with room for what it
    // holds.
    class Builder {
    public:
        // True when the next element starts a chunk (which push_back then makes).
        bool startsChunk() const { return m_leaves.empty() || m_leaves.back()->count == chunkSize; }
        void push_back(T value)
        {
            if (startsChunk()) {
                if (m_leaves.size() == m_leaves.capacity())
                    m_leaves.reserve(std::max<size_t>(16, 2 * m_leaves.size()));
                m_leaves.pushMade(chunkSize);
            }
            Leaf* leaf = m_leaves.back();
            const uint64_t weight = Weigh::of(value);
            new (&leaf->elements()[leaf->count]) T(std::move(value));
            ++leaf->count;
            ++leaf->size;
            leaf->weight += weight;
        }
        // Drops every element pushed.
        void clear() { m_leaves.clear(); }
        size_t size() const
        {
            return m_leaves.empty() ? 0 : (m_leaves.size() - 1) * chunkSize + m_leaves.back()->count;
        }
        // The bytes of room the last chunk has left, which finish() gives back.
        uint64_t spareBytes() const
        {
            return m_leaves.empty() ? 0 : uint64_t(m_leaves.back()->capacity - m_leaves.back()->count) * sizeof(T);
        }
        // The list of every element pushed; the builder is empty afterwards.
        ChunkedList finish()
        {
            if (spareBytes() > 0)
                Nodes::remade(m_leaves.backSlot(), m_leaves.back()->count);
            ChunkedList list;
            list.m_tree = m_leaves.stack();
            return list;
        }

    private:
        typename Nodes::Leaves m_leaves;
    };

    // Bytes a whole chunk holds, its header and its share of the branches
    // above it included (not what its elements hold elsewhere); a builder
    // holds two pointers more a chunk at most.
    static constexpr uint64_t chunkBytes = Nodes::leafBytes(chunkSize) + (sizeof(Branch) + branchSize - 2) / (branchSize - 1);

private:
    static void release(Node* node, unsigned level) noexcept { Nodes::release(node, level); }
    static Leaf* ownLeaf(Node*& slot, uint32_t room = 0) { return Nodes::ownLeaf(slot, room); }
    static Branch* ownBranch(Node*& slot, unsigned level) { return Nodes::ownBranch(slot, level); }

    // Calls visit(const Leaf&) with each leaf in order.
    template <class Visit> void forEachLeaf(Visit&& visit) const
    {
        if (m_tree.root)
            Nodes::visitLeaves(m_tree.root, m_tree.levels, visit);
    }

    // The child of `branch` that holds `index` (its last for an index past
    // the end), with `index` made the child's own.
    static uint32_t childOf(const Branch* branch, size_t& index)
    {
        uint32_t child = 0;
        while (child + 1 < branch->count && index >= branch->children[child]->size)
            index -= branch->children[child++]->size;
        return child;
    }

    // The elements of the chunk holding `index` (which must be in the list),
    // with the index of its first; their count.
    size_t chunkAt(size_t index, const T*& elements, size_t& first) const
    {
        const Node* node = m_tree.root;
        first = 0;
        for (unsigned level = m_tree.levels; level > 0; --level) {
            const Branch* branch = static_cast<const Branch*>(node);
            uint32_t child = 0;
            while (child + 1 < branch->count && index - first >= branch->children[child]->size)
                first += branch->children[child++]->size;
            node = branch->children[child];
        }
        const Leaf* leaf = static_cast<const Leaf*>(node);
        elements = leaf->elements();
        return leaf->count;
    }

    static void setAt(Node*& slot, unsigned level, size_t index, T&& value, uint64_t weight)
    {
        if (level == 0) {
            Leaf* leaf = ownLeaf(slot);
            T& element = leaf->elements()[index];
            leaf->weight = leaf->weight - Weigh::of(element) + weight;
            element = std::move(value);
            return;
        }
        Branch* branch = ownBranch(slot, level);
        const uint32_t child = childOf(branch, index);
        const uint64_t before = branch->children[child]->weight;
        setAt(branch->children[child], level - 1, index, std::move(value), weight);
        branch->weight = branch->weight - before + branch->children[child]->weight;
    }

    // Inserts into the subtree in `slot`; a full node splits, and the new
    // right part is returned for the level above to take (else none). Every
    // allocation comes before the node it serves is changed. An element put
    // at the end of the list (`atEnd`) past a full node starts a new one
    // beside it, so that a list grown at its end is held in full nodes;
    // elsewhere the full node splits in halves.
    static Node* insertAt(Node*& slot, unsigned level, size_t index, bool atEnd, T&& value, uint64_t weight)
    {
        if (level == 0) {
            if (slot->count < chunkSize) {
                Leaf* leaf = ownLeaf(slot, slot->count + 1);
                put(leaf, uint32_t(index), std::move(value), weight);
                return nullptr;
            }
            if (atEnd) {
                // A whole chunk's room where the list grows in place; where
                // a copy keeps the chunk before, each step copies the new one
                // too, and room for what it holds is enough.
                Leaf* right = Nodes::makeLeaf(sharedCount::isOnly(slot->references) ? chunkSize : 1);
                put(right, 0, std::move(value), weight);
                return right;
            }
            Leaf* right = Nodes::makeLeaf(chunkSize);
            // Half the chunk moves to the new one, and the element goes to its half.
            Leaf* leaf = nullptr;
            try {
                leaf = ownLeaf(slot);
            } catch (...) {
                Nodes::freeLeaf(right);
                throw;
            }
            constexpr uint32_t half = chunkSize / 2;
            T* from = leaf->elements();
            T* to = right->elements();
            for (uint32_t i = half; i < chunkSize; ++i) {
                new (&to[i - half]) T(std::move(from[i]));
                from[i].~T();
            }
            leaf->count = half;
            right->count = chunkSize - half;
            measure(leaf);
            measure(right);
            if (index <= half)
                put(leaf, uint32_t(index), std::move(value), weight);
            else
                put(right, uint32_t(index - half), std::move(value), weight);
            return right;
        }
        Branch* branch = ownBranch(slot, level);
        const uint32_t child = childOf(branch, index);
        // A child that may split needs a place here: a full branch splits first.
        Branch* right = nullptr;
        const Node* below = branch->children[child];
        if (branch->count == branchSize && below->count == (level == 1 ? chunkSize : branchSize))
            right = new Branch;
        Node* split = nullptr;
        try {
            split = insertAt(branch->children[child], level - 1, index, atEnd, std::move(value), weight);
        } catch (...) {
            delete right;
            throw;
        }
        ++branch->size;
        branch->weight += weight;
        if (!split) {
            delete right;
            return nullptr;
        }
        if (!right) {
            std::move_backward(branch->children + child + 1, branch->children + branch->count,
                branch->children + branch->count + 1);
            branch->children[child + 1] = split;
            ++branch->count;
            return nullptr;
        }
        if (atEnd) {
            // The full branch stays whole; the new child starts the next.
            right->children[0] = split;
            right->count = 1;
        } else {
            // The branch's children and the split one, halved between the two branches.
            Node* all[branchSize + 1];
            std::copy(branch->children, branch->children + child + 1, all);
            all[child + 1] = split;
            std::copy(branch->children + child + 1, branch->children + branch->count, all + child + 2);
            constexpr uint32_t half = (branchSize + 1) / 2;
            branch->count = half;
            std::copy(all, all + half, branch->children);
            right->count = branchSize + 1 - half;
            std::copy(all + half, all + branchSize + 1, right->children);
        }
        Nodes::measure(branch);
        Nodes::measure(right);
        return right;
    }

    // Puts an element into a leaf with room.
    static void put(Leaf* leaf, uint32_t index, T&& value, uint64_t weight)
    {
        T* elements = leaf->elements();
        if (index == leaf->count) {
            new (&elements[index]) T(std::move(value));
        } else {
            new (&elements[leaf->count]) T(std::move(elements[leaf->count - 1]));
            std::move_backward(elements + index, elements + leaf->count - 1, elements + leaf->count);
            elements[index] = std::move(value);
        }
        ++leaf->count;
        ++leaf->size;
        leaf->weight += weight;
    }

    static void measure(Leaf* leaf)
    {
        leaf->size = leaf->count;
        leaf->weight = 0;
        for (const T& element : leaf->span())
            leaf->weight += Weigh::of(element);
    }

    static void eraseAt(Node*& slot, unsigned level, size_t index)
    {
        if (level == 0) {
            Leaf* leaf = ownLeaf(slot);
            T* elements = leaf->elements();
            leaf->weight -= Weigh::of(elements[index]);
            std::move(elements + index + 1, elements + leaf->count, elements + index);
            elements[leaf->count - 1].~T();
            --leaf->count;
            --leaf->size;
            return;
        }
        Branch* branch = ownBranch(slot, level);
        const uint32_t child = childOf(branch, index);
        const uint64_t before = branch->children[child]->weight;
        eraseAt(branch->children[child], level - 1, index);
        --branch->size;
        branch->weight = branch->weight - before + branch->children[child]->weight;
        Node* changed = branch->children[child];
        if (changed->count == 0) {
            release(changed, level - 1);
            std::move(branch->children + child + 1, branch->children + branch->count, branch->children + child);
            --branch->count;
            return;
        }
        // A child left a quarter full joins a neighbour it fits in with,
        // so that long runs of removals leave no trail of small chunks.
        const uint32_t capacity = level == 1 ? chunkSize : branchSize;
        if (changed->count >= capacity / 4 || branch->count < 2)
            return;
        const uint32_t left = child + 1 < branch->count ? child : child - 1;
        if (branch->children[left]->count + branch->children[left + 1]->count > capacity)
            return;
        try {
            join(branch->children[left], branch->children[left + 1], level - 1);
        } catch (...) {
            // Out of memory for the join: the children stay apart, as valid.
            return;
        }
        std::move(branch->children + left + 2, branch->children + branch->count, branch->children + left + 1);
        --branch->count;
    }

    // Moves the right node's elements or children to the end of the left
    // one, and drops the right one (its slot is then free).
    static void join(Node*& left, Node*& right, unsigned level)
    {
        if (level == 0) {
            Leaf* into = ownLeaf(left, left->count + right->count);
            Leaf* from = static_cast<Leaf*>(right);
            const bool own = sharedCount::isOnly(from->references);
            const uint32_t was = into->count;
            T* to = into->elements();
            try {
                for (uint32_t i = 0; i < from->count; ++i, ++into->count) {
                    if (own)
                        new (&to[into->count]) T(std::move(from->elements()[i]));
                    else
                        new (&to[into->count]) T(std::as_const(*from).elements()[i]);
                }
            } catch (...) {
                while (into->count > was)
                    to[--into->count].~T();
                throw;
            }
            into->size += from->size;
            into->weight += from->weight;
            release(right, 0);
            right = nullptr;
            return;
        }
        Branch* into = ownBranch(left, level);
        const Branch* from = static_cast<const Branch*>(right);
        for (uint32_t i = 0; i < from->count; ++i) {
            into->children[into->count++] = from->children[i];
            sharedCount::add(from->children[i]->references);
        }
        into->size += from->size;
        into->weight += from->weight;
        release(right, level);
        right = nullptr;
    }

    std::vector<const Leaf*> leaves() const
    {
        std::vector<const Leaf*> found;
        forEachLeaf([&](const Leaf& leaf) { found.push_back(&leaf); });
        return found;
    }

    // How many elements, at most `limit`, the two lists of chunks have alike
    // from their start (or their end, `backwards`): a chunk that both hold at
    // the same place counts whole without a look at its elements.
    static size_t alikeRun(
        const std::vector<const Leaf*>& x, const std::vector<const Leaf*>& y, size_t limit, bool backwards)
    {
        // A place in a list of chunks: the chunk, and the element in it
        // (counted from the chunk's end going backwards).
        struct Place {
            const std::vector<const Leaf*>& leaves;
            size_t leaf = 0;
            uint32_t at = 0;
            bool backwards;
            bool ended() const { return leaf >= leaves.size(); }
            const Leaf* chunk() const { return leaves[backwards ? leaves.size() - 1 - leaf : leaf]; }
            const T& element() const
            {
                const Leaf* c = chunk();
                return c->elements()[backwards ? c->count - 1 - at : at];
            }
            uint32_t left() const { return chunk()->count - at; }
            void skip(uint32_t n)
            {
                at += n;
                while (!ended() && at >= chunk()->count) {
                    at -= chunk()->count;
                    ++leaf;
                }
            }
        };
        Place a { x, 0, 0, backwards };
        Place b { y, 0, 0, backwards };
        a.skip(0);
        b.skip(0);
        size_t run = 0;
        while (run < limit && !a.ended() && !b.ended()) {
            if (a.at == 0 && b.at == 0 && a.chunk() == b.chunk() && a.chunk()->count <= limit - run) {
                const uint32_t n = a.chunk()->count;
                run += n;
                a.skip(n);
                b.skip(n);
                continue;
            }
            if (!(a.element() == b.element()))
                break;
            ++run;
            a.skip(1);
            b.skip(1);
        }
        return run;
    }

    Tree m_tree;
};

} // namespace pixmoor
