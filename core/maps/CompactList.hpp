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
#include <type_traits>
#include <utility>
#include <vector>

namespace pixmoor {

namespace compactList {

// The codec's middle form, where it has one (see CompactList).
// A stand-in element for a codec without one, which no list holds.
struct NoMiddle {
    friend bool operator==(NoMiddle, NoMiddle) = default;
};

template <class Codec> struct MiddleOf {
    using type = NoMiddle;
    static constexpr bool exists = false;
};
template <class Codec>
requires requires
{
    typename Codec::Middle;
}
struct MiddleOf<Codec> {
    using type = typename Codec::Middle;
    static constexpr bool exists = true;
};

// The list of the codec's wide form: its own (WideList), where it has one,
// else a SharedList of its wide elements.
template <class Codec> struct WideListOf {
    using type = SharedList<typename Codec::Wide, 6, 5>;
};
template <class Codec>
requires requires
{
    typename Codec::WideList;
}
struct WideListOf<Codec> {
    using type = typename Codec::WideList;
};

// Bytes a leaf of the list holds, its header and its branch's pointer to it
// included: the list's own figure (leafBytes), where it has one, else a
// SharedList leaf's of its elements.
template <class List> constexpr uint64_t leafBytesOf()
{
    if constexpr (requires { List::leafBytes; })
        return List::leafBytes;
    else
        return 16 + List::leafSize * sizeof(typename List::value_type) + sizeof(void*);
}

} // namespace compactList

// A list of small values (a map layer's cells or values) held in 2 bytes an
// element while every element fits them, in the codec's middle form (where it
// has one) while every element fits that, and in its wide form once one does
// not. A list is in the narrowest form all its elements have needed: an
// element that needs a wider form moves the whole list to it, and it stays
// there. Every form holds leaves of 64 elements shared between copies (a
// SharedList, or the codec's own list for its wide form), so an undo snapshot
// costs the leaves an edit changed; the one edit that first needs a wider
// form costs the list once.
//
// It reads like a std::vector<T> of values: elements are read by value, and
// written through operator[]'s reference (`cells[i] = entry`) or assign().
// The codec says how an element packs; each form takes every element that a
// narrower one takes:
//   using Wide = ...;                              the wide form's element
//   static std::optional<uint16_t> narrow(const T&);
//   static T fromNarrow(uint16_t);
//   static Wide wide(const T&);
//   static T fromWide(const Wide&);
// where the wide form has a list of its own (leaves of 64 elements, with
// what CompactList uses of a SharedList and its Grower, and `leafBytes`),
//   using WideList = ...;                          its value_type is Wide
// (a Wide that is T itself is the element as it is, which wide() and
// fromWide() keep),
// and, where there is a middle form,
//   using Middle = ...;                            the middle form's element
//   static std::optional<Middle> middle(const T&);
//   static T fromMiddle(const Middle&);
template <class T, class Codec> class CompactList {
public:
    using Wide = typename Codec::Wide;
    using Middle = typename compactList::MiddleOf<Codec>::type;
    static constexpr bool hasMiddle = compactList::MiddleOf<Codec>::exists;
    using NarrowList = SharedList<uint16_t, 6, 5>;
    using MiddleList = SharedList<Middle, 6, 5>;
    using WideList = typename compactList::WideListOf<Codec>::type;
    static constexpr size_t leafSize = NarrowList::leafSize;
    static_assert(WideList::leafSize == leafSize && std::is_same_v<typename WideList::value_type, Wide>);

    // The forms, narrowest first.
    enum class Form : uint8_t { narrow, middle, wide };

    // Bytes a leaf of each form holds, its header and its branch's pointer
    // to it included: what a list costs held, leaf by leaf.
    static constexpr uint64_t narrowLeafBytes = compactList::leafBytesOf<NarrowList>();
    static constexpr uint64_t middleLeafBytes = compactList::leafBytesOf<MiddleList>();
    static constexpr uint64_t wideLeafBytes = compactList::leafBytesOf<WideList>();
    static constexpr uint64_t leafBytes(Form form)
    {
        return form == Form::narrow ? narrowLeafBytes : form == Form::middle ? middleLeafBytes : wideLeafBytes;
    }

    // The narrowest form that holds the element.
    static Form formOf(const T& value)
    {
        if (Codec::narrow(value))
            return Form::narrow;
        if constexpr (hasMiddle)
            if (Codec::middle(value))
                return Form::middle;
        return Form::wide;
    }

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
        m_form = formOf(value);
        withList(
            [&](auto& list, auto encode) { list = std::remove_reference_t<decltype(list)>(count, encode(value)); });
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

    // Only the list of the form holds elements; the others are empty.
    size_t size() const { return m_narrow.size() + m_middle.size() + m_wide.size(); }
    bool empty() const { return size() == 0; }
    Form form() const { return m_form; }
    // Whether the list holds 2 bytes an element.
    bool isNarrow() const { return m_form == Form::narrow; }
    // What the list's leaves hold, in bytes, as a list of its form and length
    // holds it (leaves shared within the list or with copies counted each time).
    uint64_t heldBytes() const
    {
        const uint64_t leaves = (uint64_t(size()) + leafSize - 1) / leafSize;
        return leaves * leafBytes(m_form);
    }

    T operator[](size_t index) const
    {
        if (m_form == Form::narrow) [[likely]]
            return Codec::fromNarrow(m_narrow[index]);
        return widerElement(index);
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
        if (m_form == Form::narrow) [[likely]]
            if (const auto code = Codec::narrow(value)) {
                m_narrow[index] = *code;
                return;
            }
        if (m_form != Form::wide)
            reach(formOf(value));
        withList([&](auto& list, auto encode) { list[index] = encode(value); });
    }

    // Writes `value` to the elements from `first` to before `last` (clipped
    // to the list), whole leaves of them as one shared leaf.
    void assign(size_t first, size_t last, const T& value)
    {
        if (m_form == Form::narrow) [[likely]]
            if (const auto code = Codec::narrow(value)) {
                m_narrow.assign(first, last, *code);
                return;
            }
        if (m_form != Form::wide)
            reach(formOf(value));
        withList([&](auto& list, auto encode) { list.assign(first, last, encode(value)); });
    }

    void push_back(const T& value)
    {
        if (m_form == Form::narrow) [[likely]]
            if (const auto code = Codec::narrow(value)) {
                m_narrow.push_back(*code);
                return;
            }
        if (m_form != Form::wide)
            reach(formOf(value));
        withList([&](auto& list, auto encode) { list.push_back(encode(value)); });
    }

    void resize(size_t count, const T& value = T())
    {
        if (m_form != Form::wide)
            reach(formOf(value));
        withList([&](auto& list, auto encode) { list.resize(count, encode(value)); });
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
        readList([&](const auto& list, auto decode) {
            list.forEachLeaf([&](auto leaf) {
                using List = std::remove_cvref_t<decltype(list)>;
                if constexpr (std::is_same_v<List, WideList> && std::is_same_v<Wide, T>) {
                    // The wide form's own list hands over elements as they are.
                    visit(leaf);
                } else {
                    for (size_t i = 0; i < leaf.size(); ++i)
                        decoded[i] = decode(leaf[i]);
                    visit(std::span<const T>(decoded.data(), leaf.size()));
                }
            });
        });
    }

    bool sharesStorageWith(const CompactList& other) const
    {
        if (m_form != other.m_form)
            return false;
        return readList([&](const auto& list, auto) {
            return list.sharesStorageWith(other.template listOfType<std::remove_cvref_t<decltype(list)>>());
        });
    }
    bool sharesLeafWith(const CompactList& other, size_t index) const
    {
        if (m_form != other.m_form)
            return false;
        return readList([&](const auto& list, auto) {
            return list.sharesLeafWith(other.template listOfType<std::remove_cvref_t<decltype(list)>>(), index);
        });
    }

    friend bool operator==(const CompactList& a, const CompactList& b)
    {
        if (a.m_form == b.m_form)
            return a.readList([&](const auto& list, auto) {
                return list == b.template listOfType<std::remove_cvref_t<decltype(list)>>();
            });
        return sameItems(a, b);
    }
    friend bool operator==(const CompactList& a, const std::vector<T>& b) { return sameItems(a, b); }

    // Makes a list from elements as they arrive (a reader's), in the
    // narrowest form they need so far, without holding them twice.
    class Grower {
    public:
        size_t size() const { return m_narrowGrower.size() + m_middleGrower.size() + m_wideGrower.size(); }
        Form form() const { return m_form; }
        bool isNarrow() const { return m_form == Form::narrow; }
        // What the list grown so far holds, in bytes: each leaf made at its
        // size (a leaf equal to the one before it is that leaf again, not
        // made) and the slots that hold the leaves.
        uint64_t heldBytes() const
        {
            return m_narrowGrower.leavesMade() * narrowLeafBytes + m_middleGrower.leavesMade() * middleLeafBytes
                + m_wideGrower.leavesMade() * wideLeafBytes + slotBytes();
        }
        // Of that, the slots, which finish() frees once it has made the
        // list's branches (a pointer a leaf and a little more: branchBytes).
        uint64_t slotBytes() const
        {
            return uint64_t(m_narrowGrower.slotCapacity() + m_middleGrower.slotCapacity() + m_wideGrower.slotCapacity())
                * sizeof(void*);
        }
        uint64_t branchBytes() const { return (uint64_t(size()) + leafSize - 1) / leafSize * (sizeof(void*) + 1); }

        void push_back(const T& value)
        {
            if (m_form == Form::narrow) [[likely]]
                if (const auto code = Codec::narrow(value)) {
                    m_narrowGrower.push_back(*code);
                    return;
                }
            if (m_form != Form::wide)
                reach(formOf(value));
            withGrower([&](auto& grower, auto encode) { grower.push_back(encode(value)); });
        }

        // `count` copies of `value` pushed, as push_back would, at the cost
        // of a leaf rather than an element where they fill leaves.
        void fill(const T& value, size_t count)
        {
            if (count == 0)
                return;
            if (m_form != Form::wide)
                reach(formOf(value));
            withGrower([&](auto& grower, auto encode) { grower.fill(encode(value), count); });
        }

        CompactList finish()
        {
            CompactList list;
            list.m_form = m_form;
            if (m_form == Form::narrow)
                list.m_narrow = m_narrowGrower.finish();
            else if (m_form == Form::middle)
                list.m_middle = m_middleGrower.finish();
            else
                list.m_wide = m_wideGrower.finish();
            m_form = Form::narrow;
            return list;
        }

    private:
        template <class F> void withGrower(F&& f)
        {
            if (m_form == Form::narrow)
                return f(m_narrowGrower, [](const T& value) { return *Codec::narrow(value); });
            if constexpr (hasMiddle)
                if (m_form == Form::middle)
                    return f(m_middleGrower, [](const T& value) { return *Codec::middle(value); });
            return f(m_wideGrower, [](const T& value) { return Codec::wide(value); });
        }

        // The elements so far move to the form, leaf by leaf.
        void reach(Form form)
        {
            if (form <= m_form)
                return;
            const CompactList sofar = finish();
            m_form = form;
            sofar.forEachLeaf([&](std::span<const T> leaf) {
                withGrower([&](auto& grower, auto encode) {
                    for (const T& element : leaf)
                        grower.push_back(encode(element));
                });
            });
        }

        Form m_form = Form::narrow;
        typename NarrowList::Grower m_narrowGrower;
        typename MiddleList::Grower m_middleGrower;
        typename WideList::Grower m_wideGrower;
    };

private:
    // Calls f(list, decode) with the list of the list's form and what makes
    // an element of its elements.
    template <class F> decltype(auto) readList(F&& f) const
    {
        if (m_form == Form::narrow)
            return f(m_narrow, [](uint16_t code) { return Codec::fromNarrow(code); });
        if constexpr (hasMiddle)
            if (m_form == Form::middle)
                return f(m_middle, [](const Middle& code) { return Codec::fromMiddle(code); });
        return f(m_wide, [](const Wide& code) { return Codec::fromWide(code); });
    }
    // Calls f(list, encode) with the list of the list's form and what makes
    // its element of an element (which the form must take).
    template <class F> void withList(F&& f)
    {
        if (m_form == Form::narrow)
            return f(m_narrow, [](const T& value) { return *Codec::narrow(value); });
        if constexpr (hasMiddle)
            if (m_form == Form::middle)
                return f(m_middle, [](const T& value) { return *Codec::middle(value); });
        return f(m_wide, [](const T& value) { return Codec::wide(value); });
    }
    // An element of a list in a form wider than the narrow one.
    [[gnu::noinline]] T widerElement(size_t index) const
    {
        return readList([index](const auto& list, auto decode) { return decode(list[index]); });
    }
    // This list's list of the type (another list's, of the same form).
    template <class List> const List& listOfType() const
    {
        if constexpr (std::is_same_v<List, NarrowList>)
            return m_narrow;
        else if constexpr (std::is_same_v<List, MiddleList>)
            return m_middle;
        else
            return m_wide;
    }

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

    // The elements move to the form (when it is wider than the list's),
    // leaf by leaf; the list is as it was if that runs out of memory.
    void reach(Form form)
    {
        if (form <= m_form)
            return;
        CompactList moved;
        moved.m_form = form;
        moved.withList([&](auto& list, auto encode) {
            typename std::remove_reference_t<decltype(list)>::Grower grower;
            forEachLeaf([&](std::span<const T> leaf) {
                for (const T& element : leaf)
                    grower.push_back(encode(element));
            });
            list = grower.finish();
        });
        *this = std::move(moved);
    }

    Form m_form = Form::narrow;
    // The list of the form; the others are empty.
    NarrowList m_narrow;
    MiddleList m_middle;
    WideList m_wide;
};

} // namespace pixmoor
