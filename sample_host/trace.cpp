// Trace: recording the calls, naming the objects, and the small formatting helpers.
#include "sample_host/trace.h"

#include <iomanip>
#include <sstream>
#include <utility>

namespace sample {

const char* PartyName(Party party) {
  switch (party) {
    case Party::kHost:
      return "host";
    case Party::kModule:
      return "module";
    case Party::kClient:
      return "client";
    case Party::kBase:
      return "base";
  }
  return "?";
}

// The caller is read before the callee is pushed; the other way round, each call would seem to
// come from its own callee. One copy goes into the record and one stays open for the destructor.
Trace::Call::Call(Trace& trace, Party callee, std::string text) : trace_(trace) {
  Event call{Event::kCall, trace_.Current(), callee, std::move(text), {}};
  trace_.Record(call);
  trace_.open_calls_.push_back(std::move(call));
  trace_.active_.push_back(callee);
}

// Takes the newest open call, so Call objects have to end in reverse order of their creation. The
// return keeps the call's caller and callee unswapped.
Trace::Call::~Call() {
  trace_.active_.pop_back();
  Event call = std::move(trace_.open_calls_.back());
  trace_.open_calls_.pop_back();
  trace_.Record({Event::kReturn, call.caller, call.callee, std::move(call.text), answer_});
}

bool Trace::Call::Answer(bool answer) {
  answer_ = BoolText(answer);
  return answer;
}

Trace::Acting::Acting(Trace& trace, Party party) : trace_(trace) {
  trace_.active_.push_back(party);
}

Trace::Acting::~Acting() {
  trace_.active_.pop_back();
}

// Numbers count per kind and are never reused: after stub#1 and stub#2, the next is stub#3 even if
// both were forgotten.
std::string Trace::Adopt(const void* object, const std::string& kind) {
  std::string name = kind + "#" + std::to_string(++counters_[kind]);
  names_[object] = name;
  return name;
}

std::string Trace::Known(const void* object, const std::string& kind) {
  const auto found = names_.find(object);
  return found != names_.end() ? found->second : Adopt(object, kind);
}

std::string Trace::Name(const void* object) const {
  if (object == nullptr) return "null";
  const auto found = names_.find(object);
  return found != names_.end() ? found->second : "unnamed";
}

// Without this, a new object at the same address would get the old name from Known().
void Trace::Forget(const void* object) {
  names_.erase(object);
}

void Trace::Section(std::string title) {
  Record({Event::kSection, {}, {}, std::move(title), {}});
}

void Trace::Record(Event event) {
  // Only the record is switched off. The stacks of parties and open calls are still kept, so
  // callers stay right when recording resumes.
  if (recording_) events_.push_back(std::move(event));
}

const char* BoolText(bool value) {
  return value ? "true" : "false";
}

std::string GuidText(const LongCnnGuid& guid) {
  std::ostringstream text;
  // The width applies to one value only and is set again each time, while hex and the zero fill
  // persist.
  text << std::hex << std::setfill('0') << '{' << std::setw(8) << guid.data1 << '-' << std::setw(4)
       << guid.data2 << '-' << std::setw(4) << guid.data3 << '-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) text << '-';
    // The cast makes a byte print as a number instead of a character.
    text << std::setw(2) << static_cast<unsigned>(guid.data4[i]);
  }
  text << '}';
  return text.str();
}

}  // namespace sample
