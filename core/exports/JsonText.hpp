#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stop_token>

// What the map exports share while they write their long lists (a value a
// cell of a 1024 × 1024 map) straight into their text: how far they have come.
namespace pixmoor::jsontext {

// The elements written of all the lists of a text: tells `report` how far
// the text has come (0 to 1) and hears `stop`, every few thousand elements.
class Pace {
public:
    Pace(size_t total, std::function<void(double)> report, std::stop_token stop)
        : m_total(total)
        , m_report(std::move(report))
        , m_stop(std::move(stop))
    {
    }
    // Counts one element; false once a stop was asked for.
    bool step()
    {
        if (++m_done % batch != 0)
            return true;
        if (m_report && m_total > 0)
            m_report(std::min(1.0, double(m_done) / double(m_total)));
        return !m_stop.stop_requested();
    }
    bool stopped() const { return m_stop.stop_requested(); }

private:
    static constexpr size_t batch = 4096;
    size_t m_total = 0;
    size_t m_done = 0;
    std::function<void(double)> m_report;
    std::stop_token m_stop;
};

} // namespace pixmoor::jsontext
