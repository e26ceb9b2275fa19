// A small script for the command-line and file tests of both platforms.
#ifndef IBCONV_TESTS_MIXED_ENDS_SCRIPT_H_
#define IBCONV_TESTS_MIXED_ENDS_SCRIPT_H_

#include <string>

namespace ibconv {

/// A small script with every kind of line end, a key in any case and a last
/// line with no end, and its conversion, which is valid IB 5.11 SQL.
inline const std::string kMixedEndsScript =
    "alter table T\r\n"
    "  add ID integer,\n"
    "  foreign key FK (ID) references U (ID)\r"
    "    on delete restrict on update RESTRICT\n"
    ";";
inline const std::string kMixedEndsConverted =
    "alter table T\r\n"
    "  add ID integer,\r\n"
    "  Add Constraint  FK  Foreign Key (ID) references U (ID)\r\n"
    "    on delete No Action on update No Action\r\n"
    ";\r\n";

}  // namespace ibconv

#endif  // IBCONV_TESTS_MIXED_ENDS_SCRIPT_H_
