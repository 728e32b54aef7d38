// The analytics files: the same bytes as the data folder's analytics.json
// (a person's: read, or one problem naming the file) and as the game's own
// analytics/identity.json, queue.jsonl and queue.sent (read, or moved aside
// and made anew). Never a crash; what the game made anew reads back clean.
#include <cstdint>
#include <filesystem>

#include "platform/analytics/analytics.h"
#include "platform/store/store.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clearScratch();
  const std::string dir = fuzz::scratchFolder();
  const std::string settingsFile = dir + "/analytics.json";
  fuzz::putFile(settingsFile, data, size);
  rt::AnalyticsSettings settings;
  const std::string problem = settings.readFile(settingsFile);
  fuzz::require(problem.empty() || problem.rfind(settingsFile + ": ", 0) == 0, "a problem names the file");
  if (problem.empty()) {
    fuzz::require(settings.queueLimit >= 1 && settings.queueLimit <= rt::kMaxQueueLimit, "queueLimit in range");
    fuzz::require(settings.batchSize >= 1 && settings.batchSize <= rt::kMaxBatchSize, "batchSize in range");
    fuzz::require(rt::checkCollectorAddress(settings.collector).empty(), "a collector that was taken is allowed");
  }

  for (const char* name : {"/analytics/identity.json", "/analytics/queue.jsonl", "/analytics/queue.sent"})
    fuzz::putFile(dir + name, data, size);
  std::string firstId;
  {
    rt::World w;
    auto& a = w.system<rt::Analytics>();
    a.configure(rt::AnalyticsSettings{}, dir);
    firstId = a.userId();
    a.designEvent("one");
    a.stop();
  }
  std::string userId;
  int sessions = 0;
  std::string text;
  fuzz::require(rt::readFile(dir + "/analytics/identity.json", text) == rt::ReadResult::Ok, "an identity is stored");
  fuzz::require(rt::readIdentity(text, userId, sessions).empty() && userId == firstId, "the identity reads back");

  std::vector<std::string> notes;
  rt::EventQueue q;
  q.open(dir + "/analytics", 1000, notes);
  fuzz::require(notes.empty(), "the rebuilt queue reads back without a note");
  const auto events = q.peek(2000);
  fuzz::require(!events.empty() && events.back().name == "one", "the new event is kept, last");
  for (std::size_t i = 1; i < events.size(); ++i)
    fuzz::require(events[i - 1].seq < events[i].seq, "the queue is in order, each number once");
  return 0;
}
