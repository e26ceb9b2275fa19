#include "app/batch_mode.h"

#include <new>

#include "files/convert_file.h"
#include "conversion/script_error.h"

namespace ibconv {

std::optional<FailedRun> TryBatchRun(const std::string& source, const std::string& target) {
  FailedRun run;
  run.source = source;
  run.target = target;
  try {
    ConvertFile(source, target);
    return std::nullopt;
  } catch (const ScriptError& error) {
    run.step = error.about_output() ? FailedRun::Step::kSave : FailedRun::Step::kLoad;
    run.message = error.what();
  } catch (const std::bad_alloc&) {
    run.message = "out of memory";
  }
  return run;
}

}  // namespace ibconv
