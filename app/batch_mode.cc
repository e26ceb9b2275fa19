#include "app/batch_mode.h"

#include <new>

#include "conversion/foreign_key_rewrite.h"
#include "conversion/script_error.h"
#include "conversion/script_lines.h"
#include "conversion/stream_rewrite.h"

namespace ibconv {

std::optional<FailedBatchRun> TryBatchRun(const std::string& source, const std::string& target) {
  // A script converted as it streams by needs little memory and no second
  // look at its text. Where that way fails, the run below meets the failure
  // again and leaves behind what the window needs to carry on from.
  if (TryConvertFileStreaming(source, target)) return std::nullopt;
  FailedBatchRun run;
  run.source = source;
  run.target = target;
  run.lines = std::make_unique<ScriptLines>();
  try {
    run.lines->LoadFromFile(source);
    run.step = FailedBatchRun::Step::kPass;
    RewriteForeignKeys(*run.lines, [&run](std::size_t index) { run.last_rewritten_line = index; });
    run.step = FailedBatchRun::Step::kSave;
    run.lines->SaveToFile(target);
    return std::nullopt;
  } catch (const ScriptError& error) {
    run.message = error.what();
  } catch (const std::bad_alloc&) {
    run.message = "out of memory";
  }
  return run;
}

}  // namespace ibconv
