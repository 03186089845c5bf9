#pragma once

#include <cstdint>
#include <cstdlib>

namespace pcp {

// A growable array of pointers to T whose slot array grows and shrinks in
// steps of 10 slots, so it never holds more than 9 free slots. The array
// exists exactly while the list holds an element.
//
// An owning list (ownsElements non-zero) takes over elements allocated singly
// with `new` and deletes them when they are removed and when the list is
// destroyed; a non-owning list only ever releases its slot array.
//
// Insertion and removal move the later slots, so both cost time in
// proportion to the elements after the index: a stack belongs at the end.
//
// Out-of-range indices and failed reallocations touch nothing outside the
// slot array:
// - GetAt(index >= count) returns nullptr;
// - RemoveAt(index >= count) and InsertAt(index > count) do nothing (InsertAt
//   returns false and the element stays with the caller);
// - when the array cannot grow, Add returns -1 and InsertAt false, the list
//   is unchanged and the element stays with the caller;
// - when the array cannot shrink, it keeps its larger size.
template <typename T>
class PtrList {
public:
    static constexpr std::uint32_t kStep = 10;

    explicit PtrList(std::int32_t ownsElements) : ownsElements(ownsElements) {}

    ~PtrList() {
        if (items == nullptr) {
            return;
        }
        if (ownsElements != 0) {
            for (std::uint32_t i = 0; i < count; ++i) {
                delete items[i];
            }
        }
        std::free(items);
        items = nullptr;
    }

    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    // Appends and returns the new element's index, or -1 when there is no
    // room.
    std::int32_t Add(T* element) {
        if (count >= static_cast<std::uint32_t>(INT32_MAX) || !MakeRoom(count)) {
            return -1;
        }
        items[count - 1] = element;
        return static_cast<std::int32_t>(count - 1);
    }

    // Inserts before the element at index (index == count appends).
    bool InsertAt(std::uint32_t index, T* element) {
        if (index > count || !MakeRoom(index)) {
            return false;
        }
        items[index] = element;
        return true;
    }

    void RemoveAt(std::uint32_t index) {
        if (index >= count) {
            return;
        }
        FreeElement(index);
        for (std::uint32_t j = index + 1; j < count; ++j) {
            items[j - 1] = items[j];
        }
        --count;
        if (capacity - kStep >= count) {
            Shrink(kStep);
        }
    }

    T* GetAt(std::uint32_t index) const { return index < count ? items[index] : nullptr; }
    std::uint32_t GetCount() const { return count; }
    std::uint32_t GetCapacity() const { return capacity; }
    bool OwnsElements() const { return ownsElements != 0; }

private:
    // Opens slot index, moving the later slots up by one.
    bool MakeRoom(std::uint32_t index) {
        if (capacity <= count && !Grow(kStep)) {
            return false;
        }
        for (std::uint32_t j = count; j > index; --j) {
            items[j] = items[j - 1];
        }
        ++count;
        return true;
    }

    bool Grow(std::uint32_t n) {
        if (capacity > UINT32_MAX - n) {
            return false;
        }
        return Resize(capacity + n);
    }

    bool Shrink(std::uint32_t n) { return Resize(capacity - n); }

    bool Resize(std::uint32_t slots) {
        if (slots == 0) {
            std::free(items);
            items = nullptr;
            capacity = 0;
            return true;
        }
        // realloc from null allocates; on failure the old array stays valid.
        void* resized = std::realloc(items, static_cast<std::size_t>(slots) * sizeof(T*));
        if (resized == nullptr) {
            return false;
        }
        items = static_cast<T**>(resized);
        capacity = slots;
        return true;
    }

    void FreeElement(std::uint32_t index) {
        if (ownsElements != 0) {
            delete items[index];
        }
        items[index] = nullptr;
    }

    T** items = nullptr;
    std::int32_t ownsElements;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
};

}  // namespace pcp
