#pragma once
// Which elements of some ladder rows lie on a way of power from the left rail to an output, as
// the compiler judges a rung: an element that leads nowhere or that nothing feeds is not
// connected. A paste asks it twice, once as the rows would stand with every copied element and
// once as they stand with those the program took, so that what only led to a refused element,
// or was fed only through one, goes with it.
#include "extlib/gorlen/lddata.h"
#include <cstdint>
#include <unordered_map>
#include <vector>

class CLDPowerFlow {
public:
    // The rows first..last of the ladder, with the extra elements standing at their cells as well
    // (their vertical lines included).
    CLDPowerFlow(const CLDData& data, std::uint32_t first, std::uint32_t last, const std::vector<LDElemPtr>& extra = {});

    // The element (of the ladder or an extra one) lies on a way from the rail to an output: an
    // output that the rail feeds, a contact, line or other element between a fed point and a
    // point that leads to an output.
    bool Carries(const CLDElement& e) const;

private:
    int Point(std::uint32_t row, std::uint32_t col);
    int PointIfKnown(std::uint32_t row, std::uint32_t col) const;
    int Find(int p) const;
    void Unite(int a, int b);
    void Add(const CLDElement& e);
    void Flow();

    struct Edge {
        int from, to;
    };
    std::unordered_map<std::uint64_t, int> m_points;
    mutable std::vector<int> m_parent;  // union-find over the points; 0 is the left rail
    std::vector<Edge> m_edges;
    std::vector<int> m_sinks;
    std::vector<char> m_fed, m_leads;  // by the point's root
};
