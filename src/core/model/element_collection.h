// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An ordered, owning list of elements with the growth parameters the model file
// stores. Inserting into a full collection (count >= maxCount) silently does
// nothing: that is how the element limits are kept.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kymata {

template <typename T> class ElementCollection {
public:
    static constexpr std::uint16_t kStreamType = 300;
    static constexpr int kMaxLimit = 16380;

    ElementCollection(int limit, int delta, int maxCount)
        : limit_(limit), delta_(delta), maxCount_(maxCount) {
        items_.reserve(static_cast<std::size_t>(std::clamp(limit, 0, kMaxLimit)));
    }

    int count() const { return static_cast<int>(items_.size()); }
    int limit() const { return limit_; }
    int delta() const { return delta_; }
    int maxCount() const { return maxCount_; }
    bool empty() const { return items_.empty(); }
    bool full() const { return count() >= maxCount_; }

    // Appends; false (and nothing changes) when the collection is full.
    bool insert(const T& item) { return insertAt(count(), item); }
    // Inserts before position index (0..count); false when full.
    bool insertAt(int index, const T& item) {
        if (full()) return false;
        grow();
        items_.insert(items_.begin() + std::clamp(index, 0, count()), item);
        return true;
    }
    void removeAt(int index) { items_.erase(items_.begin() + index); }
    // Deletes every element; the capacity parameters stay.
    void freeAll() { items_.clear(); }

    T& operator[](int index) { return items_[static_cast<std::size_t>(index)]; }
    const T& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
    T& at(int index) { return items_.at(static_cast<std::size_t>(index)); }
    const T& at(int index) const { return items_.at(static_cast<std::size_t>(index)); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<T>& items() const { return items_; }

    // Used by the file reader to restore the stored parameters.
    void setParameters(int limit, int delta, int maxCount) {
        limit_ = limit;
        delta_ = delta;
        maxCount_ = maxCount;
    }

    friend bool operator==(const ElementCollection&, const ElementCollection&) = default;

private:
    // The capacity grows by delta when exhausted and never shrinks; it is what
    // the file records as limit.
    void grow() {
        if (count() < limit_) return;
        int step = delta_ > 0 ? delta_ : 1;
        limit_ = std::min(limit_ + step, kMaxLimit);
    }

    std::vector<T> items_;
    int limit_;
    int delta_;
    int maxCount_;
};

} // namespace kymata
