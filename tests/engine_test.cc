// The converted scripts judged by a real SQL engine: each script a user
// would write is converted by the built ibconv, run by Firebird (an IB
// descendant) on its embedded engine in a fresh database, and the foreign
// keys it made are read back from the system tables. Where the line rule is
// right the engine takes the whole output and the keys are the ones meant;
// where it is wrong the engine refuses the very line ibconv names.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "conversion/finding.h"
#include "conversion/stream_rewrite.h"
#include "tests/run_ibconv.h"
#include "tests/sql_engine.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

using engine::EngineRun;
using engine::ForeignKey;
using K = FindingKind;

/// `lines`, each ended by `end`.
std::string Script(const std::vector<std::string>& lines, const std::string& end) {
  // The last line gets its end too, so results can be joined into one script with mixed line ends:
  // MixedCaseMixedLineEndsCascadeAndSetNull puts the tables, ended by "\n", before its own lines,
  // ended by "\r\n".
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The tables the scripts' keys join, as a user's script starts.
const std::vector<std::string> kTables = {
    "/* Orders and the customers who place them */",
    "create table CUSTOMERS (ID integer not null primary key, NAME varchar(40));",
    "create table ORDERS (ID integer not null primary key, CUST_ID integer, REP_ID integer,",
    "  PLACED date default current_date);  -- REP_ID: who took the order",
};

std::vector<std::string> WithTables(std::vector<std::string> lines) {
  lines.insert(lines.begin(), kTables.begin(), kTables.end());
  return lines;
}

// The rules come in the order update, delete, whichever way round the SQL has them: "On Delete
// Cascade On Update Set Null" is expected as "SET NULL", "CASCADE". All are strings, so a swapped
// pair still compiles and shows up only as a failed comparison.
ForeignKey Key(std::string name, std::string table, std::vector<std::string> columns, std::string referenced,
               std::vector<std::string> referenced_columns, std::string update_rule, std::string delete_rule) {
  return {std::move(name), std::move(table), std::move(columns), std::move(referenced),
          std::move(referenced_columns), std::move(update_rule), std::move(delete_rule)};
}

struct Finding {
  // Counted from 1 at the top of the whole script, tables included, as ibconv prints it; the
  // engine's own messages count from the start of a statement instead.
  std::size_t line;
  K kind;
};

struct Case {
  // Becomes the last part of the test's name, so it has to be unique within its suite and made of
  // letters and digits only, as GoogleTest demands of parameter names.
  std::string name;
  std::string script;
  // Where the rule is right: no finding, the engine takes every statement,
  // and these are the keys.
  std::vector<ForeignKey> keys;
  // Where it is wrong: what ibconv names, which must be a line of the
  // statement the engine refuses; the line of the token the engine names
  // (the same line, but for a fault the engine sees only on the next); and
  // what it says.
  std::optional<Finding> finding;
  // Counted in the whole script, like the finding's line. It stays 0 in a case with no finding,
  // where the test returns before reading it.
  std::size_t engine_line = 0;
  std::string engine_error;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; it must
// stay in the namespace of Case to be found. Without it a failure would show the struct's raw
// bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Leaves the finding empty, and that is what sends the test down its accepting branch; the engine
// line and error are then not looked at.
Case Right(std::string name, std::string script, std::vector<ForeignKey> keys) {
  return {std::move(name), std::move(script), std::move(keys), std::nullopt, 0, ""};
}

// Takes the engine's line to be the finding's line, which holds unless the engine trips over a
// later token; such a case sets engine_line afterwards. The keys stay empty and the test does not
// compare them, since the script is refused.
Case Wrong(std::string name, std::string script, Finding finding, std::string engine_error) {
  const std::size_t line = finding.line;
  return {std::move(name), std::move(script), {}, finding, line, std::move(engine_error)};
}

// Line and column count from the start of the refused statement, in the converted text. In
// TwoClausesOnOneLine the second "foreign" stands at column 81 as the user wrote it, but the first
// clause grows by 17 characters when "foreign key FK_ORD_CUST " becomes "Add Constraint
// FK_ORD_CUST  Foreign Key ", so the engine names column 98. A change to the blanks or words
// ibconv writes therefore moves these columns.
std::string TokenUnknown(int line, int column, const std::string& token) {
  return "Statement failed, SQLSTATE = 42000\nDynamic SQL Error\n-SQL error code = -104\n-Token unknown - line " +
         std::to_string(line) + ", column " + std::to_string(column) + "\n-" + token;
}

// Keys of an accepted script are compared in the order the engine run returns them, with no
// sorting. In these cases that is by table, then by key name, in byte order: FK_ORD_CUST on ORDERS
// comes before the keys on "Order Lines", because "R" sorts below "r". Names written without
// quotes are expected in upper case, as the engine stores them, while quoted ones keep their
// letters.
std::vector<Case> Cases() {
  // An action the script leaves out reads back as RESTRICT, whereas a written RESTRICT is
  // converted and reads back as NO ACTION, so the expected rules tell the two apart. The refused
  // cases show the converted words in the token: RESTRICTED has its first eight letters replaced,
  // so the engine stumbles on "No" at column 24, right after "ALTER TABLE ORDERS ADD ".
  return {
      // The shapes the rule is made for: the engine takes all of the output.
      Right("UpperCaseCrLfRestrictBecomesNoAction",
            Script(WithTables({"ALTER TABLE ORDERS FOREIGN KEY FK_ORD_CUST (CUST_ID) REFERENCES CUSTOMERS (ID)",
                               "  ON DELETE RESTRICT ON UPDATE RESTRICT;"}),
                   "\r\n"),
            {Key("FK_ORD_CUST", "ORDERS", {"CUST_ID"}, "CUSTOMERS", {"ID"}, "NO ACTION", "NO ACTION")}),
      Right("LowerCaseLfNoActionGivenReadsRestrict",
            Script(WithTables({"alter table orders foreign key fk_ord_cust (cust_id) references customers (id);",
                               "commit;"}),
                   "\n"),
            {Key("FK_ORD_CUST", "ORDERS", {"CUST_ID"}, "CUSTOMERS", {"ID"}, "RESTRICT", "RESTRICT")}),
      Right("MixedCaseMixedLineEndsCascadeAndSetNull",
            Script(kTables, "\n") +
                Script({"Alter Table Orders Foreign Key Fk_Ord_Cust (Cust_Id) References Customers (Id)",
                        "  On Delete Cascade On Update Set Null;"},
                       "\r\n"),
            {Key("FK_ORD_CUST", "ORDERS", {"CUST_ID"}, "CUSTOMERS", {"ID"}, "SET NULL", "CASCADE")}),
      Right("TriggerUnderSetTermAndAKeyEndedByItsTerminator",
            Script(WithTables({"SET TERM ^ ;",
                               "create trigger ORDERS_BI for ORDERS before insert as",
                               "begin",
                               "  if (new.PLACED is null) then new.PLACED = current_date; /* ; in a comment */",
                               "end ^",
                               "ALTER TABLE ORDERS foreign key FK_ORD_REP (REP_ID) references CUSTOMERS (ID)",
                               "  on delete restrict ^",
                               "SET TERM ; ^",
                               "ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)",
                               "  on update restrict on delete set default;",
                               "insert into CUSTOMERS (ID, NAME) values (1, 'Smith; Jones');",
                               "insert into ORDERS (ID, CUST_ID) values (1, 1);"}),
                   "\r\n"),
            {Key("FK_ORD_CUST", "ORDERS", {"CUST_ID"}, "CUSTOMERS", {"ID"}, "NO ACTION", "SET DEFAULT"),
             Key("FK_ORD_REP", "ORDERS", {"REP_ID"}, "CUSTOMERS", {"ID"}, "RESTRICT", "NO ACTION")}),
      Right("SeveralKeysWithQuotedNamesAndTwoColumns",
            Script(WithTables({"create table PRODUCTS (ID integer not null, VARIANT smallint not null,",
                               "  primary key (ID, VARIANT));",
                               "create table \"Order Lines\" (ORDER_ID integer not null, LINE_NO smallint not null,",
                               "  PRODUCT_ID integer, PRODUCT_VARIANT smallint, \"Gift For\" integer,",
                               "  primary key (ORDER_ID, LINE_NO));",
                               "",
                               "-- the keys",
                               "alter table \"Order Lines\" foreign key FK_LINE_ORDER (ORDER_ID) references ORDERS (ID)",
                               "  on delete cascade;",
                               "alter table \"Order Lines\" foreign key FK_LINE_PRODUCT (PRODUCT_ID, PRODUCT_VARIANT) "
                               "references PRODUCTS (ID, VARIANT)",
                               "  on delete restrict on update cascade;",
                               "alter table \"Order Lines\" foreign key \"Gift Customer\" (\"Gift For\") references "
                               "CUSTOMERS (ID)",
                               "  on delete set null;",
                               "ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID);"}),
                   "\r\n"),
            {Key("FK_ORD_CUST", "ORDERS", {"CUST_ID"}, "CUSTOMERS", {"ID"}, "RESTRICT", "RESTRICT"),
             Key("FK_LINE_ORDER", "Order Lines", {"ORDER_ID"}, "ORDERS", {"ID"}, "RESTRICT", "CASCADE"),
             Key("FK_LINE_PRODUCT", "Order Lines", {"PRODUCT_ID", "PRODUCT_VARIANT"}, "PRODUCTS", {"ID", "VARIANT"},
                 "CASCADE", "NO ACTION"),
             Key("Gift Customer", "Order Lines", {"Gift For"}, "CUSTOMERS", {"ID"}, "RESTRICT", "SET NULL")}),

      // The shapes the rule gets wrong: the engine refuses what ibconv names.
      Wrong("ClauseInsideCreateTable",
            Script({"create table CUSTOMERS (ID integer not null primary key);",
                    "create table ORDERS (ID integer not null primary key, CUST_ID integer,",
                    "  foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)", "    on delete restrict);"},
                   "\r\n"),
            {3, K::kClauseInCreateTable}, TokenUnknown(2, 3, "Add")),
      Wrong("AddBeforeTheClause",
            Script(WithTables({"ALTER TABLE ORDERS ADD foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)",
                               "  on delete restrict;"}),
                   "\n"),
            {5, K::kAddBeforeClause}, TokenUnknown(1, 24, "Add")),
      // A line converted before, with an ADD in front: the rule leaves it.
      Wrong("AddBeforeAClauseConvertedBefore",
            Script(WithTables({"ALTER TABLE ORDERS ADD Add Constraint  FK_ORD_CUST  Foreign Key (CUST_ID) "
                               "references CUSTOMERS (ID);"}),
                   "\r\n"),
            {5, K::kAddBeforeClause}, TokenUnknown(1, 24, "Add")),
      // The words are lost on line 5; the engine sees it at the "(" on line 6.
      [] {
        Case c = Wrong("NameAndColumnListOnTwoLines",
                       Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST",
                                          "  (CUST_ID) references CUSTOMERS (ID);"}),
                              "\r\n"),
                       {5, K::kKeyWordsLost}, TokenUnknown(2, 3, "("));
        c.engine_line = 6;
        return c;
      }(),
      Wrong("ClauseInTheNewFormWithoutAdd",
            Script(WithTables({"ALTER TABLE ORDERS foreign key (CUST_ID) references CUSTOMERS (ID);"}), "\n"),
            {5, K::kClauseWithoutAdd}, TokenUnknown(1, 20, "foreign")),
      Wrong("RestrictTwoLinesOn",
            Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID)", "  references CUSTOMERS (ID)",
                               "  on delete restrict on update cascade;"}),
                   "\r\n"),
            {7, K::kRestrictLeft}, TokenUnknown(3, 13, "restrict")),
      // The other findings that leave SQL the engine refuses.
      Wrong("ParenthesisBeforeTheClause",
            Script(WithTables({"ALTER TABLE ORDERS ADD CHECK (REP_ID > 0), foreign key FK_ORD_CUST (CUST_ID) "
                               "references CUSTOMERS (ID);"}),
                   "\n"),
            {5, K::kParenthesisBeforeKey}, TokenUnknown(1, 31, "Foreign")),
      Wrong("TwoClausesOnOneLine",
            Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID), "
                               "foreign key FK_ORD_REP (REP_ID) references CUSTOMERS (ID);"}),
                   "\r\n"),
            {5, K::kSecondClause}, TokenUnknown(1, 98, "foreign")),
      Wrong("RestrictInsideALongerWord",
            Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID);",
                               "ALTER TABLE ORDERS ADD RESTRICTED smallint;"}),
                   "\r\n"),
            {6, K::kRestrictInWord}, TokenUnknown(1, 24, "No")),
      Wrong("TwoBlanksBetweenTheWords",
            Script(WithTables({"ALTER TABLE ORDERS foreign  key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID);"}),
                   "\n"),
            {5, K::kNearMiss}, TokenUnknown(1, 20, "foreign")),
      Wrong("RestrictAfterAnInlineReference",
            Script({"create table CUSTOMERS (ID integer not null primary key);",
                    "create table ORDERS (ID integer not null primary key,",
                    "  CUST_ID integer references CUSTOMERS (ID) on delete restrict);"},
                   "\r\n"),
            {3, K::kRestrictLeft}, TokenUnknown(2, 55, "restrict")),
  };
}

