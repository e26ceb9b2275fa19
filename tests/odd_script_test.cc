// Scripts of odd shapes and sizes, converted in place by the built ibconv: one
// line of 100 MB, ten million empty lines, only CR line ends, a UTF-8
// byte-order mark, Windows-1251 Cyrillic text; and --diff around a line of
// 100 MB. Each must come out exactly right, and (in a build without
// sanitizers, which add memory of their own) the run may hold at most a few
// megabytes beyond what a run over a tiny script takes, as the script streams
// by, and 1.5 times a long line, which is gathered whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

// A piece of a script: `input` written `times` over, converting to `output`
// (or shown by --diff as `output`) as often. Big scripts are a few pieces
// repeated, so neither the test nor the expected output ever has to hold them
// whole.
struct Piece {
  std::string input;
  std::string output;
  std::size_t times = 1;
};

/// One line as it stands in the script and as it is converted.
using Line = std::pair<std::string, std::string>;

/// The `lines` ended by `line_end` in the script and by CR LF in the
/// conversion, `times` over.
Piece Block(const std::vector<Line>& lines, const std::string& line_end, std::size_t times) {
  Piece piece{"", "", times};
  for (const auto& [input, output] : lines) {
    piece.input += input + line_end;
    piece.output += output + "\r\n";
  }
  return piece;
}

/// Russian text given in UTF-8, as the bytes Windows-1251 has for it.
std::string Cp1251(const std::string& utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
      continue;
    }
    // Two-byte sequences only: Cyrillic is U+0400 to U+04FF.
    unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    if (code >= 0x410 && code <= 0x44F) bytes += static_cast<char>(code - 0x410 + 0xC0);
    else if (code == 0x401) bytes += '\xA8';  // Ё
    else if (code == 0x451) bytes += '\xB8';  // ё
    else ADD_FAILURE() << "no Windows-1251 byte for U+" << std::hex << code;
  }
  return bytes;
}

/// Hands the script (or its conversion) to `emit` in blocks of about a megabyte.
void ForEachBlock(const std::vector<Piece>& pieces, bool converted,
                  const std::function<void(const std::string&)>& emit) {
  std::string block;
  for (const Piece& piece : pieces) {
    const std::string& unit = converted ? piece.output : piece.input;
    for (std::size_t i = 0; i < piece.times; ++i) {
      block += unit;
      if (block.size() >= (1u << 20)) {
        emit(block);
        block.clear();
      }
    }
  }
  if (!block.empty()) emit(block);
}

/// Writes the script to `path`; returns its size.
std::size_t WriteScript(const std::string& path, const std::vector<Piece>& pieces) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::size_t size = 0;
  ForEachBlock(pieces, false, [&](const std::string& block) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    size += block.size();
  });
  return size;
}

/// "" when the file at `path` holds exactly the outputs of the pieces, else
/// where it first differs.
std::string CompareWithOutput(const std::string& path, const std::vector<Piece>& pieces) {
  std::ifstream in(path, std::ios::binary);
  std::string difference;
  std::size_t offset = 0;
  std::string got;
  ForEachBlock(pieces, true, [&](const std::string& block) {
    if (!difference.empty()) return;
    got.resize(block.size());
    in.read(got.data(), static_cast<std::streamsize>(block.size()));
    got.resize(static_cast<std::size_t>(in.gcount()));
    if (got != block) {
      std::size_t at = 0;
      while (at < got.size() && got[at] == block[at]) ++at;
      difference = "differs from byte " + std::to_string(offset + at);
    }
    offset += block.size();
  });
  if (difference.empty() && in.peek() != EOF) {
    difference = "goes on past byte " + std::to_string(offset);
  }
  return difference;
}

const std::vector<Line> kClause = {
    {"alter table ORDERS add", "alter table ORDERS add"},
    {"  foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)",
     "  Add Constraint  FK_ORD  Foreign Key (CUST_ID) references CUSTOMERS (ID)"},
    {"  on delete restrict on update restrict;", "  on delete No Action on update No Action;"},
};

const std::vector<Line> kTable = {
    {"create table ORDERS (", "create table ORDERS ("},
    {"  ID integer not null,", "  ID integer not null,"},
    {"  NOTE varchar(80) default 'restrict stays here',",
     "  NOTE varchar(80) default 'restrict stays here',"},
    {"  CUST_ID integer", "  CUST_ID integer"},
    {");", ");"},
    {"", ""},
};

