// Scripts for the command-line tests of --sql on both platforms: one with no
// foreign key, which every rule writes alike, and one for each shape the line
// rule gets wrong, with what --sql writes of it.
#ifndef IBCONV_TESTS_SQL_MEND_CASES_H_
#define IBCONV_TESTS_SQL_MEND_CASES_H_

#include <string>
#include <vector>

namespace ibconv {

/// No foreign key, every kind of line end, a last line with none: the line
/// rule and --sql both make its line ends CR LF and change nothing else.
inline const std::string kNoKeysScript =
    "create table P (\r\n"
    "  ID integer not null,\n"
    "  NOTE varchar(20) default 'restrict',\r"
    "  primary key (ID)\n"
    ");\n"
    "/* the keys come later */";
inline const std::string kNoKeysConverted =
    "create table P (\r\n"
    "  ID integer not null,\r\n"
    "  NOTE varchar(20) default 'restrict',\r\n"
    "  primary key (ID)\r\n"
    ");\r\n"
    "/* the keys come later */\r\n";

/// A shape the line rule leaves as SQL IB 5.11 rejects (or where it edits
/// what is not SQL), as a script of whole statements with LF line ends, and
/// the bytes --sql writes of it.
struct SqlMendCase {
  const char* what;
  std::string script;
  std::string mended;
};

inline const std::vector<SqlMendCase>& SqlMendCases() {
  static const std::vector<SqlMendCase> cases = {
      {"clause inside CREATE TABLE",
       "CREATE TABLE C (\n"
       "  ID INTEGER,\n"
       "  P_ID INTEGER,\n"
       "  foreign key FK1 (P_ID) references P (ID)\n"
       ");\n",
       "CREATE TABLE C (\r\n"
       "  ID INTEGER,\r\n"
       "  P_ID INTEGER,\r\n"
       "  Constraint  FK1  Foreign Key (P_ID) references P (ID)\r\n"
       ");\r\n"},
      {"clause inside CREATE TABLE, converted before",
       "CREATE TABLE C (\n"
       "  P_ID INTEGER,\n"
       "  Add Constraint  FK1  Foreign Key (P_ID) references P (ID)\n"
       ");\n",
       "CREATE TABLE C (\r\n"
       "  P_ID INTEGER,\r\n"
       "  Constraint  FK1  Foreign Key (P_ID) references P (ID)\r\n"
       ");\r\n"},
      {"name and column list on two lines",
       "ALTER TABLE C ADD foreign key FK1\n"
       "  (P_ID) references P (ID);\n",
       "ALTER TABLE C ADD Constraint  FK1\r\n"
       "   Foreign Key (P_ID) references P (ID);\r\n"},
      {"ADD before the clause",
       "ALTER TABLE C ADD foreign key FK1 (P_ID) references P (ID);\n",
       "ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n"},
      {"ADD before the clause, converted before",
       "ALTER TABLE C ADD Add Constraint  FK1  Foreign Key (P_ID) references P (ID);\n",
       "ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n"},
      {"clause with no ADD in ALTER TABLE, new form",
       "ALTER TABLE C foreign key (P_ID) references P (ID);\n",
       "ALTER TABLE C Add foreign key (P_ID) references P (ID);\r\n"},
      {"a RESTRICT action the rule leaves, on the key line",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID) ON DELETE RESTRICT;\n",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID) ON DELETE No Action;\r\n"},
      {"a RESTRICT action the rule leaves, two lines after the key",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID)\n"
       "  REFERENCES P (ID)\n"
       "  ON DELETE RESTRICT;\n",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID)\r\n"
       "  REFERENCES P (ID)\r\n"
       "  ON DELETE No Action;\r\n"},
      {"near miss, two blanks",
       "ALTER TABLE C foreign  key FK1 (P_ID) references P (ID);\n",
       "ALTER TABLE C Add Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n"},
      {"near miss, a tab",
       "ALTER TABLE C foreign\tkey FK1 (P_ID) references P (ID);\n",
       "ALTER TABLE C Add Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n"},
      {"two clauses on one line",
       "ALTER TABLE C ADD foreign key FK1 (A) references P (ID), ADD foreign key FK2 (B) references Q (ID);\n",
       "ALTER TABLE C ADD Constraint  FK1  Foreign Key (A) references P (ID), "
       "ADD Constraint  FK2  Foreign Key (B) references Q (ID);\r\n"},
      {"\"(\" before the words",
       "CREATE TABLE C (ID INTEGER, foreign key FK1 (P_ID) references P (ID));\n",
       "CREATE TABLE C (ID INTEGER, Constraint  FK1  Foreign Key (P_ID) references P (ID));\r\n"},
      {"the words in a comment",
       "-- foreign key FK1 (A) was here\n"
       "CREATE TABLE P (ID INTEGER);\n",
       "-- foreign key FK1 (A) was here\r\n"
       "CREATE TABLE P (ID INTEGER);\r\n"},
      {"restrict in a string after a key line",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES P (ID);\n"
       "INSERT INTO T (NOTE) VALUES ('on delete restrict');\n",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES P (ID);\r\n"
       "INSERT INTO T (NOTE) VALUES ('on delete restrict');\r\n"},
      {"restrict in a quoted name after a key line",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES P (ID);\n"
       "ALTER TABLE C ADD \"restrict\" SMALLINT;\n",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES P (ID);\r\n"
       "ALTER TABLE C ADD \"restrict\" SMALLINT;\r\n"},
      {"RESTRICTED after a key line",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES P (ID);\n"
       "ALTER TABLE C ADD RESTRICTED SMALLINT;\n",
       "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES P (ID);\r\n"
       "ALTER TABLE C ADD RESTRICTED SMALLINT;\r\n"},
  };
  return cases;
}

/// Every case in one script, an empty line between two (so that no case is
/// the line after another's key line), and what --sql writes of it.
inline SqlMendCase AllSqlMendCases() {
  SqlMendCase all{"every shape in one script", "", ""};
  for (const SqlMendCase& c : SqlMendCases()) {
    if (!all.script.empty()) {
      all.script += "\n";
      all.mended += "\r\n";
    }
    all.script += c.script;
    all.mended += c.mended;
  }
  return all;
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_SQL_MEND_CASES_H_