class ConvertedScriptTest : public testing::TestWithParam<Case> {};

// Takes one case through the built program and then the engine: the script goes to a file, ibconv
// converts it, its messages are compared, and the output is run in a new database. From there a
// case without a finding must be accepted with the right keys, and one with a finding must be
// refused at the expected place.
TEST_P(ConvertedScriptTest, TheEngineJudgesWhatIbconvWrote) {
  const Case& c = GetParam();
  TempFolder folder;
  // Stops here when there is no folder, since the script, the output and the program's working
  // directory all depend on it.
  ASSERT_FALSE(folder.path().empty());
  WriteBytes(folder / "script.sql", c.script);
  // Running inside the folder lets the files be given by bare name, so the messages start with
  // "ibconv: script.sql:" and not with a path that differs from run to run.
  RunOptions in_folder;
  in_folder.working_directory = folder.path();
  const RunResult converted = RunIbconv({"script.sql", "converted.sql"}, in_folder);
  // The status is 0 for the cases with a finding as well: a finding is a warning on the error
  // stream, and the converted file is still written for the engine to judge.
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err, c.finding ? "ibconv: script.sql:" + std::to_string(c.finding->line) + ": " +
                                           std::string(FindingText(c.finding->kind)) + "\n"
                                     : "");
  // Read as bytes, so the line ends reach the engine just as ibconv wrote them.
  const std::string output = ReadBytes(folder / "converted.sql");

  const EngineRun run = engine::RunInFreshDatabase(output);
  // Trouble means that the engine could not do its work, as when its program is missing, which
  // says nothing about the script. Stopping here keeps that from being taken for a verdict.
  ASSERT_TRUE(run.trouble.empty()) << run.trouble;
  if (!c.finding) {
    // Expected rather than asserted, so that after a refusal the keys are still compared and the
    // report shows how far the script got.
    EXPECT_FALSE(run.rejection) << run << "converted script:\n" << output;
    EXPECT_EQ(run.keys, c.keys) << run;
    return;
  }
  // Has to stop the test when there is no rejection, because the lines below read through it.
  ASSERT_TRUE(run.rejection) << "the engine took the whole script:\n" << run << output;
  EXPECT_EQ(run.rejection->message, c.engine_error) << output;
  // The message above places the token within its statement; this is the same place counted from
  // the top of the script.
  EXPECT_EQ(run.rejection->error_line, c.engine_line) << run << output;
  // The finding's line must fall between the first and last lines of the refused statement, both
  // ends included. ibconv counts lines in its input and the engine run in the converted text, so
  // the comparison rests on the conversion keeping line numbers the same.
  EXPECT_LE(run.rejection->first_line, c.finding->line) << run << output;
  EXPECT_GE(run.rejection->last_line, c.finding->line) << run << output;
}

