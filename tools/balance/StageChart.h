#pragma once

#include <string>
#include <vector>

#include "Timeline.h"

namespace balance {

// One line of a chart: a run's timeline, or none when the run failed.
struct ChartSeries {
    std::string label;
    const Timeline* timeline = nullptr;
};

// A PNG of about 900x420: enemies, enemy bullets and damage taken over game time, one panel each, a line per
// series and a dashed mark where its boss fight begins. False with the reason when it cannot be written.
bool writeStageChart(const std::string& path, const std::string& title, const std::vector<ChartSeries>& series,
                     std::string& error);

}  // namespace balance
