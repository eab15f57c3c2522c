// Where the converter's output file is written: a new file beside the one
// asked for, which takes its place only once it is complete, so that a
// conversion that fails or is interrupted leaves whatever was there as it
// was.
#pragma once

#include <string>

namespace vistrel::convert {

// True when both paths (UTF-8) name one existing file, whatever the names
// (links, "./", another spelling): the same device and file number.
bool sameFile(const std::string& first, const std::string& second);

class ReplacingOutput {
 public:
  // The output that will end up at path (UTF-8).
  explicit ReplacingOutput(const std::string& path);
  // Removes the partial file unless it was put in place.
  ~ReplacingOutput();
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  // Creates the new, empty file beside path, which the writers then open;
  // from here until commit or abandon an interruption (Control+C, SIGTERM)
  // removes it. Answers an empty string, or the system's reason.
  std::string create();
  // The file the writers write.
  const std::string& partialPath() const { return partial; }
  const std::string& finalPath() const { return target; }
  // Puts the complete file in place of path, replacing any file there.
  // Answers an empty string, or the system's reason (the partial file is
  // then removed).
  std::string commit();
  // Removes the partial file; the file at path stays as it was.
  void abandon();

 private:
  std::string target;
  std::string partial;
  bool created = false;
};

// True once Control+C or a request to stop has come where the system lets
// the converter finish by itself (Windows); the frame loop then abandons the
// output. Elsewhere the signal removes the partial file and ends the program
// at once.
bool conversionInterrupted();

}  // namespace vistrel::convert