// The last argument names each test after its case instead of its index, giving names such as
// Shapes/ConvertedScriptTest.TheEngineJudgesWhatIbconvWrote/AddBeforeTheClause, which can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Shapes, ConvertedScriptTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// --sql on the shapes the line rule gets wrong, and on the right ones beside
// them: the engine takes all of what it writes, and the keys are the ones
// the author meant, with RESTRICT made NO ACTION. A key given no name is
// written with an empty one here: the engine names it.
std::vector<ForeignKey> ByName(std::vector<ForeignKey> keys) {
  // Orders by name alone, in byte order. The sort is not stable, so two keys with the same name
  // could end up either way round; a name therefore has to be settled before this is called.
  std::sort(keys.begin(), keys.end(), [](const ForeignKey& a, const ForeignKey& b) { return a.name < b.name; });
  return keys;
}

// Has no place for a finding or an engine error: whatever the shape, the engine must accept the
// result.
struct MendedCase {
  std::string name;
  std::string script;
  // May be listed in any order, since both sides are sorted by name before they are compared. An
  // empty name stands for a key the engine names itself.
  std::vector<ForeignKey> keys;
};

void PrintTo(const MendedCase& c, std::ostream* out) { *out << c.name; }

// For the commonest key of the cases: one column that refers to CUSTOMERS (ID). The rules keep the
// order of Key, update before delete.
ForeignKey CustomerKey(std::string name, std::string column, std::string update_rule, std::string delete_rule,
                       std::string table = "ORDERS") {
  return Key(std::move(name), std::move(table), {std::move(column)}, "CUSTOMERS", {"ID"}, std::move(update_rule),
             std::move(delete_rule));
}

