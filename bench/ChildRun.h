#pragma once
// Runs a piece of work in a child process of its own and reports its wall time and the
// memory it made the process take: the growth of the peak resident size over the resident
// size when the work began (Linux: /proc/self/status, the peak reset through clear_refs
// after the preparation). A child keeps one measurement from another's heap and lets a
// runaway case be stopped by a time and address-space limit instead of taking the machine.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "BenchTiming.h"

namespace bench {

struct ChildResult {
  bool finished = false;  // the work returned; otherwise failure says why not
  std::string failure;
  double seconds = 0;
  double grownMb = 0;   // peak resident size minus the resident size at the start
  double peakMb = 0;    // peak resident size of the whole child
  std::string outcome;  // what the work answered
};

namespace detail {

inline long StatusKilobytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::stol(line.substr(n));
  return -1;
}

inline void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

inline bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace detail

// prepare runs first and is not measured; work's answer comes back as outcome. The child
// is stopped after timeLimitSeconds and cannot map more than addressCapBytes.
inline ChildResult RunInChild(const std::function<void()>& prepare,
                              const std::function<std::string()>& work, unsigned timeLimitSeconds,
                              unsigned long long addressCapBytes) {
  ChildResult r;
  int fds[2];
  if (::pipe(fds) != 0) {
    r.failure = "no pipe";
    return r;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    r.failure = "no fork";
    return r;
  }
  if (child == 0) {
    ::close(fds[0]);
    rlimit cap{addressCapBytes, addressCapBytes};
    ::setrlimit(RLIMIT_AS, &cap);
    ::alarm(timeLimitSeconds);
    std::string report;
    try {
      prepare();
      detail::ResetPeak();
      const long startKb = detail::StatusKilobytes("VmRSS:");
      std::string outcome;
      const double seconds = Seconds([&] { outcome = work(); });
      const long peakKb = detail::StatusKilobytes("VmHWM:");
      report = std::to_string(seconds) + " " + std::to_string(peakKb - startKb) + " " +
               std::to_string(peakKb) + " " + outcome;
    } catch (const std::exception& e) {
      report = std::string("! ") + e.what();
    }
    detail::WriteAll(fds[1], report);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    r.failure = sig == SIGALRM ? "stopped after " + std::to_string(timeLimitSeconds) + " s"
                               : std::string("killed by signal ") + std::to_string(sig);
    return r;
  }
  if (report.empty() || report[0] == '!') {
    r.failure = report.empty() ? "no answer" : report.substr(2);
    return r;
  }
  double seconds = 0;
  long grownKb = 0, peakKb = 0;
  int used = 0;
  if (std::sscanf(report.c_str(), "%lf %ld %ld %n", &seconds, &grownKb, &peakKb, &used) < 3) {
    r.failure = "unreadable answer";
    return r;
  }
  r.finished = true;
  r.seconds = seconds;
  r.grownMb = grownKb / 1024.0;
  r.peakMb = peakKb / 1024.0;
  r.outcome = report.substr(static_cast<std::size_t>(used));
  return r;
}

}  // namespace bench
