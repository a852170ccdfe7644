#pragma once
// Range-for over one of the Archive's record lists, head first. The iterator reads the next
// record before the loop's body runs, so the body may remove the record it was given (and no
// other) without ending the walk.
#include <cstddef>
#include <iterator>

namespace varnex {

template <typename Record>
class RecordRange {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Record*;
        using difference_type = std::ptrdiff_t;
        using pointer = Record**;
        using reference = Record*;

        Iterator() = default;
        explicit Iterator(Record* record)
            : record_(record), next_(record ? record->next : nullptr) {}
        /// The record itself.
        Record* operator*() const { return record_; }
        /// Steps to the record that followed this one when it was reached.
        Iterator& operator++() {
            record_ = next_;
            next_ = record_ ? record_->next : nullptr;
            return *this;
        }
        /// Post-increment.
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        /// Equal when both stand at the same record.
        bool operator==(const Iterator& other) const { return record_ == other.record_; }

      private:
        Record* record_ = nullptr;
        Record* next_ = nullptr;
    };

    /// The list that starts at `head`.
    explicit RecordRange(Record* head) : head_(head) {}
    /// The head record.
    [[nodiscard]] Iterator begin() const { return Iterator(head_); }
    /// Past the last record.
    [[nodiscard]] Iterator end() const { return Iterator(); }
    /// True for an empty list.
    [[nodiscard]] bool empty() const { return head_ == nullptr; }

  private:
    Record* head_;
};

}  // namespace varnex
