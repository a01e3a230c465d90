// The console reporter of the benchmark programs that compare against a yardstick: it keeps the fastest
// time per iteration of every benchmark, so the ratios printed after the runs use the least disturbed run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BenchRatioReporter : public benchmark::ConsoleReporter {
 public:
  // cpuTime: compare CPU time (for work that other programs on a shared machine slow down) instead of
  // wall time.
  explicit BenchRatioReporter(bool cpuTime = false) : m_cpuTime(cpuTime) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const double t = m_cpuTime ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      auto [it, inserted] = times.emplace(r.run_name.function_name, t);
      if (!inserted) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;

 private:
  bool m_cpuTime;
};
