// A small script for the window's tests: six lines, foreign keys on lines 2
// and 4 (from 0), as it is, converted, and only re-ended with CR LF.
#ifndef IBCONV_TESTS_SAMPLE_SCRIPT_H_
#define IBCONV_TESTS_SAMPLE_SCRIPT_H_

namespace ibconv::sample {

inline constexpr char kScript[] =
    "create table ORDERS (\n"
    "  ID integer,\n"
    "  foreign key FK_CUST (CUST_ID) references CUSTOMERS (ID)\n"
    "    on delete restrict on update restrict,\n"
    "  foreign key FK_ITEM (ITEM_ID) references ITEMS (ID)\n"
    ");\n";

inline constexpr char kConverted[] =
    "create table ORDERS (\r\n"
    "  ID integer,\r\n"
    "  Add Constraint  FK_CUST  Foreign Key (CUST_ID) references CUSTOMERS (ID)\r\n"
    "    on delete No Action on update No Action,\r\n"
    "  Add Constraint  FK_ITEM  Foreign Key (ITEM_ID) references ITEMS (ID)\r\n"
    ");\r\n";

inline constexpr char kUnconverted[] =
    "create table ORDERS (\r\n"
    "  ID integer,\r\n"
    "  foreign key FK_CUST (CUST_ID) references CUSTOMERS (ID)\r\n"
    "    on delete restrict on update restrict,\r\n"
    "  foreign key FK_ITEM (ITEM_ID) references ITEMS (ID)\r\n"
    ");\r\n";

}  // namespace ibconv::sample

#endif  // IBCONV_TESTS_SAMPLE_SCRIPT_H_