// Where several clauses share a statement, the expected rules show which key an action belongs to.
// In TwoClausesOnOneLineAndOnTheActionsLine the "on delete restrict" on the second line follows
// the clause for FK_ORD_REP, so that key alone gets NO ACTION on delete, and its neighbours keep
// RESTRICT for the action they were not given.
std::vector<MendedCase> MendedCases() {
  // For scripts that create ORDERS themselves with the key inside. They cannot use WithTables,
  // which already creates a table of that name.
  const std::string kCustomers = "create table CUSTOMERS (ID integer not null primary key);";
  return {
      {"ClauseInsideCreateTable",
       Script({kCustomers, "create table ORDERS (ID integer not null primary key, CUST_ID integer,",
               "  foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)", "    on delete restrict);"},
              "\r\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "NO ACTION")}},
      {"ClauseConvertedBeforeInsideCreateTable",
       Script({kCustomers, "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUST_ID INTEGER,",
               "  Add Constraint  FK_ORD_CUST  Foreign Key (CUST_ID) references CUSTOMERS (ID)",
               "    on delete No Action on update cascade);"},
              "\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "CASCADE", "NO ACTION")}},
      {"AddBeforeTheClauseAndOnTheLineBefore",
       Script(WithTables({"ALTER TABLE ORDERS ADD foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)",
                          "  on delete restrict;", "alter table ORDERS add", "  foreign key FK_ORD_REP (REP_ID)",
                          "  references CUSTOMERS (ID) on update set null;"}),
              "\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "NO ACTION"),
        CustomerKey("FK_ORD_REP", "REP_ID", "SET NULL", "RESTRICT")}},
      {"AddBeforeAClauseConvertedBefore",
       Script(WithTables({"ALTER TABLE ORDERS ADD Add Constraint  FK_ORD_CUST  Foreign Key (CUST_ID) "
                          "references CUSTOMERS (ID);"}),
              "\r\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "RESTRICT")}},
      {"NameAndColumnListOnTwoLinesAndTheWordsAlone",
       Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST", "  (CUST_ID) references CUSTOMERS (ID);",
                          "ALTER TABLE ORDERS ADD foreign key", "  FK_ORD_REP (REP_ID) references CUSTOMERS (ID)",
                          "  on delete cascade;"}),
              "\r\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "RESTRICT"),
        CustomerKey("FK_ORD_REP", "REP_ID", "RESTRICT", "CASCADE")}},
      {"TheNewFormWithoutAdd",
       Script(WithTables({"ALTER TABLE ORDERS foreign key (CUST_ID) references CUSTOMERS (ID) on delete set default;",
                          "alter table ORDERS constraint FK_ORD_REP", "  foreign key (REP_ID) references CUSTOMERS;"}),
              "\n"),
       {CustomerKey("", "CUST_ID", "RESTRICT", "SET DEFAULT"), CustomerKey("FK_ORD_REP", "REP_ID", "RESTRICT", "RESTRICT")}},
      {"RestrictTwoLinesOnAfterACommentAndABlankLine",
       Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID)", "  references CUSTOMERS (ID)",
                          "  /* the loader: see restrict.txt */", "", "  on delete restrict on update cascade;"}),
              "\r\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "CASCADE", "NO ACTION")}},
      {"RestrictOnTheKeyLineAndInAKeptLine",
       Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID) on "
                          "update restrict;",
                          "ALTER TABLE ORDERS ADD CONSTRAINT FK_ORD_REP FOREIGN KEY (REP_ID) REFERENCES CUSTOMERS (ID) "
                          "ON DELETE RESTRICT ON UPDATE NO ACTION;"}),
              "\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "NO ACTION", "RESTRICT"),
        CustomerKey("FK_ORD_REP", "REP_ID", "NO ACTION", "NO ACTION")}},
      {"RestrictAfterAnInlineReference",
       Script({kCustomers, "create table ORDERS (ID integer not null primary key,",
               "  CUST_ID integer references CUSTOMERS (ID) on delete restrict);"},
              "\r\n"),
       {CustomerKey("", "CUST_ID", "RESTRICT", "NO ACTION")}},
      {"NearMisses",
       Script(WithTables({"ALTER TABLE ORDERS foreign  key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID);",
                          "ALTER TABLE ORDERS ADD FOREIGN\tKEY FK_ORD_REP (REP_ID) REFERENCES CUSTOMERS (ID);",
                          "create table LINES (ID integer, ORDER_ID integer, foreign",
                          "  key FK_LINE_ORDER (ORDER_ID) references ORDERS (ID) on delete cascade);"}),
              "\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "RESTRICT"),
        Key("FK_LINE_ORDER", "LINES", {"ORDER_ID"}, "ORDERS", {"ID"}, "RESTRICT", "CASCADE"),
        CustomerKey("FK_ORD_REP", "REP_ID", "RESTRICT", "RESTRICT")}},
      {"TwoClausesOnOneLineAndOnTheActionsLine",
       Script(WithTables({"ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID), "
                          "foreign key FK_ORD_REP (REP_ID) references CUSTOMERS (ID)",
                          "  on delete restrict, ADD foreign key FK_ORD_SELF (ID) references ORDERS (ID);"}),
              "\r\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "RESTRICT"),
        CustomerKey("FK_ORD_REP", "REP_ID", "RESTRICT", "NO ACTION"),
        Key("FK_ORD_SELF", "ORDERS", {"ID"}, "ORDERS", {"ID"}, "RESTRICT", "RESTRICT")}},
      {"ParenthesisBeforeTheWords",
       Script(WithTables({"ALTER TABLE ORDERS ADD CHECK (REP_ID > 0), foreign key FK_ORD_CUST (CUST_ID) "
                          "references CUSTOMERS (ID);",
                          "create table LINES (ORDER_ID integer, foreign key FK_LINE_ORDER (ORDER_ID) references "
                          "ORDERS (ID)); /* (the lines) */"}),
              "\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "RESTRICT"),
        Key("FK_LINE_ORDER", "LINES", {"ORDER_ID"}, "ORDERS", {"ID"}, "RESTRICT", "RESTRICT")}},
      {"TheWordsInCommentsStringsNamesAndALongerWord",
       Script(WithTables({"-- foreign key FK_OLD (CUST_ID) references CUSTOMERS (ID) on delete restrict",
                          "ALTER TABLE ORDERS foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)",
                          "  on delete restrict; /* restrict, as before */",
                          "create exception E_NO_CUSTOMER 'foreign key (CUST_ID): restrict';",
                          "create table \"foreign key\" (RESTRICTED smallint);",
                          "SET TERM ^ ;",
                          "create trigger ORDERS_BI for ORDERS before insert as",
                          "begin",
                          "  if (new.CUST_ID is null) then exception E_NO_CUSTOMER; -- foreign key (restrict)",
                          "end ^",
                          "SET TERM ; ^"}),
              "\r\n"),
       {CustomerKey("FK_ORD_CUST", "CUST_ID", "RESTRICT", "NO ACTION")}},
  };
}