const std::vector<Line> kCyrillicTable = {
    {Cp1251("-- Заказы ссылаются на клиентов; ключ ЁЖИК ёжик"),
     Cp1251("-- Заказы ссылаются на клиентов; ключ ЁЖИК ёжик")},
    {Cp1251("create table ЗАКАЗЫ (ИД integer, КЛИЕНТ integer, ПРИМЕЧАНИЕ varchar(80));"),
     Cp1251("create table ЗАКАЗЫ (ИД integer, КЛИЕНТ integer, ПРИМЕЧАНИЕ varchar(80));")},
    {Cp1251("-- внешний ключ (не меняется), restrict тоже"),
     Cp1251("-- внешний ключ (не меняется), restrict тоже")},
};

const std::vector<Line> kCyrillicClause = {
    {Cp1251("alter table ЗАКАЗЫ add FOREIGN KEY ФК_ЗАКАЗ (КЛИЕНТ) REFERENCES КЛИЕНТЫ (ИД)"),
     Cp1251("alter table ЗАКАЗЫ add Add Constraint  ФК_ЗАКАЗ  Foreign Key (КЛИЕНТ) "
            "REFERENCES КЛИЕНТЫ (ИД)")},
    {Cp1251("  ON DELETE RESTRICT ON UPDATE Restrict; -- запрет, яЯ"),
     Cp1251("  ON DELETE No Action ON UPDATE No Action; -- запрет, яЯ")},
};

/// A stretch of an ordinary script: `tables` tables, then a foreign-key clause.
/// (Each rewritten line is kept beside the script, so the share of them sets
/// how far above the script's size a run goes.)
std::vector<Line> Stretch(const std::vector<Line>& table, int tables,
                          const std::vector<Line>& clause) {
  std::vector<Line> lines;
  for (int i = 0; i < tables; ++i) lines.insert(lines.end(), table.begin(), table.end());
  lines.insert(lines.end(), clause.begin(), clause.end());
  return lines;
}

struct OddScript {
  const char* name;
  std::vector<Piece> pieces;
  std::size_t long_line = 0;  // the size of a line far longer than the rest
};

