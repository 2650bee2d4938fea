#pragma once
// A DiskSync for tests, in force for its lifetime: it records every flush in order (its
// kind and path, a folder's path without a trailing "/"), calls the test's hook at each
// one so that the test can look at the files at that moment, and answers failure (EIO)
// where the hook says so. What it does not fail it flushes for real.
#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DiskSync.h"

class RecordingDiskSync : public DiskSync {
 public:
  struct Flushed {
    Kind kind;
    std::string path;
    bool operator==(const Flushed&) const = default;
  };
  // Answers false to make this flush fail.
  using Hook = std::function<bool(const Flushed&)>;

  explicit RecordingDiskSync(Hook hook = {}) : hook_(std::move(hook)) { UseDiskSync(this); }
  ~RecordingDiskSync() override { UseDiskSync(nullptr); }
  RecordingDiskSync(const RecordingDiskSync&) = delete;
  RecordingDiskSync& operator=(const RecordingDiskSync&) = delete;

  bool Flush(int fd, Kind kind, const std::string& path) override {
    Flushed f{kind, path};
    while (f.path.size() > 1 && f.path.back() == '/') f.path.pop_back();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      flushes_.push_back(f);
    }
    if (hook_ && !hook_(f)) {
      errno = EIO;
      return false;
    }
    return DiskSync::Flush(fd, kind, path);
  }

  std::vector<Flushed> Flushes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushes_;
  }
  // The flushes of one kind, their paths in order.
  std::vector<std::string> Paths(Kind kind) const {
    std::vector<std::string> out;
    for (const Flushed& f : Flushes())
      if (f.kind == kind) out.push_back(f.path);
    return out;
  }

 private:
  Hook hook_;
  mutable std::mutex mutex_;
  std::vector<Flushed> flushes_;
};
