// The plan positions of a triangle model's corners.
//
// The corners of a model meet about six at a point, so each position is held
// once in a table of places and every corner names its place. Corner k's X
// and Y still read as two arrays of their own (CornerCoordinates), each with
// its own length, growing as a setter reaches beyond it; a place is never
// changed in place (other corners may name it), a corner that takes another
// position names another place. Places no corner names any more are dropped
// from time to time, so that editing a model does not make the table grow
// without end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "surface/LargeArray.h"

namespace surface {

class CornerPlaces {
public:
    struct Place {
        double x;
        double y;
    };
    static constexpr int kX = 0;
    static constexpr int kY = 1;

    double At(int k, int axis, std::size_t s) const
    {
        const Place& p = m_table[m_ids[k][s]];
        return axis == kX ? p.x : p.y;
    }
    // The length of corner k's array of X (axis kX) or Y (kY).
    std::size_t Length(int k, int axis) const { return m_length[k][axis]; }

    // Corner k's places, by slot, and the table they name: for passes over
    // every slot (the places beyond Length of an axis are not that axis's).
    const LargeVector<std::uint32_t>& Ids(int k) const { return m_ids[k]; }
    const LargeVector<Place>& Table() const { return m_table; }

    // One coordinate of corner k at slot s; an array too short grows to
    // s + 1, its new entries 0.0.
    void Set(int k, int axis, std::size_t s, double v)
    {
        Grow(k, axis, s + 1);
        Place p = m_table[m_ids[k][s]];
        (axis == kX ? p.x : p.y) = v;
        Name(k, s, p);
    }
    // Both coordinates of corner k at slot s, growing both arrays as Set.
    void SetPlace(int k, std::size_t s, double x, double y)
    {
        if (EndsAt(k, s)) {
            GrowRoom(m_ids[k], s + 1);
            Append(k, AddPlace(x, y));
            return;
        }
        Grow(k, kX, s + 1);
        Grow(k, kY, s + 1);
        Name(k, s, Place{x, y});
    }
    // Both coordinates of corner k at slot s from a place of the table.
    void SetPlaceId(int k, std::size_t s, std::uint32_t id)
    {
        Grow(k, kX, s + 1);
        Grow(k, kY, s + 1);
        m_ids[k][s] = id;
    }

    // Adds a place to the table; answers its number.
    std::uint32_t AddPlace(double x, double y)
    {
        if (m_table.size() >= kMaxPlaces) throw std::length_error("too many corner places");
        m_table.push_back(Place{x, y});
        return static_cast<std::uint32_t>(m_table.size() - 1);
    }
    // Adds the places (x[i], y[i]) of the two arrays; answers the number of
    // the first.
    template <class Vector>
    std::uint32_t AddPlaces(const Vector& x, const Vector& y)
    {
        const std::size_t n = std::min(x.size(), y.size());
        if (m_table.size() + n > kMaxPlaces) throw std::length_error("too many corner places");
        const auto first = static_cast<std::uint32_t>(m_table.size());
        ReserveExactly(m_table, m_table.size() + n);
        AdviseLargeArray(m_table);
        for (std::size_t i = 0; i < n; ++i) m_table.push_back(Place{x[i], y[i]});
        m_tidied = std::max(m_tidied, m_table.size());
        return first;
    }
    // Whether both of corner k's arrays end at slot s, so that Append adds
    // slot s.
    bool EndsAt(int k, std::size_t s) const
    {
        return m_ids[k].size() == s && m_length[k][kX] == s && m_length[k][kY] == s;
    }
    // Appends to corner k (EndsAt its length) the corners naming these places.
    void Append(int k, const std::uint32_t* ids, std::size_t n)
    {
        m_ids[k].insert(m_ids[k].end(), ids, ids + n);
        m_length[k][kX] = m_length[k][kY] = m_ids[k].size();
    }
    void Append(int k, std::uint32_t id)
    {
        m_ids[k].push_back(id);
        m_length[k][kX] = m_length[k][kY] = m_ids[k].size();
    }
    // Room for corners up to `slots` without moving them.
    void Reserve(std::size_t slots)
    {
        for (auto& ids : m_ids) {
            ids.reserve(slots);
            AdviseLargeArray(ids);
        }
    }
    // Room for this many more places.
    void ReservePlaces(std::size_t more) { ReserveExactly(m_table, m_table.size() + more); }

    // Everything goes, with its memory.
    void Release()
    {
        for (auto& ids : m_ids) LargeVector<std::uint32_t>().swap(ids);
        LargeVector<Place>().swap(m_table);
        for (auto& length : m_length) length[kX] = length[kY] = 0;
        m_tidied = 0;
        m_zero = kUnnamed;
    }

