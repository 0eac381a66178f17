#include "editors/ld/ldpowerflow.h"
#include "extlib/gorlen/ldelement.h"
#include <algorithm>

// Points are the left edges of cells: (row, col) joins the element ending there and the one
// starting there. Column 0 is the rail; a vertical line at (row, col) joins (row, col) and
// (row + 1, col). Power runs through an element from its left point to its right one (a
// horizontal line too: it never carries power leftwards in a rung the compiler takes).

CLDPowerFlow::CLDPowerFlow(const CLDData& data, std::uint32_t first, std::uint32_t last, const std::vector<LDElemPtr>& extra)
{
    m_parent.push_back(0);  // the rail
    const auto& map = data.m_mapElems;
    for (auto it = map.lower_bound(CLDElement::MakeKey(first, 0)); it != map.end() && it->second->m_nRow <= last; ++it)
        Add(*it->second);
    for (const LDElemPtr& e : extra)
        if (e)
            Add(*e);
    Flow();
}

int CLDPowerFlow::Point(std::uint32_t row, std::uint32_t col)
{
    if (col == 0)
        return 0;
    const std::uint64_t key = (std::uint64_t(row) << 32) | col;
    const auto [it, fresh] = m_points.try_emplace(key, int(m_parent.size()));
    if (fresh)
        m_parent.push_back(it->second);
    return it->second;
}

int CLDPowerFlow::PointIfKnown(std::uint32_t row, std::uint32_t col) const
{
    if (col == 0)
        return 0;
    const auto it = m_points.find((std::uint64_t(row) << 32) | col);
    return it == m_points.end() ? -1 : it->second;
}

int CLDPowerFlow::Find(int p) const
{
    while (m_parent[size_t(p)] != p) {
        m_parent[size_t(p)] = m_parent[size_t(m_parent[size_t(p)])];
        p = m_parent[size_t(p)];
    }
    return p;
}

void CLDPowerFlow::Unite(int a, int b)
{
    a = Find(a);
    b = Find(b);
    if (a != b)
        m_parent[size_t(std::max(a, b))] = std::min(a, b);  // the rail stays its own root
}

void CLDPowerFlow::Add(const CLDElement& e)
{
    if (e.IsBlockComment())
        return;
    if ((e.IsVLineElem() || e.m_bVLine) && e.m_nCol > 0)
        Unite(Point(e.m_nRow, e.m_nCol), Point(e.m_nRow + 1, e.m_nCol));
    if (e.IsVLineElem())
        return;
    if (e.IsOutput()) {
        // A function block takes power at each row it spans.
        const std::uint32_t height = std::max<std::uint32_t>(1, e.m_nHeight);
        for (std::uint32_t k = 0; k < height; ++k)
            m_sinks.push_back(Point(e.m_nRow + k, e.m_nCol));
        return;
    }
    m_edges.push_back({Point(e.m_nRow, e.m_nCol), Point(e.m_nRow, e.EndCol())});
}

void CLDPowerFlow::Flow()
{
    const size_t n = m_parent.size();
    std::vector<std::vector<int>> out(n), in(n);
    for (const Edge& e : m_edges) {
        out[size_t(Find(e.from))].push_back(Find(e.to));
        in[size_t(Find(e.to))].push_back(Find(e.from));
    }
    auto spread = [](std::vector<char>& reached, const std::vector<std::vector<int>>& next, std::vector<int> todo) {
        for (int p : todo)
            reached[size_t(p)] = 1;
        while (!todo.empty()) {
            const int p = todo.back();
            todo.pop_back();
            for (int q : next[size_t(p)])
                if (!reached[size_t(q)]) {
                    reached[size_t(q)] = 1;
                    todo.push_back(q);
                }
        }
    };
    m_fed.assign(n, 0);
    m_leads.assign(n, 0);
    spread(m_fed, out, {0});
    std::vector<int> sinks;
    for (int s : m_sinks)
        sinks.push_back(Find(s));
    spread(m_leads, in, sinks);
}

bool CLDPowerFlow::Carries(const CLDElement& e) const
{
    if (e.IsBlockComment() || e.IsVLineElem())
        return false;
    const int left = PointIfKnown(e.m_nRow, e.m_nCol);
    if (left < 0 || !m_fed[size_t(Find(left))])
        return false;
    if (e.IsOutput())
        return true;
    const int right = PointIfKnown(e.m_nRow, e.EndCol());
    return right >= 0 && m_leads[size_t(Find(right))];
}
