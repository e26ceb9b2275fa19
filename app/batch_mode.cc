#include "app/batch_mode.h"

#include <new>

#include "conversion/foreign_key_rewrite.h"
#include "conversion/script_error.h"
#include "conversion/script_lines.h"
#include "conversion/stream_rewrite.h"

namespace ibconv {

std::optional<FailedBatchRun> TryBatchRun(const std::string& source, const std::string& target) {
  const bool in_place = source == target;
  FailedBatchRun run;
  run.source = source;
  run.target = target;
  run.lines = std::make_unique<ScriptLines>();
  try {
    if (in_place) CheckConvertibleInPlace(source);
    // A script converted as it streams by needs little memory and no second
    // look at its text. Where that way fails, the run below meets the failure
    // again (reading the script anew: it may have been replaced meanwhile) and
    // leaves behind what the window needs to carry on from.
    if (TryConvertFileStreaming(source, target)) return std::nullopt;
    run.lines->LoadFromFile(source);
    run.step = FailedBatchRun::Step::kPass;
    RewriteForeignKeys(*run.lines, [&run](std::size_t index) { run.last_rewritten_line = index; });
    run.step = FailedBatchRun::Step::kSave;
    BeforeRename in_place_check;
    if (in_place && run.lines->loaded_version()) {
      in_place_check = [&source, read = *run.lines->loaded_version()] { CheckPathStillNames(source, read); };
    }
    run.lines->SaveToFile(target, in_place_check);
    return std::nullopt;
  } catch (const ScriptError& error) {
    run.message = error.what();
  } catch (const std::bad_alloc&) {
    run.message = "out of memory";
  }
  return run;
}

}  // namespace ibconv
