// On Linux the standard streams have names of their own, so "-" takes the
// path a file takes, with every check made on it: a script is never written
// through standard output onto itself.
#include "app/standard_streams.h"

#include "app/command_line.h"
#include "files/convert_file.h"

namespace ibconv {
namespace {

// The path by which the system names what `name` names.
std::string SystemPath(const std::string& name, const char* standard_stream) {
  return name == kStandardStream ? standard_stream : name;
}

}  // namespace

FindingList ConvertNamingStandardStreams(const std::string& source, const std::string& target, OutputStream&,
                                         LineRule rule) {
  return ConvertFile(SystemPath(source, "/dev/stdin"), SystemPath(target, "/dev/stdout"), RealFileSystem(), rule);
}

}  // namespace ibconv
