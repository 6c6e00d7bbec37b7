#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace pixmoor {

// A list with value semantics whose storage is shared between copies: a tree
// whose leaves hold up to 2^LeafBits elements and whose branches hold up to
// 2^BranchBits children. Copying the list costs one reference count whatever
// its length;
// the first write to an element through a copy copies only the nodes on that
// element's path (one leaf and a few pointers a level), never the list. This is
// what keeps whole-document snapshots (undo steps, background previews) at the
// cost of what an edit changed: an asset's frames, a map layer's cells.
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
    struct Node {
        std::vector<T> elements; // leaves
        std::vector<std::shared_ptr<Node>> children; // branches
    };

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

    // Elements a leaf holds.
    static constexpr size_t leafSize = size_t(1) << LeafBits;

    SharedList() = default;
    SharedList(std::vector<T> elements) { build(std::move(elements)); }
    SharedList(std::initializer_list<T> elements) { build(std::vector<T>(elements)); }
    // `count` copies of `value`. Full leaves of equal elements are one shared
    // leaf, so a long list of one value holds one leaf until it is written.
    explicit SharedList(size_t count, const T& value = T()) { fill(count, value); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    const T& operator[](size_t index) const
    {
        const Node* node = m_root.get();
        for (unsigned level = m_levels; level > 0; --level)
            node = node->children[childAt(index, level)].get();
        return node->elements[index & (leafSize - 1)];
    }
    T& operator[](size_t index)
    {
        Node* node = &own(m_root);
        for (unsigned level = m_levels; level > 0; --level)
            node = &own(node->children[childAt(index, level)]);
        return node->elements[index & (leafSize - 1)];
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
        if (!m_root) {
            m_root = std::make_shared<Node>();
            m_root->elements.push_back(std::move(value));
            m_size = 1;
            m_levels = 0;
            return;
        }
        // A full tree grows a level: the old root becomes the new root's first child.
        if (m_size == capacity()) {
            auto root = std::make_shared<Node>();
            root->children.push_back(std::move(m_root));
            m_root = std::move(root);
            ++m_levels;
        }
        Node* node = &own(m_root);
        for (unsigned level = m_levels; level > 0; --level) {
            const size_t child = childAt(m_size, level);
            if (child == node->children.size())
                node->children.push_back(std::make_shared<Node>());
            node = &own(node->children[child]);
        }
        node->elements.push_back(std::move(value));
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
        std::shared_ptr<Node> full;
        for (size_t index = first; index < last;) {
            const size_t leafStart = index & ~(leafSize - 1);
            const size_t leafEnd = std::min(leafStart + leafSize, m_size);
            const size_t end = std::min(leafEnd, last);
            if (index == leafStart && end == leafStart + leafSize) {
                if (!full) {
                    full = std::make_shared<Node>();
                    full->elements.assign(leafSize, value);
                }
                leafSlot(leafStart) = full;
            } else {
                Node& leaf = own(leafSlot(leafStart));
                std::fill(leaf.elements.begin() + std::ptrdiff_t(index - leafStart),
                    leaf.elements.begin() + std::ptrdiff_t(end - leafStart), value);
            }
            index = end;
        }
    }

    // The elements as a plain vector.
    std::vector<T> vector() const
    {
        std::vector<T> elements;
        elements.reserve(m_size);
        forEachLeaf([&](const std::vector<T>& leaf) { elements.insert(elements.end(), leaf.begin(), leaf.end()); });
        return elements;
    }

    // True when both lists share one storage (so they are equal without a look at the elements).
    bool sharesStorageWith(const SharedList& other) const { return m_root == other.m_root; }
    // True when the elements from `index` to the end of its leaf (at most
    // leafSize, from a multiple of it) are one storage in both lists, and so
    // equal. Lists of different lengths share nothing.
    bool sharesLeafWith(const SharedList& other, size_t index) const
    {
        if (m_size != other.m_size || index >= m_size)
            return false;
        const Node* a = m_root.get();
        const Node* b = other.m_root.get();
        for (unsigned level = m_levels; level > 0 && a != b; --level) {
            a = a->children[childAt(index, level)].get();
            b = b->children[childAt(index, level)].get();
        }
        return a == b;
    }

    friend bool operator==(const SharedList& a, const SharedList& b)
    {
        return a.m_size == b.m_size && equalNodes(a.m_root.get(), b.m_root.get());
    }
    friend bool operator==(const SharedList& a, const std::vector<T>& b)
    {
        if (a.m_size != b.size())
            return false;
        size_t at = 0;
        bool equal = true;
        a.forEachLeaf([&](const std::vector<T>& leaf) {
            for (size_t i = 0; equal && i < leaf.size(); ++i)
                equal = leaf[i] == b[at + i];
            at += leaf.size();
        });
        return equal;
    }

    // Calls visit(const std::vector<T>&) with each leaf's elements in order:
    // a whole-list read without a walk from the root per element.
    template <class Visit> void forEachLeaf(Visit visit) const
    {
        if (m_root)
            visitLeaves(*m_root, m_levels, visit);
    }

private:
    static size_t childAt(size_t index, unsigned level)
    {
        return (index >> (LeafBits + BranchBits * (level - 1))) & ((size_t(1) << BranchBits) - 1);
    }
    size_t capacity() const { return size_t(1) << (LeafBits + BranchBits * m_levels); }

    // The pointer to the leaf holding the element, in branches made this
    // list's own on the way (the leaf itself is left as it is).
    std::shared_ptr<Node>& leafSlot(size_t index)
    {
        std::shared_ptr<Node>* slot = &m_root;
        for (unsigned level = m_levels; level > 0; --level)
            slot = &own(*slot).children[childAt(index, level)];
        return *slot;
    }

    // The node, made this list's own first when another list shares it.
    static Node& own(std::shared_ptr<Node>& node)
    {
        if (node.use_count() > 1)
            node = std::make_shared<Node>(*node);
        return *node;
    }

    static bool equalNodes(const Node* a, const Node* b)
    {
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        if (a->children.empty() && b->children.empty())
            return a->elements == b->elements;
        if (a->children.size() != b->children.size())
            return false;
        for (size_t i = 0; i < a->children.size(); ++i)
            if (!equalNodes(a->children[i].get(), b->children[i].get()))
                return false;
        return true;
    }

    template <class Visit> static void visitLeaves(const Node& node, unsigned level, Visit& visit)
    {
        if (level == 0) {
            visit(node.elements);
            return;
        }
        for (const auto& child : node.children)
            visitLeaves(*child, level - 1, visit);
    }

    // Stacks the leaves into full branches until one root is left.
    void stack(std::vector<std::shared_ptr<Node>> level, size_t size)
    {
        m_size = size;
        m_levels = 0;
        m_root.reset();
        if (level.empty())
            return;
        constexpr size_t width = size_t(1) << BranchBits;
        while (level.size() > 1) {
            std::vector<std::shared_ptr<Node>> parents;
            for (size_t first = 0; first < level.size(); first += width) {
                auto branch = std::make_shared<Node>();
                const size_t last = std::min(level.size(), first + width);
                branch->children.assign(std::make_move_iterator(level.begin() + std::ptrdiff_t(first)),
                    std::make_move_iterator(level.begin() + std::ptrdiff_t(last)));
                parents.push_back(std::move(branch));
            }
            level = std::move(parents);
            ++m_levels;
        }
        m_root = std::move(level.front());
    }

    void build(std::vector<T> elements)
    {
        std::vector<std::shared_ptr<Node>> leaves;
        for (size_t first = 0; first < elements.size(); first += leafSize) {
            auto leaf = std::make_shared<Node>();
            const size_t last = std::min(elements.size(), first + leafSize);
            leaf->elements.assign(std::make_move_iterator(elements.begin() + std::ptrdiff_t(first)),
                std::make_move_iterator(elements.begin() + std::ptrdiff_t(last)));
            leaves.push_back(std::move(leaf));
        }
        stack(std::move(leaves), elements.size());
    }

    void fill(size_t count, const T& value)
    {
        std::vector<std::shared_ptr<Node>> leaves;
        std::shared_ptr<Node> full;
        for (size_t first = 0; first < count; first += leafSize) {
            const size_t length = std::min(count - first, leafSize);
            if (length == leafSize && full) {
                leaves.push_back(full);
                continue;
            }
            auto leaf = std::make_shared<Node>();
            leaf->elements.assign(length, value);
            if (length == leafSize)
                full = leaf;
            leaves.push_back(std::move(leaf));
        }
        stack(std::move(leaves), count);
    }

    std::shared_ptr<Node> m_root;
    size_t m_size = 0;
    unsigned m_levels = 0; // branch levels above the leaves
};

} // namespace pixmoor
