/*
 * Manages one contiguous block of points that grows by realloc and shifts its contents on
 * insertion and front removal. Insert does not grow the block, so room for one more point must be
 * reserved before it.
 */
#include "platform/chart/pointstore.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace chart {

static_assert(std::is_trivially_copyable_v<SChartXYPoint>, "points move with realloc and memmove");

CPointStore::~CPointStore()
{
    std::free(m_data);
}

void CPointStore::Reserve(size_t n)
{
    if (n <= m_capacity)
        return;
    // Beyond this the byte count below would wrap around.
    if (n > size_t(-1) / sizeof(SChartXYPoint))
        throw std::bad_alloc();
    // A failed realloc leaves the old block valid, so m_data is replaced only after the check.
    void* grown = std::realloc(m_data, n * sizeof(SChartXYPoint));
    if (!grown)
        throw std::bad_alloc();
    m_data = static_cast<SChartXYPoint*>(grown);
    m_capacity = n;
}

void CPointStore::Insert(size_t index, const SChartXYPoint& p)
{
    std::memmove(m_data + index + 1, m_data + index, (m_size - index) * sizeof(SChartXYPoint));
    m_data[index] = p;
    ++m_size;
}

void CPointStore::EraseFront(size_t n)
{
    if (n >= m_size) {
        m_size = 0;
        return;
    }
    std::memmove(m_data, m_data + n, (m_size - n) * sizeof(SChartXYPoint));
    m_size -= n;
}

void CPointStore::Release()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

}  // namespace chart
