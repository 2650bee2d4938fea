#pragma once
// How far this process's resident memory rose while some work ran, for tests that an answer
// is never held whole: the probe resets the kernel's peak (Linux, /proc/self/clear_refs) and
// reads it again afterwards.
#include <fstream>
#include <string>

class PeakMemoryProbe {
 public:
  PeakMemoryProbe() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    available_ = clear.good();
    startKb_ = Kilobytes("VmRSS:");
  }

  // False where the peak cannot be reset; the growth then tells nothing.
  bool Available() const { return available_ && startKb_ > 0; }
  // The peak since the probe was made, less the resident memory then, in MiB.
  double GrowthMiB() const { return static_cast<double>(Kilobytes("VmHWM:") - startKb_) / 1024; }

 private:
  static long Kilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return 0;
  }

  bool available_ = false;
  long startKb_ = 0;
};