std::vector<OddScript> OddScripts() {
  constexpr std::size_t kMegabyte = 1 << 20;
  const std::string kBom = "\xEF\xBB\xBF";
  return {
      {"one line of 100 MB",
       {Block(Stretch(kTable, 1, kClause), "\n", 1),
        {"insert into T values ('", "insert into T values ('"},
        {"0123456789abcdef", "0123456789abcdef", 100 * kMegabyte / 16},
        {"');\n", "');\r\n"},
        {"foreign key LAST (X) references T (Y)",
         "Add Constraint  LAST  Foreign Key (X) references T (Y)\r\n"}},
       100 * kMegabyte + 30},
      {"ten million empty lines",
       {Block(kClause, "\n", 1), {"\n", "\r\n", 10'000'000}, Block(kClause, "\n", 1)}},
      {"only CR line ends", {Block(Stretch(kTable, 9, kClause), "\r", 40'000)}},
      {"a UTF-8 byte-order mark",
       {{kBom + "  foreign key F (A) references T (B)\n",
         kBom + "  Add Constraint  F  Foreign Key (A) references T (B)\r\n"},
        {"  on delete restrict\n", "  on delete No Action\r\n"},
        Block(kTable, "\r\n", 1000)}},
      {"a UTF-8 byte-order mark before a line end", {{kBom + "\r", kBom + "\r\n"}}},
      {"Windows-1251 Cyrillic text",
       {Block(Stretch(kCyrillicTable, 9, kCyrillicClause), "\r\n", 20'000)}},
  };
}

/// The resident set size of this test process now, in bytes.
double ResidentBytesOfThisProcess() {
  std::ifstream statm("/proc/self/statm");
  double total_pages = 0;
  double resident_pages = 0;
  statm >> total_pages >> resident_pages;
  return resident_pages * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

/// The most memory a run may hold, measured from a run over a tiny script.
struct MemoryTarget {
  /// What the run over a tiny script held: the program itself, and what the
  /// test held when it started the run. On top of that a run may gather up
  /// to a megabyte of output before writing it.
  explicit MemoryTarget(const RunResult& tiny)
      : base_bytes(1024.0 * static_cast<double>(tiny.peak_memory_kb) + (1 << 20)) {}

  /// For a run started when this process held `held_at_fork` bytes, over a
  /// script with a line of `long_line` bytes. The run's peak counts what this
  /// process holds at the fork, which grows as the large scripts are checked:
  /// that is no part of ibconv's own.
  double AllowedBytes(double held_at_fork, std::size_t long_line) const {
    // The blocks read and written as a script streams by, with room to spare.
    constexpr double kStreamingRoom = 8 << 20;
    return std::max(base_bytes, held_at_fork + (1 << 20)) + kStreamingRoom + 1.5 * static_cast<double>(long_line);
  }

  /// Says the peak of `run` (of `face`, over `script` of `size` bytes,
  /// started when this process held `held_at_fork` bytes) and checks it.
  void Check(const RunResult& run, double held_at_fork, const char* face, const OddScript& script,
             std::size_t size) const {
    const double peak_bytes = 1024.0 * static_cast<double>(run.peak_memory_kb);
    const double allowed_bytes = AllowedBytes(held_at_fork, script.long_line);
    std::printf("%s%s: %.1f MB script, peak %.1f MB (allowed %.1f MB; a tiny script's run %.1f MB, "
                "this test held %.1f MB)\n",
                face, script.name, static_cast<double>(size) / 1e6, peak_bytes / 1e6, allowed_bytes / 1e6,
                base_bytes / 1e6, held_at_fork / 1e6);
#ifndef IBCONV_UNDER_SANITIZER
    EXPECT_LE(peak_bytes, allowed_bytes) << face << script.name << ": " << size << " bytes of script";
#endif
  }

  double base_bytes;
};

TEST(OddScriptTest, ConvertsInPlaceExactlyWithinTheMemoryTarget) {
  TempFolder folder;
  const std::string path = folder / "script.sql";
  WriteBytes(path, "foreign key F (A)\nrestrict\n");
  RunResult tiny = RunIbconv({path});
  ASSERT_EQ(tiny.status, 0) << tiny.err;
  const MemoryTarget target(tiny);

  for (const OddScript& script : OddScripts()) {
    const std::size_t size = WriteScript(path, script.pieces);
    const double held_at_fork = ResidentBytesOfThisProcess();
    RunResult run = RunIbconv({path});
    EXPECT_EQ(run.status, 0) << script.name << ": " << run.err;
    EXPECT_EQ(CompareWithOutput(path, script.pieces), "") << script.name;
    EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"script.sql"}) << script.name;
    target.Check(run, held_at_fork, "", script, size);
  }
}

TEST(OddScriptTest, DiffShowsALongContextLineExactlyWithinTheMemoryTarget) {
  // An unchanged line near a change is shown as context, so --diff holds it
  // until it knows whether a change follows: a long one where it was read,
  // not in a copy as well.
  TempFolder folder;
  const std::string path = folder / "script.sql";
  RunOptions to_file;
  to_file.output_file = folder / "diff";
  WriteBytes(path, "foreign key F (A)\nrestrict\n");
  RunResult tiny = RunIbconv({"--diff", path}, to_file);
  ASSERT_EQ(tiny.status, 1) << tiny.err;
  const MemoryTarget target(tiny);

  constexpr std::size_t kMegabyte = 1 << 20;
  const std::string headers = "--- " + path + "\n+++ " + path + "\n";
  const std::string clause = "ALTER TABLE C foreign key FK1 (P_ID) references P (ID)";
  const std::string converted = "ALTER TABLE C Add Constraint  FK1  Foreign Key (P_ID) references P (ID)\r\n";
  // The long line as it stands in the script and as a diff line shows it
  // (when it does).
  const std::string opening = "insert into T values ('";
  const Piece text{"0123456789abcdef", "0123456789abcdef", 100 * kMegabyte / 16};
  const Piece unseen_text{text.input, "", text.times};
  const std::size_t long_line = opening.size() + 100 * kMegabyte + 3;
  const auto summary = [](int changes, int line_ends) {
    const std::string n = std::to_string(changes);
    return "foreign-key clauses rewritten: " + n + ", restrict made No Action: " + n +
           ", lines kept in the IB 5.11 form: 0, line ends made CR LF: " + std::to_string(line_ends) + "\n";
  };
  // A hunk as long as the line ends after its change; the next change
  // starts a hunk of its own.
  const OddScript scripts[] = {
      {"a long line right before a change",
       {{"-- a note\n" + opening, headers + "@@ -1,3 +1,3 @@\n -- a note\n " + opening},
        text,
        {"');\n" + clause + "\n  on delete restrict;\n",
         "');\n-" + clause + "\n+" + converted + "@@ -4 +4 @@\n-  on delete restrict;\n+  on delete No Action;\r\n" +
             summary(1, 4)}},
       long_line},
      {"a long last line without a line end, after a change",
       {{clause + "\n  on delete restrict;\n-- a note\n" + opening,
         headers + "@@ -1,4 +1,4 @@\n-" + clause + "\n-  on delete restrict;\n+" + converted +
             "+  on delete No Action;\r\n -- a note\n " + opening},
        text,
        {"');", "');\n\\ No newline at end of file\n" + summary(1, 4)}},
       long_line},
      {"a long line ended by CR, no change after it",
       {{"-- a note\r" + opening, ""}, unseen_text, {"');\r-- the end\r", summary(0, 3)}},
       long_line},
  };
  for (const OddScript& script : scripts) {
    const std::size_t size = WriteScript(path, script.pieces);
    std::remove(to_file.output_file.c_str());
    const double held_at_fork = ResidentBytesOfThisProcess();
    RunResult run = RunIbconv({"--diff", path}, to_file);
    EXPECT_EQ(run.status, 1) << script.name << ": " << run.err;
    EXPECT_EQ(run.err, "") << script.name;
    EXPECT_EQ(CompareWithOutput(to_file.output_file, script.pieces), "") << script.name;
    target.Check(run, held_at_fork, "--diff, ", script, size);
  }
}

TEST(OddScriptTest, APipeOrDeviceStreamsByAndAFirstNulEndsTheRunAtOnce) {
  TempFolder folder;
  // A device of endless NULs: refused at its first byte. Should it be read
  // whole instead, a limit on memory ends the run rather than the machine.
  const char* const kMemoryLimit =
#ifdef IBCONV_UNDER_SANITIZER
      "";
#else
      "ulimit -v 1000000; ";
#endif
  RunOptions in_folder;
  in_folder.program = "/bin/bash";
  in_folder.working_directory = folder.path();
  in_folder.environment = {{"IBCONV", IBCONV_EXECUTABLE}};
  RunResult zeros = RunIbconv({"-c", std::string(kMemoryLimit) + "exec \"$IBCONV\" /dev/zero out.sql"}, in_folder);
  EXPECT_EQ(zeros.status, 1) << zeros.err;
  EXPECT_EQ(zeros.err, "ibconv: File /dev/zero is not a text script (NUL byte at offset 0)\n");
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{});

  // A script piped in streams by as a file does: the run holds a few blocks
  // of it, not all of it.
  WriteBytes(folder / "tiny.sql", "foreign key F (A)\nrestrict\n");
  RunResult tiny = RunIbconv({folder / "tiny.sql", "/dev/null"});
  ASSERT_EQ(tiny.status, 0) << tiny.err;
  const std::string clause = "  foreign key F (A) references T (B)\n  on delete restrict";
  const std::string converted = "  Add Constraint  F  Foreign Key (A) references T (B)\r\n  on delete No Action\r\n";
  constexpr std::size_t kClauses = 800'000;  // about 60 MB
  in_folder.environment.emplace_back("CLAUSE", clause);
  RunResult piped = RunIbconv(
      {"-c", "yes \"$CLAUSE\" | head -n " + std::to_string(2 * kClauses) + " | \"$IBCONV\" /dev/stdin /dev/stdout | wc -c"},
      in_folder);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, std::to_string(kClauses * converted.size()) + "\n") << piped.err;
  const double peak_bytes = 1024.0 * static_cast<double>(piped.peak_memory_kb);
  const double allowed_bytes = 1024.0 * static_cast<double>(tiny.peak_memory_kb) + (8 << 20);
  std::printf("piped %.1f MB: peak %.1f MB (allowed %.1f MB)\n",
              static_cast<double>(kClauses * (clause.size() + 1)) / 1e6, peak_bytes / 1e6, allowed_bytes / 1e6);
#ifndef IBCONV_UNDER_SANITIZER
  EXPECT_LE(peak_bytes, allowed_bytes);
#endif
}

}  // namespace
}  // namespace ibconv
