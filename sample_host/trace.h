// Trace: the ordered record of every call that crosses the module's boundary in the sample host.
//
// Each side writes down what it does as it does it. Our own host and client objects open an
// Incoming scope in every operation that the module calls; where our code calls the module it
// opens an Outgoing scope around the call. The caller of a call is whoever's code is running:
// the callee of the innermost open call, or the party that the session is acting as.
//
// Objects are named by kind and number in the order they appear ("stub#2"), never by address, so
// the trace reads the same on every machine and every build.
//
// Rule: the trace only records. It never decides an answer, and it never calls the module.
#ifndef SAMPLE_HOST_TRACE_H_
#define SAMPLE_HOST_TRACE_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "testing_kit/call_trace.h"

namespace sample {

// The participants, in the order they are drawn.
enum class Party { kHost, kModule, kClient, kBase };

const char* PartyName(Party party);

class Trace {
 public:
  struct Event {
    enum Kind { kSection, kCall, kReturn } kind;
    Party caller;
    Party callee;
    std::string text;    // section title, or the call as written ("stub#1.Probe(200, 0)")
    std::string answer;  // of a return; empty when the operation has no answer
  };

  // A call into one of the parties, recorded from its start to its answer.
  class Call {
   public:
    Call(Trace& trace, Party callee, std::string text);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Records the answer and hands it back, so an operation can end with `return call.Answer(x)`.
    bool Answer(bool answer);
    void Answer(std::string answer) { answer_ = std::move(answer); }

   private:
    Trace& trace_;
    std::string answer_;
  };

  // The party that the session's own code speaks for until the scope ends.
  class Acting {
   public:
    Acting(Trace& trace, Party party);
    ~Acting();
    Acting(const Acting&) = delete;
    Acting& operator=(const Acting&) = delete;

   private:
    Trace& trace_;
  };

  // A new name "kind#N" for an object seen for the first time (or a new object at an old address).
  std::string Adopt(const void* object, const std::string& kind);
  // The object's name, adopting it under `kind` if it has none yet.
  std::string Known(const void* object, const std::string& kind);
  // The object's name; "null" for no object.
  std::string Name(const void* object) const;
  void Forget(const void* object);

  void Section(std::string title);
  // While off, calls still run but leave nothing in the record (a scenario's preparation).
  void SetRecording(bool on) { recording_ = on; }

  // Releases a reference that our side holds to one of the module's objects, as a recorded call.
  template <class T>
  void ReleaseModuleObject(RefPtr<T> holder) {
    if (!holder) return;
    const Call call(*this, Party::kModule, Name(holder.get()) + ".Release()");
    holder.reset();
  }

  const std::vector<Event>& events() const { return events_; }

 private:
  void Record(Event event);
  Party Current() const { return active_.empty() ? Party::kHost : active_.back(); }

  std::vector<Event> events_;
  std::vector<Party> active_;
  std::vector<Event> open_calls_;  // each open call, to close it with its answer
  std::map<const void*, std::string> names_;
  std::map<std::string, int> counters_;
  bool recording_ = true;
};

// The test kit's fakes play the sample's host and client objects, and its trace lines are the
// sample's calls as written: kit::Call(object, "Operation", a, b, c) gives "object.Operation(a, b,
// c)".
namespace kit = quorlongcnn_testing;

const char* BoolText(bool value);
// {00000001-0002-0003-0405-060708090a0b}: the identifier's fields in hexadecimal.
std::string GuidText(const LongCnnGuid& guid);

// The trace as plain text: one line per call, nested calls indented under the call that made them.
std::string RenderText(const Trace& trace);
// The trace as a Mermaid sequenceDiagram with one participant per party that takes part.
std::string RenderMermaid(const Trace& trace);

}  // namespace sample

#endif  // SAMPLE_HOST_TRACE_H_
