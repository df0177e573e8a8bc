// A fixed-capacity ring buffer guarded by its own lock, for the bytes a
// serial port's reader thread hands to the user-interface thread.
//
// The storage is allocated once by Resize and never grows: a push on a full
// queue stores nothing. Every operation takes the queue's lock for its whole
// duration, so one thread may push while another pops. The results are
// small codes: 0 done, 1 the queue has no storage, 2 full (push) or empty
// (pop).
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace platform {

template <class T>
class Queue {
public:
    static constexpr int kDone = 0;
    static constexpr int kNoStorage = 1;
    static constexpr int kFullOrEmpty = 2;

    Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    virtual ~Queue() = default;

    // Drops the contents and makes room for `capacity` elements; 0 leaves
    // the queue without storage. Returns the new capacity.
    std::size_t Resize(std::size_t capacity)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<T>().swap(m_elements);
        m_elements.resize(capacity);
        m_count = m_write = m_read = 0;
        return m_elements.size();
    }

    int Push(const T& element)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_elements.empty()) return kNoStorage;
        if (m_count == m_elements.size()) return kFullOrEmpty;
        m_elements[m_write] = element;
        m_write = Next(m_write);
        ++m_count;
        return kDone;
    }

    // Pushes as many of the elements as there is room for, in order; the
    // number stored.
    std::size_t PushSome(const T* elements, std::size_t n)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::size_t stored = 0;
        while (stored < n && m_count < m_elements.size()) {
            m_elements[m_write] = elements[stored++];
            m_write = Next(m_write);
            ++m_count;
        }
        return stored;
    }

    int Pop(T& element)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_elements.empty()) return kNoStorage;
        if (m_count == 0) return kFullOrEmpty;
        element = m_elements[m_read];
        m_read = Next(m_read);
        --m_count;
        return kDone;
    }

    // Takes every element held, oldest first.
    std::vector<T> PopAll()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<T> out;
        out.reserve(m_count);
        for (; m_count > 0; --m_count) {
            out.push_back(m_elements[m_read]);
            m_read = Next(m_read);
        }
        return out;
    }

    // The oldest element without taking it: 0, or 1 when empty or without storage.
    int Front(T& element) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_elements.empty() || m_count == 0) return kNoStorage;
        element = m_elements[m_read];
        return kDone;
    }

    // The element `position` places from the front: 0, or 1 when the
    // position is not below the count (or the queue has no storage).
    int PeekAt(T& element, std::size_t position) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_elements.empty() || position >= m_count) return kNoStorage;
        std::size_t at = m_read + position;
        if (at >= m_elements.size()) at -= m_elements.size();
        element = m_elements[at];
        return kDone;
    }

    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }

    std::size_t Capacity() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_elements.size();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_count = m_write = m_read = 0;
    }

private:
    std::size_t Next(std::size_t index) const
    {
        return index + 1 == m_elements.size() ? 0 : index + 1;
    }

    mutable std::mutex m_lock;
    std::vector<T> m_elements;
    std::size_t m_count = 0;
    std::size_t m_write = 0;
    std::size_t m_read = 0;
};

}  // namespace platform
