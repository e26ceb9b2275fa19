#include "app/batch_mode.h"

#include "conversion/script_error.h"

namespace ibconv {

void ConvertScriptFile(ScriptLines& lines, const std::string& source, const std::string& target,
                       const ProgressReport& progress) {
  lines.LoadFromFile(source);
  RewriteForeignKeys(lines, progress);
  lines.SaveToFile(target);
}

int RunBatch(const std::string& source, const std::string& target, std::ostream& errors) {
  ScriptLines lines;
  try {
    ConvertScriptFile(lines, source, target);
    return 0;
  } catch (const ScriptError& error) {
    errors << "ibconv: " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    errors << "ibconv: out of memory\n";
  }
  return 1;
}

}  // namespace ibconv
