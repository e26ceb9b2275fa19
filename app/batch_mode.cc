// Converting scripts named on the command line, without any interaction
// (declared in program.h, with the run that dispatches to it).
#include "app/program.h"

#include <new>

#include "app/command_line.h"
#include "app/messages.h"
#include "app/message_table.h"
#include "conversion/script_error.h"
#include "files/convert_file.h"

namespace ibconv {

int ConvertEach(const std::vector<std::string>& scripts, Messages& messages, LineRule rule,
                const std::string& backup_suffix) {
  FileSystem& files = SystemFileSystem();
  int status = 0;
  for (const std::string& script : scripts) {
    const std::string backup = BackupPathFor(script, backup_suffix);
    try {
      // No script here is "-": standard streams are never converted in place.
      ReportFindings(script, ConvertFile(script, script, files, rule, backup), messages);
      continue;
    } catch (const ScriptError& error) {
      // A failure in the middle of reading or writing names no file; in a
      // long list the user is to know which script is left unconverted.
      const bool named = error.kind() != ScriptError::kReadFailed && error.kind() != ScriptError::kWriteFailed;
      const std::string said = FailureText(error, NameForTerminal);
      messages.Say(named ? said : TextOf(Text::kFailureOf, {NameForTerminal(script), said}));
    } catch (const std::bad_alloc&) {
      messages.Say(TextOf(Text::kFailureOf, {NameForTerminal(script), TextOf(Text::kOutOfMemory)}));
    }
    status = 1;
  }
  return status;
}

}  // namespace ibconv