/// `keys` with each key given no name named as the engine named it in `run`,
/// in the order of their names.
std::vector<ForeignKey> NamedAsTheEngine(std::vector<ForeignKey> keys, const std::vector<ForeignKey>& run) {
  // Fills in the empty names from what the engine made. A key that finds no partner keeps its
  // empty name, so the comparison in the test fails and shows it.
  for (ForeignKey& key : keys) {
    if (!key.name.empty()) continue;
    for (const ForeignKey& made : run) {
      // A partner must have a name starting with "INTEG_" and the same table and columns. The
      // referenced table and the rules are left out of the match, so a wrong action still gets its
      // name and is reported as a difference in that key. The last match wins, so a case should
      // have at most one unnamed key for a given table and column list.
      if (made.name.rfind("INTEG_", 0) == 0 && made.table == key.table && made.columns == key.columns) key.name = made.name;
    }
  }
  // Sorting has to wait until the names are filled in, for they decide the order. In
  // TheNewFormWithoutAdd the unnamed key is listed first, and as INTEG_ it comes after FK_ORD_REP.
  return ByName(std::move(keys));
}

class MendedScriptTest : public testing::TestWithParam<MendedCase> {};

// Calls the rewriting code directly with LineRule::kSql rather than running the built program, so
// neither files nor messages play a part; only the text produced and the keys the engine makes of
// it are judged.
TEST_P(MendedScriptTest, TheEngineTakesAllOfItWithTheKeysMeant) {
  const MendedCase& c = GetParam();
  PieceSource in(c.script, c.script.size() + 1);
  // The result is gathered in memory and handed to the engine as it stands, which is why no
  // temporary folder is needed.
  StringSink out;
  RewriteStream(in, out, c.script.size(), {}, kStreamBlockSize, LineRule::kSql);
  const EngineRun run = engine::RunInFreshDatabase(out.text);
  ASSERT_TRUE(run.trouble.empty()) << run.trouble;
  // Carries on after a refusal, so the comparison of keys below also reports which of them were
  // made before it.
  EXPECT_FALSE(run.rejection) << run << "--sql wrote:\n" << out.text;
  // Both sides are in name order here, so neither the order in the case nor the one the engine run
  // returns matters.
  EXPECT_EQ(ByName(run.keys), NamedAsTheEngine(c.keys, run.keys)) << run << "--sql wrote:\n" << out.text;
}

