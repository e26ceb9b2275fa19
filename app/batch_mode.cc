#include "app/batch_mode.h"

#include <new>

#include "conversion/script_error.h"

namespace ibconv {

void ConvertScriptFile(ScriptLines& lines, const std::string& source, const std::string& target,
                       const ProgressReport& progress) {
  lines.LoadFromFile(source);
  RewriteForeignKeys(lines, progress);
  lines.SaveToFile(target);
}

std::optional<FailedBatchRun> TryBatchRun(const std::string& source, const std::string& target) {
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

int RunBatch(const std::string& source, const std::string& target, std::ostream& errors) {
  const std::optional<FailedBatchRun> failed = TryBatchRun(source, target);
  if (!failed) return 0;
  errors << "ibconv: " << failed->message << '\n';
  return 1;
}

}  // namespace ibconv
