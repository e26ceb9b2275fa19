#include "app/batch_mode.h"

#include <new>
#include <utility>

#include "app/findings_report.h"
#include "app/standard_streams.h"
#include "conversion/script_error.h"
#include "conversion/message_table.h"

namespace ibconv {

std::optional<FailedRun::Step> TryBatchRun(const std::string& source, const std::string& target, OutputStream& out,
                                           std::string& message, FindingList* findings, LineRule rule) {
  try {
    FindingList found = ConvertNamingStandardStreams(source, target, out, rule);
    if (findings != nullptr) *findings = std::move(found);
    return std::nullopt;
  } catch (const ScriptError& error) {
    message = error.what();
    return error.about_output() ? FailedRun::kSave : FailedRun::kLoad;
  } catch (const std::bad_alloc&) {
    message = TextOf(Text::kOutOfMemory);
    return FailedRun::kLoad;
  }
}

int ConvertEach(const std::vector<std::string>& scripts, OutputStream& out, Messages& messages, LineRule rule) {
  int status = 0;
  for (const std::string& script : scripts) {
    try {
      ReportFindings(script, ConvertNamingStandardStreams(script, script, out, rule), messages);
      continue;
    } catch (const ScriptError& error) {
      // A failure in the middle of reading or writing names no file; in a
      // long list the user is to know which script is left unconverted.
      const bool named = error.kind() != ScriptError::kReadFailed && error.kind() != ScriptError::kWriteFailed;
      messages.Say(named ? error.what() : TextOf(Text::kFailureOf, {script, error.what()}), {script});
    } catch (const std::bad_alloc&) {
      messages.Say(TextOf(Text::kFailureOf, {script, TextOf(Text::kOutOfMemory)}), {script});
    }
    status = 1;
  }
  return status;
}

}  // namespace ibconv