INSTANTIATE_TEST_SUITE_P(Shapes, MendedScriptTest, testing::ValuesIn(MendedCases()),
                         [](const testing::TestParamInfo<MendedCase>& info) { return info.param.name; });

// The judge itself, on scripts written in the new form by hand: the keys it
// reads back, where it says a statement failed, and that it fails plainly
// where it cannot run.
TEST(EngineJudgeTest, ReadsBackEveryActionAndTheEnginesOwnName) {
  // The key (B, A) reverses the order in which C declares its columns, and refers to (K, ID), the
  // reverse of P's order as well, so reading columns back in table order instead of key order
  // would fail. The second key names no referenced column and must come back with P's primary key,
  // ID.
  const EngineRun run = engine::RunInFreshDatabase(
      "create table P (ID integer not null primary key, K smallint not null, unique (K, ID));\n"
      "create table C (A integer, B smallint, E integer);\n"
      "alter table C add foreign key (B, A) references P (K, ID) on update cascade on delete set null;\n"
      "alter table C add constraint \"Fk e\" foreign key (E) references P on delete set default on update no action;\n");
  ASSERT_TRUE(run.trouble.empty()) << run.trouble;
  EXPECT_FALSE(run.rejection) << run;
  // Must stop the test on another count, because the two entries are then read by index.
  ASSERT_EQ(run.keys.size(), 2u) << run;
  // The key added last comes first: both are on table C, and "Fk e" sorts before "INTEG_".
  EXPECT_EQ(run.keys[0], Key("Fk e", "C", {"E"}, "P", {"ID"}, "NO ACTION", "SET DEFAULT"));
  // A key given no name has the engine's.
  EXPECT_EQ(run.keys[1].name.substr(0, 6), "INTEG_") << run.keys[1];
  // The name is copied from the result, because the number after the prefix is the engine's
  // choice. This line therefore checks everything except the name, whose start was checked just
  // above.
  EXPECT_EQ(run.keys[1], Key(run.keys[1].name, "C", {"B", "A"}, "P", {"K", "ID"}, "CASCADE", "SET NULL"));
}

