#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// A measure beside its floor: both taken in the same run, in alternating rounds, so that a
// change in the machine's load falls on both alike.
struct FloorRounds {
    std::vector<double> measured;
    std::vector<double> floor;
};

double Median(std::vector<double> values);

// Sets the counters median, floor and x_floor (the one over the other) of the state, and notes
// the median under the measure and size for PrintGrowth.
void ReportBesideFloor(benchmark::State &state, const FloorRounds &rounds, const std::string &measure, int size);

// For each measure, its median and floor at each size and how much each grew from the size
// before, so that a reader tells linear from worse (or flat).
void PrintGrowth();
