#pragma once

#include "document/SharedList.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pixmoor {

// A list of small values (a map layer's cells or values) held in 2 bytes an
// element while every element fits them, and in the codec's wider form once
// one does not. Both forms are SharedLists (leaves of 64 elements shared
// between copies), so an undo snapshot costs the leaves an edit changed; the
// one edit that first needs the wide form costs the list once.
//
// It reads like a std::vector<T> of values: elements are read by value, and
// written through operator[]'s reference (`cells[i] = entry`) or assign().
// The codec says how an element packs:
//   using Wide = ...;                              the wide form's element
//   static std::optional<uint16_t> narrow(const T&);
//   static T fromNarrow(uint16_t);
//   static Wide wide(const T&);
//   static T fromWide(const Wide&);
template <class T, class Codec> class CompactList {
public:
    using Wide = typename Codec::Wide;
    using NarrowList = SharedList<uint16_t, 6, 5>;
    using WideList = SharedList<Wide, 6, 5>;
    static constexpr size_t leafSize = NarrowList::leafSize;

    // Bytes a leaf of each form holds, its header and its branch's pointer
    // to it included: what a list costs held, leaf by leaf.
    static constexpr uint64_t narrowLeafBytes = 16 + leafSize * sizeof(uint16_t) + sizeof(void*);
    static constexpr uint64_t wideLeafBytes = 16 + leafSize * sizeof(Wide) + sizeof(void*);

    // Writes one element through the list.
    class Reference {
    public:
        operator T() const { return std::as_const(*m_list)[m_index]; }
        Reference& operator=(const T& value)
        {
            m_list->set(m_index, value);
            return *this;
        }
        Reference& operator=(const Reference& other) { return *this = T(other); }
        void reset() { *this = T(); }
        friend bool operator==(const Reference& a, const T& b) { return T(a) == b; }

    private:
        friend class CompactList;
        Reference(CompactList* list, size_t index)
            : m_list(list)
            , m_index(index)
        {
        }
        CompactList* m_list;
        size_t m_index;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = T;
        using pointer = void;

        const_iterator() = default;
        const_iterator(const CompactList* list, size_t index)
            : m_list(list)
            , m_index(index)
        {
        }
        T operator*() const { return (*m_list)[m_index]; }
        T operator[](difference_type n) const { return (*m_list)[size_t(difference_type(m_index) + n)]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++m_index;
            return old;
        }
        const_iterator& operator--()
        {
            --m_index;
            return *this;
        }
        const_iterator operator--(int)
        {
            auto old = *this;
            --m_index;
            return old;
        }
        const_iterator& operator+=(difference_type n)
        {
            m_index = size_t(difference_type(m_index) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.m_index) - difference_type(b.m_index);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_index <=> b.m_index; }

    private:
        const CompactList* m_list = nullptr;
        size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = T;
    using size_type = size_t;

    CompactList() = default;
    explicit CompactList(size_t count, const T& value = T())
    {
        if (const auto code = Codec::narrow(value))
            m_narrow = NarrowList(count, *code);
        else
            m_wide.emplace(count, Codec::wide(value));
    }
    CompactList(const std::vector<T>& elements)
    {
        Grower grower;
        for (const T& element : elements)
            grower.push_back(element);
        *this = grower.finish();
    }
    CompactList(std::initializer_list<T> elements)
        : CompactList(std::vector<T>(elements))
    {
    }

    size_t size() const { return m_wide ? m_wide->size() : m_narrow.size(); }
    bool empty() const { return size() == 0; }
    // Whether the list holds 2 bytes an element.
    bool isNarrow() const { return !m_wide; }
    // What the list's leaves hold, in bytes, as a list of its form and length
    // holds it (leaves shared within the list or with copies counted each time).
    uint64_t heldBytes() const
    {
        const uint64_t leaves = (uint64_t(size()) + leafSize - 1) / leafSize;
        return leaves * (m_wide ? wideLeafBytes : narrowLeafBytes);
    }

    T operator[](size_t index) const
    {
        return m_wide ? Codec::fromWide((*std::as_const(m_wide))[index])
                      : Codec::fromNarrow(std::as_const(m_narrow)[index]);
    }
    Reference operator[](size_t index) { return { this, index }; }
    T at(size_t index) const
    {
        if (index >= size())
            throw std::out_of_range("CompactList::at");
        return (*this)[index];
    }
    Reference at(size_t index)
    {
        if (index >= size())
            throw std::out_of_range("CompactList::at");
        return { this, index };
    }
    T front() const { return (*this)[0]; }
    T back() const { return (*this)[size() - 1]; }
    Reference front() { return { this, 0 }; }
    Reference back() { return { this, size() - 1 }; }

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

    void set(size_t index, const T& value)
    {
        if (!m_wide) {
            if (const auto code = Codec::narrow(value)) {
                m_narrow[index] = *code;
                return;
            }
            widen();
        }
        (*m_wide)[index] = Codec::wide(value);
    }

    // Writes `value` to the elements from `first` to before `last` (clipped
    // to the list), whole leaves of them as one shared leaf.
    void assign(size_t first, size_t last, const T& value)
    {
        if (!m_wide) {
            if (const auto code = Codec::narrow(value)) {
                m_narrow.assign(first, last, *code);
                return;
            }
            widen();
        }
        m_wide->assign(first, last, Codec::wide(value));
    }

    void push_back(const T& value)
    {
        if (!m_wide) {
            if (const auto code = Codec::narrow(value)) {
                m_narrow.push_back(*code);
                return;
            }
            widen();
        }
        m_wide->push_back(Codec::wide(value));
    }

    void resize(size_t count, const T& value = T())
    {
        if (!m_wide) {
            if (const auto code = Codec::narrow(value)) {
                m_narrow.resize(count, *code);
                return;
            }
            widen();
        }
        m_wide->resize(count, Codec::wide(value));
    }
    void reserve(size_t) { }

    std::vector<T> vector() const
    {
        std::vector<T> elements;
        elements.reserve(size());
        forEachLeaf([&](std::span<const T> leaf) { elements.insert(elements.end(), leaf.begin(), leaf.end()); });
        return elements;
    }

    // Calls visit(std::span<const T>) with each leaf's elements in order.
    template <class Visit> void forEachLeaf(Visit visit) const
    {
        std::array<T, leafSize> decoded;
        if (m_wide)
            m_wide->forEachLeaf([&](std::span<const Wide> leaf) {
                for (size_t i = 0; i < leaf.size(); ++i)
                    decoded[i] = Codec::fromWide(leaf[i]);
                visit(std::span<const T>(decoded.data(), leaf.size()));
            });
        else
            m_narrow.forEachLeaf([&](std::span<const uint16_t> leaf) {
                for (size_t i = 0; i < leaf.size(); ++i)
                    decoded[i] = Codec::fromNarrow(leaf[i]);
                visit(std::span<const T>(decoded.data(), leaf.size()));
            });
    }

    bool sharesStorageWith(const CompactList& other) const
    {
        if (m_wide.has_value() != other.m_wide.has_value())
            return false;
        return m_wide ? m_wide->sharesStorageWith(*other.m_wide) : m_narrow.sharesStorageWith(other.m_narrow);
    }
    bool sharesLeafWith(const CompactList& other, size_t index) const
    {
        if (m_wide.has_value() != other.m_wide.has_value())
            return false;
        return m_wide ? m_wide->sharesLeafWith(*other.m_wide, index) : m_narrow.sharesLeafWith(other.m_narrow, index);
    }

    friend bool operator==(const CompactList& a, const CompactList& b)
    {
        if (a.m_wide.has_value() == b.m_wide.has_value())
            return a.m_wide ? *a.m_wide == *b.m_wide : a.m_narrow == b.m_narrow;
        return sameItems(a, b);
    }
    friend bool operator==(const CompactList& a, const std::vector<T>& b) { return sameItems(a, b); }

    // Makes a list from elements as they arrive (a reader's), narrow until an
    // element does not fit, without holding them twice.
    class Grower {
    public:
        size_t size() const { return m_wide ? m_wideGrower.size() : m_narrowGrower.size(); }
        bool isNarrow() const { return !m_wide; }
        // What the list grown so far holds, in bytes: each leaf made at its
        // size (a leaf equal to the one before it is that leaf again, not
        // made) and the slots that hold the leaves.
        uint64_t heldBytes() const
        {
            return m_narrowGrower.leavesMade() * narrowLeafBytes + m_wideGrower.leavesMade() * wideLeafBytes
                + slotBytes();
        }
        // Of that, the slots, which finish() frees once it has made the
        // list's branches (a pointer a leaf and a little more: branchBytes).
        uint64_t slotBytes() const
        {
            return uint64_t(m_narrowGrower.slotCapacity() + m_wideGrower.slotCapacity()) * sizeof(void*);
        }
        uint64_t branchBytes() const { return (uint64_t(size()) + leafSize - 1) / leafSize * (sizeof(void*) + 1); }

        void push_back(const T& value)
        {
            if (!m_wide) {
                if (const auto code = Codec::narrow(value)) {
                    m_narrowGrower.push_back(*code);
                    return;
                }
                // The elements so far move to the wide form, leaf by leaf.
                m_wide = true;
                const NarrowList narrow = m_narrowGrower.finish();
                narrow.forEachLeaf([&](std::span<const uint16_t> leaf) {
                    for (const uint16_t code : leaf)
                        m_wideGrower.push_back(Codec::wide(Codec::fromNarrow(code)));
                });
            }
            m_wideGrower.push_back(Codec::wide(value));
        }

        // `count` copies of `value` pushed, as push_back would, at the cost
        // of a leaf rather than an element where they fill leaves.
        void fill(const T& value, size_t count)
        {
            if (count == 0)
                return;
            if (!m_wide) {
                if (const auto code = Codec::narrow(value)) {
                    m_narrowGrower.fill(*code, count);
                    return;
                }
                push_back(value);
                --count;
            }
            m_wideGrower.fill(Codec::wide(value), count);
        }

        CompactList finish()
        {
            CompactList list;
            if (m_wide)
                list.m_wide.emplace(m_wideGrower.finish());
            else
                list.m_narrow = m_narrowGrower.finish();
            m_wide = false;
            return list;
        }

    private:
        bool m_wide = false;
        typename NarrowList::Grower m_narrowGrower;
        typename WideList::Grower m_wideGrower;
    };

private:
    // Item by item, whatever each side holds them in.
    template <class Other> static bool sameItems(const CompactList& a, const Other& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }

    // The elements move to the wide form, which every element fits.
    void widen()
    {
        typename WideList::Grower grower;
        m_narrow.forEachLeaf([&](std::span<const uint16_t> leaf) {
            for (const uint16_t code : leaf)
                grower.push_back(Codec::wide(Codec::fromNarrow(code)));
        });
        m_wide.emplace(grower.finish());
        m_narrow = NarrowList();
    }

    NarrowList m_narrow;
    std::optional<WideList> m_wide;
};

} // namespace pixmoor
