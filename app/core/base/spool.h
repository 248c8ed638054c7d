#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Pictures that wait for a later step of a run (the frames of a Best Quality animation until its
// palette is known, the compacted frames of an animation until its file is written, the output
// pictures of `convert`'s one pass). They stay in memory while every spool together holds less
// than the budget below, and go to a temporary file beyond it, so that a run of any length
// holds about the same memory.
namespace fw {

// What every spool together may hold in memory. Large enough that a clip of a few seconds at any
// size never touches the disk, small enough that a long one stays well under a gigabyte.
inline constexpr std::uint64_t kHeldPictureBudget = std::uint64_t{384} << 20;

// Bytes the spools hold in memory now, and the budget they share (tests lower it; 0 sends
// every picture to the file).
std::uint64_t HeldPictureBytes();
void SetHeldPictureBudget(std::uint64_t bytes);
std::uint64_t HeldPictureBudget();

// A temporary file without a name in the temporary folder (TMPDIR, else /tmp): it disappears
// with the process whatever ends it, and no other program can open it. Every spool of the moment
// shares one, and the space of an item taken out is written over by the next one that fits: a
// Best Quality run's frames then take the room its prepared pictures left, so the file stays
// about the size of one set of pictures and what is written over is already in the page cache.
class SpillFile {
public:
    // The file the spools of the moment share, made (not yet opened) when none is in use.
    static std::shared_ptr<SpillFile> Shared();

    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Writes the bytes, in space given back when some fits, and tells where they start.
    Result<std::uint64_t> Write(const std::uint8_t* data, std::size_t size);
    // Reads bytes written before; safe from several threads at once.
    Status Read(std::uint64_t offset, std::uint8_t* data, std::size_t size) const;
    // The bytes at `offset` are no longer needed: the next Write may use their space.
    void Free(std::uint64_t offset, std::size_t size);
    // How far the file reaches.
    std::uint64_t Size() const;

private:
    Status open();
    mutable std::mutex m_lock;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::multimap<std::size_t, std::uint64_t> m_free; // space given back: size, offset
};

// How a spool stores one kind of item: its bytes, and an item made again around them.
template <typename Item>
struct SpoolTraits;

// Pictures; an indexed one comes back with a black palette, which its owner sets again.
template <>
struct SpoolTraits<Dib> {
    struct Shape {
        int width = 0, height = 0, bits = 24;
    };
    static Shape shapeOf(const Dib& picture) { return {picture.width(), picture.height(), picture.bitsPerPixel()}; }
    static std::size_t sizeOf(const Dib& picture) { return picture.sizeBytes(); }
    static const std::uint8_t* dataOf(const Dib& picture) { return picture.bits(); }
    static bool make(Dib& picture, const Shape& shape) { return picture.reshape(shape.width, shape.height, shape.bits); }
    static std::uint8_t* dataOf(Dib& picture) { return picture.bits(); }
};

template <>
struct SpoolTraits<std::vector<std::uint8_t>> {
    struct Shape {
        std::size_t size = 0;
    };
    static Shape shapeOf(const std::vector<std::uint8_t>& bytes) { return {bytes.size()}; }
    static std::size_t sizeOf(const std::vector<std::uint8_t>& bytes) { return bytes.size(); }
    static const std::uint8_t* dataOf(const std::vector<std::uint8_t>& bytes) { return bytes.data(); }
    static bool make(std::vector<std::uint8_t>& bytes, const Shape& shape)
    {
        bytes.resize(shape.size);
        return true;
    }
    static std::uint8_t* dataOf(std::vector<std::uint8_t>& bytes) { return bytes.data(); }
};

namespace spool_detail {
// Takes `bytes` of the shared budget when they fit; false leaves it as it was.
bool Reserve(std::uint64_t bytes);
void Release(std::uint64_t bytes);
Status NoMemory();
} // namespace spool_detail

// Items by number, each put once and taken (or dropped) once.
template <typename Item>
class Spool {
    using Traits = SpoolTraits<Item>;

public:
    Spool() = default;
    ~Spool() { Clear(); }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    std::size_t Count() const { return m_slots.size(); }
    bool Has(std::size_t index) const { return index < m_slots.size() && m_slots[index].state != State::Gone; }

    // Keeps the item as number `index` (Count() when it is left out); numbers skipped stay empty.
    // Held in memory, the item moves in and `item` is left empty; written to the file, it stays
    // in `item`, whose buffer serves the next one.
    Status Put(std::size_t index, Item& item)
    {
        if (m_slots.size() <= index)
            m_slots.resize(index + 1);
        Slot& slot = m_slots[index];
        forget(slot);
        const std::size_t size = Traits::sizeOf(item);
        slot.shape = Traits::shapeOf(item);
        if (spool_detail::Reserve(size)) {
            slot.item = std::exchange(item, Item{});
            slot.bytes = size;
            slot.state = State::Held;
            return {};
        }
        if (!m_file)
            m_file = SpillFile::Shared();
        Result<std::uint64_t> offset = m_file->Write(Traits::dataOf(item), size);
        if (!offset)
            return Status::failure(offset.error());
        slot.offset = *offset;
        slot.bytes = size;
        slot.state = State::Spilled;
        return {};
    }
    Status Put(std::size_t index, Item&& item) { return Put(index, item); }
    Status Put(Item& item) { return Put(m_slots.size(), item); }
    Status Put(Item&& item) { return Put(m_slots.size(), item); }

    // The item, read back when it went to the file; it leaves the spool. `item` lends its
    // buffer when it has one.
    Status Take(std::size_t index, Item& item)
    {
        if (!Has(index))
            return Status::failure("A picture that was set aside is missing.");
        Slot& slot = m_slots[index];
        if (slot.state == State::Held) {
            item = std::move(slot.item);
            forget(slot);
            return {};
        }
        const Status read = readBack(slot, item);
        forget(slot);
        return read;
    }

    // The item without taking it: `item` points at the one held, or at `buffer` read back from
    // the file (its buffer used when it has one).
    Status Look(std::size_t index, Item& buffer, const Item*& item) const
    {
        if (!Has(index))
            return Status::failure("A picture that was set aside is missing.");
        const Slot& slot = m_slots[index];
        if (slot.state == State::Held) {
            item = &slot.item;
            return {};
        }
        if (Status read = readBack(slot, buffer); !read)
            return read;
        item = &buffer;
        return {};
    }

    void Drop(std::size_t index)
    {
        if (index < m_slots.size())
            forget(m_slots[index]);
    }

    void Clear()
    {
        for (Slot& slot : m_slots)
            forget(slot);
        m_slots.clear();
        m_file.reset();
    }

private:
    enum class State { Gone, Held, Spilled };
    struct Slot {
        State state = State::Gone;
        Item item{};
        typename Traits::Shape shape{};
        std::uint64_t offset = 0;
        std::size_t bytes = 0; // held in memory or in the file
    };
    // A spilled item's bytes into `item`, its buffer used when it has one.
    Status readBack(const Slot& slot, Item& item) const
    {
        if (!Traits::make(item, slot.shape))
            return spool_detail::NoMemory();
        return m_file->Read(slot.offset, Traits::dataOf(item), Traits::sizeOf(item));
    }
    void forget(Slot& slot)
    {
        if (slot.state == State::Held)
            spool_detail::Release(slot.bytes);
        else if (slot.state == State::Spilled)
            m_file->Free(slot.offset, slot.bytes);
        slot.item = Item{};
        slot.bytes = 0;
        slot.state = State::Gone;
    }

    std::vector<Slot> m_slots;
    std::shared_ptr<SpillFile> m_file;
};

} // namespace fw
