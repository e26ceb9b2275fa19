// Scripts made of lines that test a reader of SQL: comments and strings over
// line ends, quotes doubled, quoted names, SET TERM, and foreign-key clauses
// in every shape the rule meets, good and bad.
#ifndef IBCONV_TESTS_SHAPE_LINES_H_
#define IBCONV_TESTS_SHAPE_LINES_H_

#include <iterator>
#include <string>
#include <string_view>

#include "tests/test_support.h"

namespace ibconv {

/// The lines, beside kRealisticLines.
inline constexpr std::string_view kShapeLines[] = {
    "/* a comment that goes on",
    "   over lines, with restrict; and 'quotes' and foreign key FK (A) */",
    "-- foreign  key and restrict in a line comment",
    "insert into T values (1, 'it''s; restrict -- not a comment');",
    "insert into T values (2, 'a string that goes on",
    "over a line end; foreign  key FK (A) on delete restrict');",
    "create table \"Odd; Name\" (\"restrict\" integer, \"it\"\"s\" integer);",
    "SET TERM ^ ;",
    "SET TERM ; ^",
    "CREATE PROCEDURE P AS BEGIN EXIT; END ^",
    "set term !! ;",
    "set term ;!!",
    "alter table ORDERS",
    "alter table ORDERS add",
    "    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)",
    "        on delete restrict on update restrict;",
    "ALTER TABLE C foreign key FK1",
    "    (P_ID) references P (ID);",
    "ALTER TABLE C foreign  key FK1 (A) references P (ID);",
    "ALTER TABLE C Foreign",
    "  KEY FK1 (A) references P (ID);",
    "ALTER TABLE C foreign key (P_ID) references P (ID);",
    "ALTER TABLE C foreign key F1 (A) references P (ID), foreign key F2 (B) references Q (ID);",
    "ALTER TABLE C ADD CHECK (X > 0), foreign key FK1 (A) references P (ID);",
    "create table T (",
    "    A integer references P (ID) on delete restrict,",
    "    constraint FK_T foreign key (A) references U (B),",
    "    RESTRICTED smallint,",
    "    foreign key FK_IN (A) references V (C) /* (see V) */",
    ");",
    "insert into T values ('................................................................restrict', "
    "'; -- /* ''', \"restrict\"); -- ................................................ foreign  key",
    "                                                                  foreign",
    "\t\t\t\t",
    "",
};

/// A script of kShapeLines and kRealisticLines, each byte of `choices`
/// picking a line and its line end (LF, CR LF or CR).
inline std::string ShapeScript(std::string_view choices) {
  static constexpr std::string_view kLineEnds[] = {"\n", "\r\n", "\r"};
  constexpr std::size_t kShapes = std::size(kShapeLines);
  constexpr std::size_t kKinds = kShapes + std::size(kRealisticLines);
  std::string script;
  for (const char choice : choices) {
    const std::size_t c = static_cast<unsigned char>(choice);
    script += c % kKinds < kShapes ? kShapeLines[c % kKinds] : kRealisticLines[c % kKinds - kShapes];
    script += kLineEnds[c / kKinds % std::size(kLineEnds)];
  }
  return script;
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_SHAPE_LINES_H_
