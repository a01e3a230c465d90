// The checkpoint log: one line for each event a check of the running program looks for (a module shown,
// an order given, a save made, ...), written to a file the program was told to keep. Closed, it costs a
// test of one flag; any part of the program may write to it.
//
//   CBaseCheckpointLog::Write("module " + name);
//
// Each line is flushed as it is written, so that a run that ends badly keeps everything it reached.
#pragma once

#include <string>

class CBaseCheckpointLog {
 public:
  // Opens (and empties) the file; false when it cannot be written. An open log is closed first.
  static bool Open(const std::string& path);
  static void Close();
  // True while the file is open or a listener hears the lines.
  static bool IsOpen();
  // Appends the line and a line break and hands it to the listener; nothing when the log is closed.
  static void Write(const std::string& line);
  // One listener hears every line as it is written (nullptr: none), also without a file: a run that saves a
  // frame at chosen checkpoints needs the lines but not necessarily the file.
  using Listener = void (*)(const std::string& line);
  static void SetListener(Listener listener);
};
