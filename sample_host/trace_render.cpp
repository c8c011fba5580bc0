// The two ways of printing a trace: indented text for reading, and a Mermaid sequence diagram for
// docs/contract.md. Both walk the same events, so they always tell the same story.
//
// Rule: the output depends on the events alone; nothing of the machine or the build goes in.
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sample_host/trace.h"

namespace sample {
namespace {

using Event = Trace::Event;

// A call whose very next event is its own return made no call of its own.
bool AnsweredAtOnce(const std::vector<Event>& events, std::size_t call) {
  return call + 1 < events.size() && events[call + 1].kind == Event::kReturn;
}

// "RegisterRequestCallback" out of "service#1.RegisterRequestCallback(0, requests#1)".
std::string OperationName(const std::string& call) {
  const std::size_t open = call.find('(');
  const std::size_t dot = call.rfind('.', open);
  const std::size_t start = dot == std::string::npos ? 0 : dot + 1;
  return call.substr(start, open == std::string::npos ? std::string::npos : open - start);
}

std::string Padded(Party party) {
  std::string name = PartyName(party);
  name.resize(6, ' ');
  return name;
}

}  // namespace

std::string RenderText(const Trace& trace) {
  const std::vector<Event>& events = trace.events();
  std::ostringstream out;
  out << "# caller -> callee  call = answer; the calls a call makes are indented under it\n";
  std::size_t depth = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    const std::string indent(2 * depth, ' ');
    switch (event.kind) {
      case Event::kSection:
        out << "\n== " << event.text << '\n';
        break;
      case Event::kCall:
        out << indent << Padded(event.caller) << " -> " << Padded(event.callee) << "  "
            << event.text;
        if (AnsweredAtOnce(events, i)) {
          ++i;
          if (!events[i].answer.empty()) out << " = " << events[i].answer;
        } else {
          ++depth;
        }
        out << '\n';
        break;
      case Event::kReturn:
        --depth;
        out << std::string(2 * depth, ' ') << Padded(event.caller) << " <- " << Padded(event.callee)
            << "  " << OperationName(event.text);
        if (event.answer.empty()) {
          out << " returned\n";
        } else {
          out << " = " << event.answer << '\n';
        }
        break;
    }
  }
  return out.str();
}

std::string RenderMermaid(const Trace& trace) {
  const std::vector<Event>& events = trace.events();
  std::set<Party> parties;
  for (const Event& event : events) {
    if (event.kind == Event::kSection) continue;
    parties.insert(event.caller);
    parties.insert(event.callee);
  }
  std::ostringstream out;
  out << "sequenceDiagram\n";
  for (const Party party : parties) out << "  participant " << PartyName(party) << '\n';
  const std::string span = parties.empty() ? std::string("host")
                                           : std::string(PartyName(*parties.begin())) + "," +
                                                 PartyName(*parties.rbegin());

  // Whether each open call activated its callee: a party calling itself draws no activation.
  std::vector<bool> activated;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    const std::string caller = PartyName(event.caller);
    const std::string callee = PartyName(event.callee);
    const bool self = event.caller == event.callee;
    switch (event.kind) {
      case Event::kSection:
        out << "  Note over " << span << ": " << event.text << '\n';
        break;
      case Event::kCall:
        if (AnsweredAtOnce(events, i) && events[i + 1].answer.empty()) {
          out << "  " << caller << "->>" << callee << ": " << event.text << '\n';
          ++i;
        } else {
          out << "  " << caller << "->>" << (self ? "" : "+") << callee << ": " << event.text
              << '\n';
          activated.push_back(!self);
        }
        break;
      case Event::kReturn: {
        const bool active = activated.back();
        activated.pop_back();
        if (!event.answer.empty()) {
          out << "  " << callee << "-->>" << (active ? "-" : "") << caller << ": " << event.answer
              << '\n';
        } else if (active) {
          out << "  deactivate " << callee << '\n';
        }
        break;
      }
    }
  }
  return out.str();
}

}  // namespace sample
