// CallTrace: one ordered record of the calls that cross the module's boundary in a test.
//
// Every fake of the kit writes a line per call it receives ("stub1.Stop(7, 3)") into the trace it
// was given, so a test can assert the order of calls across host, module and client in one place.
// Rule: the trace is a plain recorder; it never changes what a fake answers.
#ifndef TESTING_KIT_CALL_TRACE_H_
#define TESTING_KIT_CALL_TRACE_H_

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

/// The test kit for host and client developers.
namespace quorlongcnn_testing {

/// An ordered record of the calls that crossed the module's boundary, one line per call.
class CallTrace {
 public:
  /// Appends one line.
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  /// Every line so far, oldest first.
  const std::vector<std::string>& lines() const { return lines_; }
  /// Forgets every line.
  void Clear() { lines_.clear(); }
  /// The lines from `first` on, for asserting what one step of a test caused.
  std::vector<std::string> Since(std::size_t first) const {
    return first < lines_.size() ? std::vector<std::string>(lines_.begin() + first, lines_.end())
                                 : std::vector<std::string>();
  }
  /// How many lines there are: the `first` of Since() for the next step.
  std::size_t size() const { return lines_.size(); }

 private:
  std::vector<std::string> lines_;
};

/// Formats "name.Operation(a, b, ...)" for a trace line.
template <class... Values>
std::string Call(const std::string& name, const char* operation, const Values&... values) {
  std::ostringstream line;
  line << name << '.' << operation << '(';
  [[maybe_unused]] const char* separator = "";
  ((line << separator << values, separator = ", "), ...);
  line << ')';
  return line.str();
}

/// How a fake writes its own calls into a trace: "name.Operation(values...)", formatted only when
/// there is a trace (a fake made without one records nothing and allocates nothing for it).
class TraceWriter {
 public:
  /// `trace` may be null: then nothing is recorded.
  TraceWriter(std::string name, CallTrace* trace) : name_(std::move(name)), trace_(trace) {}

  /// Adds "name.operation(values...)" to the trace, if there is one.
  template <class... Values>
  void Record(const char* operation, const Values&... values) const {
    if (trace_ != nullptr) trace_->Add(Call(name_, operation, values...));
  }
  /// The name that starts every line.
  const std::string& name() const { return name_; }
  /// The trace written to, or null.
  CallTrace* trace() const { return trace_; }

 private:
  std::string name_;
  CallTrace* trace_;
};

}  // namespace quorlongcnn_testing

#endif  // TESTING_KIT_CALL_TRACE_H_
