#pragma once

#include "document/SharedList.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace pixmoor {

// A list of optional numbers held as the numbers themselves (8 bytes an
// element of int64_t) and a bit an element for whether it holds one: leaves
// of 64 elements, each its numbers and a word of those bits, shared between
// copies as a SharedList's leaves are, so that an edit costs the leaf it
// changes. An element that holds none takes no number of its own, so any
// number fits beside it: this is the wide form of a values layer's list,
// where a value may be any 64-bit integer and a cell may be unpainted.
//
// It reads and writes as CompactList asks of the list of a form: elements
// by value, written through operator[]'s reference or assign(), and a Grower
// that makes it from elements as they arrive.
template <class V> class MaskedList {
    static_assert(std::is_integral_v<V>);

public:
    using value_type = std::optional<V>;
    using size_type = size_t;
    static constexpr size_t leafSize = 64;

    // A leaf's elements: bit i of `present` says whether element i holds
    // values[i]. An element that holds none, and one past the list's end,
    // is 0 there, so that leaves of equal elements are equal bytes (and
    // found equal as such when a grower looks for a leaf it has made).
    struct Block {
        uint64_t present = 0;
        std::array<V, leafSize> values {};

        value_type at(size_t i) const { return (present >> i) & 1 ? value_type(values[i]) : std::nullopt; }
        void set(size_t i, const value_type& value)
        {
            const uint64_t bit = uint64_t(1) << i;
            present = value ? present | bit : present & ~bit;
            values[i] = value.value_or(V());
        }
        // A leaf whose elements from `first` to before `last` are `value`:
        // their bits at once, their numbers in one pass.
        void set(size_t first, size_t last, const value_type& value)
        {
            if (first >= last)
                return;
            const uint64_t bits = (~uint64_t(0) >> (leafSize - (last - first))) << first;
            present = value ? present | bits : present & ~bits;
            std::fill(
                values.begin() + std::ptrdiff_t(first), values.begin() + std::ptrdiff_t(last), value.value_or(V()));
        }

        friend bool operator==(const Block&, const Block&) = default;
    };
    static_assert(std::has_unique_object_representations_v<Block>, "a leaf is compared and hashed as its bytes");
    using Blocks = SharedList<Block, 0, 5>;

    // Bytes a leaf holds, its header and its branch's pointer to it included.
    static constexpr uint64_t leafBytes = 16 + sizeof(Block) + sizeof(void*);

    // Writes one element through the list.
    class Reference {
    public:
        operator value_type() const { return std::as_const(*m_list)[m_index]; }
        Reference& operator=(const value_type& value)
        {
            m_list->set(m_index, value);
            return *this;
        }

    private:
        friend class MaskedList;
        Reference(MaskedList* list, size_t index)
            : m_list(list)
            , m_index(index)
        {
        }
        MaskedList* m_list;
        size_t m_index;
    };

    MaskedList() = default;
    // `count` copies of `value`, whole leaves of them one shared leaf.
    explicit MaskedList(size_t count, const value_type& value = value_type())
    {
        Grower grower;
        grower.fill(value, count);
        *this = grower.finish();
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    value_type operator[](size_t index) const { return m_blocks[index / leafSize].at(index % leafSize); }
    Reference operator[](size_t index) { return { this, index }; }
    void set(size_t index, const value_type& value) { m_blocks[index / leafSize].set(index % leafSize, value); }

    // Writes `value` to the elements from `first` to before `last` (clipped
    // to the list): the whole leaves among them become one leaf they share.
    void assign(size_t first, size_t last, const value_type& value)
    {
        last = std::min(last, m_size);
        if (first >= last)
            return;
        const size_t wholeFirst = (first + leafSize - 1) / leafSize;
        const size_t wholeLast = last / leafSize;
        if (wholeFirst >= wholeLast) {
            // Within one leaf, or across the edge of two.
            for (size_t at = first; at < last;) {
                const size_t end = std::min(last, (at / leafSize + 1) * leafSize);
                m_blocks[at / leafSize].set(at % leafSize, (end - 1) % leafSize + 1, value);
                at = end;
            }
            return;
        }
        if (first % leafSize)
            m_blocks[first / leafSize].set(first % leafSize, leafSize, value);
        Block whole;
        whole.set(0, leafSize, value);
        m_blocks.assign(wholeFirst, wholeLast, whole);
        if (last % leafSize)
            m_blocks[wholeLast].set(0, last % leafSize, value);
    }

    void push_back(const value_type& value)
    {
        if (m_size % leafSize == 0) {
            Block block;
            block.set(0, value);
            m_blocks.push_back(block);
        } else {
            m_blocks.back().set(m_size % leafSize, value);
        }
        ++m_size;
    }

    void resize(size_t count, const value_type& value = value_type())
    {
        if (count < m_size) {
            m_blocks.resize((count + leafSize - 1) / leafSize);
            if (count % leafSize)
                m_blocks.back().set(count % leafSize, leafSize, std::nullopt);
            m_size = count;
            return;
        }
        while (m_size < count && m_size % leafSize)
            push_back(value);
        if (count - m_size >= leafSize) {
            Block whole;
            whole.set(0, leafSize, value);
            for (; count - m_size >= leafSize; m_size += leafSize)
                m_blocks.push_back(whole);
        }
        while (m_size < count)
            push_back(value);
    }

    // Calls visit(std::span<const value_type>) with each leaf's elements in order.
    template <class Visit> void forEachLeaf(Visit visit) const
    {
        std::array<value_type, leafSize> decoded;
        size_t left = m_size;
        m_blocks.forEachLeaf([&](std::span<const Block> blocks) {
            for (const Block& block : blocks) {
                const size_t count = std::min(left, leafSize);
                for (size_t i = 0; i < count; ++i)
                    decoded[i] = block.at(i);
                visit(std::span<const value_type>(decoded.data(), count));
                left -= count;
            }
        });
    }

    bool sharesStorageWith(const MaskedList& other) const
    {
        return m_size == other.m_size && m_blocks.sharesStorageWith(other.m_blocks);
    }
    // True when the elements from `index` to the end of its leaf are one
    // storage in both lists, and so equal.
    bool sharesLeafWith(const MaskedList& other, size_t index) const
    {
        return m_size == other.m_size && m_blocks.sharesLeafWith(other.m_blocks, index / leafSize);
    }

    friend bool operator==(const MaskedList& a, const MaskedList& b)
    {
        return a.m_size == b.m_size && a.m_blocks == b.m_blocks;
    }

    // Makes a list from elements as they arrive, a leaf at a time: a leaf
    // equal to one the grower has made before is that leaf, shared, as
    // SharedList::Grower finds it.
    class Grower {
    public:
        size_t size() const { return m_size; }
        // The leaves made so far, and the slots that hold leaves.
        size_t leavesMade() const { return m_blocks.leavesMade(); }
        size_t slotCapacity() const { return m_blocks.slotCapacity(); }

        void push_back(const value_type& value)
        {
            m_pending.set(m_count, value);
            ++m_size;
            if (++m_count == leafSize)
                flush();
        }

        // `count` copies of `value` pushed, whole leaves of them at the cost
        // of a leaf, and the part of a leaf before and after them at once.
        void fill(const value_type& value, size_t count)
        {
            if (m_count > 0) {
                const size_t taken = std::min(count, leafSize - m_count);
                pend(value, taken);
                count -= taken;
            }
            if (count >= leafSize) {
                Block whole;
                whole.set(0, leafSize, value);
                m_blocks.fill(whole, count / leafSize);
                m_size += count / leafSize * leafSize;
                count %= leafSize;
            }
            if (count > 0)
                pend(value, count);
        }

        // The list of every element pushed; the grower is empty afterwards.
        MaskedList finish()
        {
            if (m_count > 0)
                flush();
            MaskedList list;
            list.m_blocks = m_blocks.finish();
            list.m_size = std::exchange(m_size, 0);
            return list;
        }

    private:
        // `count` copies of `value`, no more than the pending leaf has room
        // for, added to it.
        void pend(const value_type& value, size_t count)
        {
            m_pending.set(m_count, m_count + count, value);
            m_count += count;
            m_size += count;
            if (m_count == leafSize)
                flush();
        }

        // The pending leaf goes to the list, and a fresh one (0s) takes its
        // place first, so that a grower that ran out of memory stays whole.
        void flush()
        {
            m_count = 0;
            const Block block = std::exchange(m_pending, Block());
            m_blocks.push_back(block);
        }

        typename Blocks::Grower m_blocks;
        Block m_pending;
        size_t m_count = 0;
        size_t m_size = 0;
    };

private:
    Blocks m_blocks;
    size_t m_size = 0;
};

} // namespace pixmoor
