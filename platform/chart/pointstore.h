#pragma once
// The point array of a series: contiguous, grown by realloc so that a store of millions of points
// grows without copying them (the system moves the pages of a large block), and with room for
// the inserts of out-of-order times and the drops from the front of the monitor's cache limit.
#include <cstddef>
#include <span>

namespace chart {

struct SChartXYPoint {
    double x = 0;
    double y = 0;
};

class CPointStore {
public:
    CPointStore() = default;
    ~CPointStore();
    CPointStore(const CPointStore&) = delete;
    CPointStore& operator=(const CPointStore&) = delete;

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    SChartXYPoint& operator[](size_t i) { return m_data[i]; }
    const SChartXYPoint& operator[](size_t i) const { return m_data[i]; }
    const SChartXYPoint& back() const { return m_data[m_size - 1]; }
    SChartXYPoint* begin() { return m_data; }
    SChartXYPoint* end() { return m_data + m_size; }
    std::span<const SChartXYPoint> Points() const { return {m_data, m_size}; }

    // Room for at least n points; throws std::bad_alloc when there is no memory for them.
    void Reserve(size_t n);
    // Both need room for one more point (Reserve first).
    void PushBack(const SChartXYPoint& p) { m_data[m_size++] = p; }
    void Insert(size_t index, const SChartXYPoint& p);
    void EraseFront(size_t n);
    // Empties the store and gives its memory back.
    void Release();

private:
    SChartXYPoint* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace chart