TEST(EngineJudgeTest, TheFailedStatementIsFoundPastCommentsTerminatorsAndASharedLine) {
  const EngineRun run = engine::RunInFreshDatabase(
      "create table P (ID integer not null primary key); create table C (ID integer,\r\n"
      "  P_ID integer);\r\n"
      "/* the key\r\n"
      "   follows; */\r\n"
      "SET TERM ^ ;\r\n"
      "create table D (X integer) ^ alter table C\r\n"
      "  add constraint FK1 foreign key (P_ID) refs P (ID) ^\r\n"
      "create table E (X integer) ^\r\n");
  ASSERT_TRUE(run.trouble.empty()) << run.trouble;
  ASSERT_TRUE(run.rejection) << run;
  EXPECT_EQ(run.rejection->first_line, 6u);
  EXPECT_EQ(run.rejection->last_line, 7u);
  EXPECT_EQ(run.rejection->error_line, 7u);
  EXPECT_EQ(run.rejection->message, TokenUnknown(2, 41, "refs"));
  // The only foreign key of the script is in the refused statement, so there is none to read back.
  EXPECT_TRUE(run.keys.empty()) << run;
}

// A reference to a table that does not exist is sound grammar, so the engine refuses it without
// naming a line or column. The statement must still be found, and the run must end there.
TEST(EngineJudgeTest, AStatementRefusedWithoutAPlaceStopsTheRun) {
  const EngineRun run = engine::RunInFreshDatabase(
      "create table P (ID integer not null primary key);\n"
      "create table C (P_ID integer);\n"
      "alter table C add constraint FK1 foreign key (P_ID) references P (ID);\n"
      "alter table C add constraint FK2 foreign key (P_ID) references MISSING (ID);\n"
      "alter table C add constraint FK3 foreign key (P_ID) references P (ID);\n");
  ASSERT_TRUE(run.trouble.empty()) << run.trouble;
  ASSERT_TRUE(run.rejection) << run;
  EXPECT_EQ(run.rejection->first_line, 4u);
  EXPECT_EQ(run.rejection->last_line, 4u);
  // 0 means that the engine gave no place; script lines count from 1, so it cannot be mistaken for
  // one.
  EXPECT_EQ(run.rejection->error_line, 0u);
  // Only the first line of the message is compared exactly; of the rest it is enough that it names
  // the missing table.
  EXPECT_EQ(run.rejection->message.substr(0, run.rejection->message.find('\n')),
            "Statement failed, SQLSTATE = 42000");
  EXPECT_NE(run.rejection->message.find("MISSING"), std::string::npos) << run.rejection->message;
  // What ran before it stays; nothing after it ran.
  ASSERT_EQ(run.keys.size(), 1u) << run;
  // FK3 would have been accepted on its own, so its absence shows that the run stopped at the
  // failure rather than skipping the bad statement.
  EXPECT_EQ(run.keys[0].name, "FK1");
}

