// One game per data folder. The first start holds a lock on
// "<data folder>/pawclinic.lock" for its whole life (flock: the system lets
// go of it when the process ends in any way, so a killed game never leaves
// it stale) and writes its process id into the file. A later start on the
// same folder finds the lock taken, asks the holder to bring its window to
// the front (a signal, which the holder answers between two frames) and
// ends; it touches nothing else in the folder.
#pragma once

#include <sys/types.h>

#include <string>

namespace rt {

class DataFolderLock {
 public:
  enum class Outcome {
    Held,        // this process holds the folder now
    HeldByOther, // another game holds it; other() is its process id (0 when unknown)
    Failed,      // the lock file cannot be made or locked; error() says why
  };

  DataFolderLock() = default;
  ~DataFolderLock();  // lets go of the lock
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Creates the folder when missing, then tries the lock without waiting.
  // Before it writes its process id, it sets up the answer to a later
  // start's request (see takeFrontRequest), so that no holder named in the
  // file can be ended by that request.
  Outcome acquire(const std::string& folder);
  pid_t other() const { return other_; }
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }
  bool held() const { return fd_ >= 0; }

  // Asks the game holding the folder to bring its window to the front.
  // False when there is no one to ask (its id is unknown or it is gone).
  bool askOtherToComeToFront() const;

  // True once for each request that reached this process since the last
  // call; the frame loop calls it between frames.
  static bool takeFrontRequest();

 private:
  int fd_ = -1;
  pid_t other_ = 0;
  std::string file_;
  std::string error_;
};

}  // namespace rt
