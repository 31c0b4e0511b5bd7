/*
 * Reduces each benchmark's rounds to medians and keeps them in one process-wide table, which
 * PrintGrowth reads once the reports are in, so it must run after the benchmarks.
 */
#include "floorrounds.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

struct Point {
    double median;
    double floor;
};

std::map<std::string, std::map<int, Point>> &Noted()
{
    // The inner map orders sizes ascending, whatever order the reports came in; PrintGrowth's
    // comparisons rely on that.
    static std::map<std::string, std::map<int, Point>> noted;
    return noted;
}

} // namespace

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Partial ordering is enough for one element. An even count gives the upper middle value: 1,
    // 2, 3, 4 gives 3.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void ReportBesideFloor(benchmark::State &state, const FloorRounds &rounds, const std::string &measure, int size)
{
    const double median = Median(rounds.measured);
    const double floor = Median(rounds.floor);
    state.counters["median"] = median;
    state.counters["floor"] = floor;
    state.counters["x_floor"] = floor > 0 ? median / floor : 0;
    // A repeated report for the same measure and size replaces the earlier one.
    Noted()[measure][size] = {median, floor};
}

void PrintGrowth()
{
    std::printf("\nGrowth (each size 10x the one before; median, floor, and the growth of each)\n");
    for (const auto &[measure, sizes] : Noted()) {
        std::printf("%s\n", measure.c_str());
        const Point *before = nullptr;
        for (const auto &[size, point] : sizes) {
            std::printf("  %9d: %10.4f  floor %10.4f  (x%.1f)", size, point.median, point.floor,
                        point.floor > 0 ? point.median / point.floor : 0.0);
            if (before)
                std::printf("  grew x%.2f, floor x%.2f", point.median / before->median, point.floor / before->floor);
            std::printf("\n");
            before = &point;
        }
    }
}
