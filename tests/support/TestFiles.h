#pragma once
// Temporary folders, the per-user application folder of a test, and ZIP archives built in
// the test.
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // no trailing "/"
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Points XDG_CONFIG_HOME at a temporary folder for the life of the object, so that
// AppDataFolder() is <temp>/Pellmarch/. Restores the old value afterwards.
class ScopedAppFolder {
 public:
  ScopedAppFolder();
  ~ScopedAppFolder();
  std::string appFolder() const;  // ends with "/"
  const TempDir& base() const { return dir_; }

 private:
  TempDir dir_;
  std::string old_;
  bool hadOld_ = false;
};

struct ZipEntry {
  enum Kind { kFile, kDir, kSymlink };
  std::string name;  // as stored in the archive, unchecked ("../x", "/abs" are allowed)
  std::string data;  // file content, or the link target for kSymlink
  Kind kind = kFile;
};

// Writes a ZIP archive with the entries in order. Throws std::runtime_error on failure.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries);
std::string MakeZipBytes(const std::vector<ZipEntry>& entries);

void WriteFile(const std::string& path, const std::string& bytes);  // creates parents
std::string ReadFile(const std::string& path);                       // "" when missing
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