TEST(EngineJudgeTest, RunsAsAnOrdinaryUser) {
  engine::EngineOptions options;
  // Set only for root, since changing to another user takes privileges an ordinary process lacks;
  // otherwise the option keeps its default.
  if (::geteuid() == 0) options.user = 65534;  // as root (CI): nobody; otherwise the test's own user is one
  const EngineRun run = engine::RunInFreshDatabase(
      "create table P (ID integer not null primary key);\n"
      "create table C (P_ID integer);\n"
      "alter table C add constraint FK1 foreign key (P_ID) references P (ID) on delete cascade;\n",
      options);
  ASSERT_TRUE(run.trouble.empty()) << run.trouble;
  EXPECT_FALSE(run.rejection) << run;
  // Compares the full list, so the run as this user must both create the database and read the
  // keys back, with nothing extra in it.
  EXPECT_EQ(run.keys, std::vector<ForeignKey>{Key("FK1", "C", {"P_ID"}, "P", {"ID"}, "RESTRICT", "CASCADE")});
}

TEST(EngineJudgeTest, WithoutTheEngineItSaysSoAndWhatToInstall) {
  engine::EngineOptions options;
  // A path that does not exist makes starting the program fail, whether or not the engine is
  // installed on this machine.
  options.isql = "/nonexistent/isql-fb";
  const EngineRun run = engine::RunInFreshDatabase("create table P (ID integer);\n", options);
  // Looks for the parts that matter, the program, the system's reason and the package to install,
  // and leaves the wording around them free. The other tests print this same text when they stop
  // on trouble, so it is what someone without the engine will read.
  EXPECT_NE(run.trouble.find("cannot run /nonexistent/isql-fb (No such file or directory)"), std::string::npos)
      << run.trouble;
  EXPECT_NE(run.trouble.find("firebird3.0-server-core"), std::string::npos) << run.trouble;
}

}  // namespace
}  // namespace ibconv
