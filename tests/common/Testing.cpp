#include "Testing.h"

namespace testing_support {

RecordingErrorSink::RecordingErrorSink() : previous_(fw::SetErrorSink(this)) {}
RecordingErrorSink::~RecordingErrorSink() { fw::SetErrorSink(previous_); }

}  // namespace testing_support