    // Takes out the slots marked in remove (slots beyond it stay), keeping
    // the order of the rest, from every array.
    void RemoveSlots(const std::vector<char>& remove)
    {
        for (int k = 0; k < 3; ++k) {
            auto kept = [&remove](std::size_t end) {
                std::size_t n = 0;
                for (std::size_t s = 0; s < end; ++s)
                    if (s >= remove.size() || !remove[s]) ++n;
                return n;
            };
            m_length[k][kX] = kept(m_length[k][kX]);
            m_length[k][kY] = kept(m_length[k][kY]);
            auto& ids = m_ids[k];
            std::size_t out = 0;
            for (std::size_t s = 0; s < ids.size(); ++s) {
                if (s < remove.size() && remove[s]) continue;
                ids[out++] = ids[s];
            }
            ids.resize(out);
        }
        Tidy();
    }

    void swap(CornerPlaces& other) noexcept
    {
        for (int k = 0; k < 3; ++k) {
            m_ids[k].swap(other.m_ids[k]);
            std::swap(m_length[k], other.m_length[k]);
        }
        m_table.swap(other.m_table);
        std::swap(m_tidied, other.m_tidied);
        std::swap(m_zero, other.m_zero);
    }

    // Drops the places no corner names once the table has grown to twice
    // what it held when last tidied.
    void Tidy()
    {
        if (m_table.size() <= 2 * m_tidied + kTidyMargin) return;
        std::vector<std::uint32_t> renumber(m_table.size(), kUnnamed);
        LargeVector<Place> kept;
        for (const auto& ids : m_ids)
            for (std::uint32_t id : ids)
                if (renumber[id] == kUnnamed) {
                    renumber[id] = static_cast<std::uint32_t>(kept.size());
                    kept.push_back(m_table[id]);
                }
        for (auto& ids : m_ids)
            for (std::uint32_t& id : ids) id = renumber[id];
        m_table.swap(kept);
        m_tidied = m_table.size();
        m_zero = kUnnamed;
    }

    // The places held now are all named (as after a read of every corner).
    void Settle() { m_tidied = m_table.size(); }

    std::size_t Bytes() const
    {
        std::size_t bytes = m_table.capacity() * sizeof(Place);
        for (const auto& ids : m_ids) bytes += ids.capacity() * sizeof(std::uint32_t);
        return bytes;
    }

private:
    static constexpr std::uint32_t kUnnamed = 0xffffffffu;
    static constexpr std::size_t kMaxPlaces = 0xfffffff0u;
    static constexpr std::size_t kTidyMargin = 65536;

    template <class V>
    static void ReserveExactly(V& v, std::size_t size)
    {
        if (size > v.capacity()) v.reserve(std::max(size, v.capacity() + v.capacity() / 2));
    }

    // Makes corner k's array of the axis at least `length` long, its new
    // entries 0.0.
    void Grow(int k, int axis, std::size_t length)
    {
        std::size_t& have = m_length[k][axis];
        if (length <= have) return;
        auto& ids = m_ids[k];
        // Slots the other axis holds already keep their other coordinate.
        for (std::size_t s = have; s < std::min(length, ids.size()); ++s) {
            Place p = m_table[ids[s]];
            (axis == kX ? p.x : p.y) = 0.0;
            Name(k, s, p);
        }
        if (ids.size() < length) {
            GrowRoom(ids, length);
            if (m_zero == kUnnamed) m_zero = AddPlace(0.0, 0.0);
            ids.resize(length, m_zero);
        }
        have = length;
    }

    // Room for `length` ids: whole steps, and at least half as much again,
    // so that growing slot by slot stays linear.
    static void GrowRoom(LargeVector<std::uint32_t>& ids, std::size_t length)
    {
        if (length <= ids.capacity()) return;
        constexpr std::size_t kStep = 10000;
        const std::size_t want = std::max(length, ids.capacity() + ids.capacity() / 2);
        ids.reserve((want + kStep - 1) / kStep * kStep);
    }

    // Corner k of slot s takes the position p: the place it names when that
    // holds p already (bit for bit), else a new one.
    void Name(int k, std::size_t s, const Place& p)
    {
        std::uint32_t& id = m_ids[k][s];
        if (std::memcmp(&m_table[id], &p, sizeof p) == 0) return;
        id = AddPlace(p.x, p.y);
        Tidy();
    }

    LargeVector<std::uint32_t> m_ids[3];
    std::size_t m_length[3][2] = {};
    LargeVector<Place> m_table;
    std::size_t m_tidied = 0;         // places held after the last tidying
    std::uint32_t m_zero = kUnnamed;  // a place at (0, 0) for arrays grown past their end
};

// Corner k's X or Y of every slot, read as an array.
class CornerCoordinates {
public:
    CornerCoordinates(const CornerPlaces& places, int k, int axis)
        : m_places(&places), m_k(k), m_axis(axis)
    {
    }
    double operator[](std::size_t s) const { return m_places->At(m_k, m_axis, s); }
    std::size_t size() const { return m_places->Length(m_k, m_axis); }
    bool empty() const { return size() == 0; }

private:
    const CornerPlaces* m_places;
    int m_k;
    int m_axis;
};

}  // namespace surface
