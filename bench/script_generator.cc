#include "bench/script_generator.h"

namespace ibconv::bench {
namespace {

/// A small deterministic random source, so every run writes the same script.
class Random {
 public:
  /// A number in [0, bound).
  std::uint32_t Below(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_ = 0x1b4c0de5ULL;
};

/// How the keywords of one table group are written.
enum class LetterCase { kLower, kUpper, kMixed };

/// `lower` (keywords in small letters) written in `letter_case`; mixed case
/// capitalises each word.
std::string Spell(std::string_view lower, LetterCase letter_case) {
  std::string out(lower);
  bool word_start = true;
  for (char& c : out) {
    const bool letter = c >= 'a' && c <= 'z';
    if (letter && (letter_case == LetterCase::kUpper ||
                   (letter_case == LetterCase::kMixed && word_start))) {
      c = static_cast<char>(c - 'a' + 'A');
    }
    word_start = c == ' ';
  }
  return out;
}

/// Collects lines and hands them on in large blocks.
class ScriptWriter {
 public:
  ScriptWriter(const BlockSink& emit, bool crlf) : emit_(emit), crlf_(crlf) {
    block_.reserve(kBlockSize + 4096);
  }

  /// Appends one line and its line end.
  void Line(std::string_view text) {
    block_.append(text);
    block_.append(crlf_ ? "\r\n" : "\n");
    if (block_.size() >= kBlockSize) Flush();
  }

  /// Bytes produced so far.
  std::uint64_t size() const { return emitted_ + block_.size(); }

  /// Hands on what is collected.
  void Flush() {
    if (!block_.empty() && ok_) ok_ = emit_(block_);
    emitted_ += block_.size();
    block_.clear();
  }

  /// False once a block could not be handed on.
  bool ok() const { return ok_; }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;
  const BlockSink& emit_;
  bool crlf_;
  bool ok_ = true;
  std::string block_;
  std::uint64_t emitted_ = 0;
};

constexpr const char* kNames[] = {"Ivanov", "Petrova", "Smith", "Garcia", "Novak", "Kowalski", "Muller", "Rossi"};
constexpr const char* kCities[] = {"Moscow", "Kazan", "Berlin", "Madrid", "Prague", "Warsaw", "Rome", "Oslo"};
// Notes of order lines; "restrict" in them is data and must stay.
constexpr const char* kNotes[] = {"deliver by noon", "restrict to weekdays", "gift wrap", "RESTRICTED item",
                                  "call first", "no restrictions", "leave at door", "fragile"};

/// Writes table group `group`, ending its inserts early once the script has
/// reached `target` bytes.
void WriteGroup(ScriptWriter& w, Random& random, std::uint64_t group, std::uint64_t target) {
  const LetterCase letter_case = static_cast<LetterCase>(group % 3);
  auto kw = [letter_case](std::string_view words) { return Spell(words, letter_case); };
  const std::string n = std::to_string(group);
  const std::string customers = "CUSTOMERS_" + n;
  const std::string orders = "ORDERS_" + n;
  const std::string lines = "ORDER_LINES_" + n;

  w.Line("/* Table group " + n + " */");
  w.Line(kw("create table ") + customers + " (");
  w.Line("    ID " + kw("integer not null") + ",");
  w.Line("    NAME " + kw("varchar") + "(60) " + kw("not null") + ",");
  w.Line("    CITY " + kw("varchar") + "(40),");
  w.Line("    " + kw("primary key") + " (ID)");
  w.Line(");");
  w.Line("");
  w.Line(kw("create table ") + orders + " (");
  w.Line("    ID " + kw("integer not null") + ",");
  w.Line("    CUST_ID " + kw("integer not null") + ",");
  w.Line("    PLACED " + kw("date") + ",");
  w.Line("    " + kw("primary key") + " (ID)");
  w.Line(");");
  w.Line("");
  // A foreign key declared inside the table.
  w.Line(kw("create table ") + lines + " (");
  w.Line("    ORDER_ID " + kw("integer not null") + ",");
  w.Line("    LINE_NO " + kw("smallint not null") + ",");
  w.Line("    NOTE " + kw("varchar") + "(40),");
  w.Line("    " + kw("primary key") + " (ORDER_ID, LINE_NO),");
  w.Line("    " + kw("foreign key") + " FK_LINE_ORDER_" + n + " (ORDER_ID) " + kw("references ") + orders + " (ID)");
  w.Line("        " + kw("on delete restrict on update restrict"));
  w.Line(");");
  w.Line("");

  const std::uint32_t inserts = 10 + random.Below(40);
  for (std::uint32_t i = 1; i <= inserts && w.size() < target; ++i) {
    const std::string id = std::to_string(i);
    const std::string values = kw(" values") + " (";
    switch (random.Below(3)) {
      case 0:
        w.Line(kw("insert into ") + customers + values + id + ", '" + kNames[random.Below(8)] + " " +
               std::to_string(random.Below(100000)) + "', '" + kCities[random.Below(8)] + "');");
        break;
      case 1:
        w.Line(kw("insert into ") + orders + values + id + ", " + std::to_string(1 + random.Below(inserts)) +
               ", '2001-0" + std::to_string(1 + random.Below(9)) + "-1" + std::to_string(random.Below(10)) +
               "');");
        break;
      default:
        w.Line(kw("insert into ") + lines + values + std::to_string(1 + random.Below(inserts)) + ", " + id +
               ", '" + kNotes[random.Below(8)] + "');");
    }
  }
  w.Line("");
  // Foreign keys added after the data, on a line of their own and on the
  // alter table line itself.
  w.Line(kw("alter table ") + orders);
  w.Line("    " + kw("foreign key") + " FK_ORD_CUST_" + n + " (CUST_ID) " + kw("references ") + customers + " (ID)");
  w.Line("        " + kw("on delete restrict on update restrict") + ";");
  w.Line(kw("alter table ") + lines + " " + kw("foreign key") + " FK_LINE_CUST_" + n + " (ORDER_ID) " +
         kw("references ") + orders + " (ID)");
  w.Line("    " + kw("on delete restrict on update restrict") + ";");
  w.Line("");
}

}  // namespace

bool GenerateScript(std::uint64_t size, bool crlf, const BlockSink& emit) {
  ScriptWriter writer(emit, crlf);
  Random random;
  writer.Line("/* Generated IB 4 script for timing the conversion */");
  for (std::uint64_t group = 1; writer.size() < size && writer.ok(); ++group) {
    WriteGroup(writer, random, group, size);
  }
  writer.Flush();
  return writer.ok();
}

std::string GenerateScriptText(std::uint64_t size, bool crlf) {
  std::string text;
  text.reserve(size + (1 << 12));
  GenerateScript(size, crlf, [&text](std::string_view block) {
    text.append(block);
    return true;
  });
  return text;
}

}  // namespace ibconv::bench
