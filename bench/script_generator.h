// Large IB 4-style database-definition scripts, made up for timing ibconv.
#ifndef IBCONV_BENCH_SCRIPT_GENERATOR_H_
#define IBCONV_BENCH_SCRIPT_GENERATOR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ibconv::bench {

/// Receives the script in blocks of about 1 MB; returns false to report a
/// failed write, which stops the generation.
using BlockSink = std::function<bool(std::string_view block)>;

/// Produces a script of about `size` bytes (a few hundred more at most), with
/// every line ended by LF, or by CR LF when `crlf` is set; false when `emit`
/// failed. The script is a run of table groups: create table blocks, insert
/// lines (some with "restrict" inside a string, which must pass unchanged), and
/// foreign-key clauses in lower, upper and mixed case, each followed by an
/// "on delete restrict on update restrict" line. The same arguments always
/// give the same bytes.
bool GenerateScript(std::uint64_t size, bool crlf, const BlockSink& emit);

/// The same script as one string.
std::string GenerateScriptText(std::uint64_t size, bool crlf);

}  // namespace ibconv::bench

#endif  // IBCONV_BENCH_SCRIPT_GENERATOR_H_
